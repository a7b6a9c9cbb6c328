// Pattern tile decoding: both pattern tables of PPU memory become eight
// 128x128 images, once per opened cartridge, so that drawing a tile while the
// game runs is a single 8x8 copy. Boxes 0-3 hold the colour tiles (table 0,
// table 1, table 0 mirrored, table 1 mirrored), boxes 4-7 their masks.
#include "video/patterns.h"

#include "machine/machine_state.h"
#include "machine/services.h"
#include "video/screens.h"

namespace {

constexpr Rgb Colour_Of_Value[4] = {Tile_Colour_0, Tile_Colour_1, Tile_Colour_2, Tile_Colour_3};
constexpr Rgb Mask_Of_Value[4] = {Mask_Background, RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255)};

}  // namespace

void MostrarPattern() {
    Services->Yield();
    for (int v = 0; v < 4; ++v) {
        const int base = (v & 1) ? 0x1000 : 0x0000;
        const bool mirrored = v >= 2;
        Surface& colour_box = Pat[v];
        Surface& mask_box = Pat[v + 4];
        for (int t = 0; t < 256; ++t) {
            const int tx = t & 15, ty = t >> 4;
            for (int r = 0; r < 8; ++r) {
                const int plane0 = Ppu_Memory[base + 16 * t + r] & 0xFF;
                const int plane1 = Ppu_Memory[base + 16 * t + r + 8] & 0xFF;
                for (int c = 0; c < 8; ++c) {
                    const int bit = mirrored ? c : 7 - c;
                    const int value = ((plane1 >> bit) & 1) * 2 + ((plane0 >> bit) & 1);
                    Set_Pixel(colour_box, tx * 8 + c, ty * 8 + r, Colour_Of_Value[value]);
                    Set_Pixel(mask_box, tx * 8 + c, ty * 8 + r, Mask_Of_Value[value]);
                }
            }
        }
    }
}
