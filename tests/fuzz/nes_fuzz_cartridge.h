// The cartridge the NES fuzzers load their states and movies into, shared
// with the seed maker so that its seeds carry this cartridge's CRC.
#pragma once

#include <cstdint>
#include <vector>

namespace fuzz {

// NROM with 8 KiB battery RAM and CHR-RAM, so every board field is in a
// state; the PRG is NOPs from the reset vector.
inline std::vector<uint8_t> Nop_Cartridge() {
    std::vector<uint8_t> file = {'N', 'E', 'S', 0x1A, 2, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> prg(0x8000, 0xEA);
    prg[0x7FFC] = 0x00;
    prg[0x7FFD] = 0x80;
    file.insert(file.end(), prg.begin(), prg.end());
    return file;
}

}  // namespace fuzz
