// File > Recent: the last 10 cartridges opened, newest first, kept in
// velnor32.ini (section [Recent]) through the settings file's functions.
//
// A settings value holds at most 79 characters, so each path is written in
// pieces under "File1.1", "File1.2", ... with blanks and '%' escaped as
// %XX (a piece may then neither start nor end with a blank, which the
// settings file would trim).
#pragma once

#include <string>
#include <vector>

inline constexpr int Max_Recent_Files = 10;

// The list as stored. Files that no longer exist are taken out of it (and
// out of the settings file); one sentence per such file goes to `pruned`.
std::vector<std::string> Recent_Files(std::vector<std::string>* pruned = nullptr);
// Puts `path` first (moving it up if it was there already), keeps ten.
void Add_Recent_File(const std::string& path);
void Clear_Recent_Files();
