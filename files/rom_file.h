// Opening a cartridge file for the NES hardware model and the window: the
// bytes of a .nes file as they are, or of the first .nes inside a .zip (in
// the archive's own order). Knows nothing of Qt or of either machine; a
// file that cannot be used comes back as a sentence naming the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The cartridge's bytes from `path`. For an archive, `inner_name` (when
// given) receives the name of the .nes taken from it; for a plain file it is
// left empty.
bool Read_Rom_File(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   std::string* inner_name = nullptr);

// True for names ending in ".zip" (any case) or files that start as one.
bool Is_Zip_Archive(const std::string& path);
