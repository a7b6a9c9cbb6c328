// Background renderer: draws the selected name table into Pant(0) as 32x30
// tiles copied from the pattern boxes. Tile_Cache remembers the tile last drawn
// in each cell, so an unchanged frame costs 960 comparisons and no copies; each
// drawn cell marks its 16x16 area for the dirty-rectangle presentation.
#include "video/renderers.h"

#include "machine/machine_state.h"
#include "video/screens.h"

void Draw_Background() {
    if ((Ppu_Mask & 0x08) == 0) {
        // Background off: both screens black, and everything redrawn once it is back.
        Clear_Surface(Pant[0]);
        Clear_Surface(Pant[1]);
        Force_Redraw = -1;
        return;
    }
    int a = 0x2000 + (Ppu_Ctrl & 3) * 0x400;
    const Surface& source = Pat[(Ppu_Ctrl & 0x10) ? 1 : 0];
    // Only the 960 tile bytes are read; attributes and palettes play no part.
    int k = 0;
    for (int row = 0; row < 30; ++row) {
        for (int column = 0; column < 32; ++column, ++a, ++k) {
            const uint8_t t = uint8_t(Ppu_Memory[a]);
            if (Tile_Cache[k] != t || Force_Redraw) {
                Tile_Cache[k] = t;
                Dirty_Tiles[column >> 1][row >> 1] = -1;
                Bit_Blt(Pant[0], column * 8, row * 8, 8, 8, source, (t & 15) * 8, (t & 240) >> 1, SRCCOPY);
            }
        }
    }
    Force_Redraw = 0;
}
