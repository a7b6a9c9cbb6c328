// Picks the board for a cartridge by its mapper number.
#include <string>

#include "nes/mappers/boards.h"

namespace nes {

std::unique_ptr<Mapper> Make_Mapper(const Cartridge_Image& image, std::string& error) {
    switch (image.Mapper) {
        case 0: return Make_Nrom(image);
        default: break;
    }
    error = "Mapper " + std::to_string(image.Mapper) + " is not supported by the NES hardware machine.";
    return nullptr;
}

}  // namespace nes
