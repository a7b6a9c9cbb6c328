// Module1's settings file: velnor32.ini beside the program, read and written
// one value at a time with the behaviour of the Windows profile-string calls.
#pragma once

#include <cstddef>
#include <string>

// A settings file larger than this is not one: it reads as missing and no
// save replaces it. Real files hold a few hundred bytes.
constexpr std::size_t Max_Settings_File_Bytes = 4 * 1024 * 1024;

// Folder that holds velnor32.ini; the application sets it to its own folder at
// start, tests to a temporary one. The file path is built anew on every call.
extern std::string Settings_Folder;

std::string Settings_File();
std::string Read_Setting(const std::string& section, const std::string& key);
void Write_Setting(const std::string& section, const std::string& key, const std::string& value);
