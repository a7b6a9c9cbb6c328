// iNES header decoding. Sizes come from the header and are checked against
// the bytes present before anything is copied.
#include "nes/cartridge.h"

namespace nes {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool Parse_Cartridge(const std::vector<uint8_t>& file, Cartridge_Image& image, std::string& error) {
    image = Cartridge_Image{};
    if (file.size() < 16 || file[0] != 'N' || file[1] != 'E' || file[2] != 'S' || file[3] != 0x1A) {
        error = "This file is not an iNES cartridge image.";
        return false;
    }
    const uint8_t flags6 = file[6], flags7 = file[7];
    const size_t prg_size = size_t(file[4]) * 0x4000;
    const size_t chr_size = size_t(file[5]) * 0x2000;
    image.Mapper = (flags6 >> 4) | (flags7 & 0xF0);
    image.Mirror = (flags6 & 0x08) ? Mirroring::Four_Screen
                   : (flags6 & 0x01) ? Mirroring::Vertical
                                     : Mirroring::Horizontal;
    image.Battery = flags6 & 0x02;
    size_t pos = 16;
    if (flags6 & 0x04) {
        if (file.size() < pos + 512) {
            error = "The file ends inside its trainer.";
            return false;
        }
        image.Trainer.assign(file.begin() + pos, file.begin() + pos + 512);
        pos += 512;
    }
    if (prg_size == 0) {
        error = "The cartridge has no PRG-ROM.";
        return false;
    }
    if (file.size() < pos + prg_size + chr_size) {
        error = "The file is shorter than its header says.";
        return false;
    }
    image.Prg.assign(file.begin() + pos, file.begin() + pos + prg_size);
    pos += prg_size;
    image.Chr.assign(file.begin() + pos, file.begin() + pos + chr_size);
    if (chr_size == 0) image.Chr_Ram_Size = 0x2000;
    if (image.Battery)
        image.Prg_Nvram_Size = 0x2000;
    else
        image.Prg_Ram_Size = 0x2000;
    image.Crc32 = Crc32(image.Chr.data(), image.Chr.size(), Crc32(image.Prg.data(), image.Prg.size()));
    return true;
}

}  // namespace nes
