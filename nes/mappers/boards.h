// The boards this model knows, one maker per file in this folder.
#pragma once

#include <memory>

#include "nes/mapper.h"

namespace nes {

std::unique_ptr<Mapper> Make_Nrom(const Cartridge_Image& image);

}  // namespace nes
