// Small iNES files built by the cartridge tests in a temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

// Byte i of the PRG/CHR data of every generated image; varies within 256
// bytes, from one 256-byte block to the next and from one 8 KiB bank to the
// next (so also between 16 KiB pages), so a copy from the wrong offset shows.
inline uint8_t Image_Byte(std::size_t i) {
    return static_cast<uint8_t>((i * 7 + (i >> 8) * 3 + (i >> 13) * 13 + 3) & 0xFF);
}

// Header, then (prg * 16 + chr * 8) KiB of data.
inline std::vector<uint8_t> Make_Rom(int prg, int chr, uint8_t flags_6 = 0, uint8_t flags_7 = 0) {
    std::vector<uint8_t> file = {'N', 'E', 'S', 26, static_cast<uint8_t>(prg),
                                 static_cast<uint8_t>(chr), flags_6, flags_7};
    file.resize(16, 0);
    const std::size_t data = (static_cast<std::size_t>(prg) * 16 + chr * 8) * 1024;
    for (std::size_t i = 0; i < data; ++i) file.push_back(Image_Byte(i));
    return file;
}
