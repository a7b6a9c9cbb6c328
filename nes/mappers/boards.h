// The boards this model knows, one maker per file in this folder.
#pragma once

#include <memory>

#include "nes/mapper.h"

namespace nes {

std::unique_ptr<Mapper> Make_Nrom(const Cartridge_Image& image);          // 0
std::unique_ptr<Mapper> Make_Mmc1(const Cartridge_Image& image);          // 1
std::unique_ptr<Mapper> Make_Uxrom(const Cartridge_Image& image);         // 2
std::unique_ptr<Mapper> Make_Cnrom(const Cartridge_Image& image);         // 3
std::unique_ptr<Mapper> Make_Mmc3(const Cartridge_Image& image);          // 4
std::unique_ptr<Mapper> Make_Axrom(const Cartridge_Image& image);         // 7
std::unique_ptr<Mapper> Make_Mmc2(const Cartridge_Image& image);          // 9
std::unique_ptr<Mapper> Make_Mmc4(const Cartridge_Image& image);          // 10
std::unique_ptr<Mapper> Make_Color_Dreams(const Cartridge_Image& image);  // 11
std::unique_ptr<Mapper> Make_Gxrom(const Cartridge_Image& image);         // 66
std::unique_ptr<Mapper> Make_Camerica(const Cartridge_Image& image);      // 71
std::unique_ptr<Mapper> Make_Namco_108(const Cartridge_Image& image);     // 206

}  // namespace nes
