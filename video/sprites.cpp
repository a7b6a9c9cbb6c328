// Sprite renderer: puts back the areas that last frame's sprites covered,
// saves the areas under this frame's sprites into the Sprite buffer, then draws
// the 64 sprites as 8x8 copies, through their masks when Use_Masks is on. All
// saves happen before any sprite is drawn, so every saved area is background.
#include "video/renderers.h"

#include "machine/machine_state.h"
#include "video/screens.h"

namespace {

constexpr Cell Nothing_Saved = 999;

// The up to four 16x16 areas an 8x8 box at (x, y) can touch (x <= 255, y <= 239).
void Mark_Sprite_Areas(int x, int y) {
    const int ax = x >> 4, ay = y >> 4;
    Dirty_Tiles[ax][ay] = -1;
    Dirty_Tiles[ax + 1][ay] = -1;
    Dirty_Tiles[ax][ay + 1] = -1;
    Dirty_Tiles[ax + 1][ay + 1] = -1;
}

int Slot_X(int i) { return (i & 7) * 8; }
int Slot_Y(int i) { return (i >> 3) * 8; }

}  // namespace

void Draw_Sprites() {
    const int s = (Ppu_Ctrl >> 3) & 1;

    if (Sprites_Drawn) {
        for (int i = 0; i < 64; ++i) {
            if (Saved_Sprite_X[i] < Nothing_Saved) {
                const int x = Saved_Sprite_X[i] & 255, y = Saved_Sprite_Y[i] & 255;
                Mark_Sprite_Areas(x, y);
                Bit_Blt(Pant[0], x, y, 8, 8, Sprite, Slot_X(i), Slot_Y(i), SRCCOPY);
                Saved_Sprite_X[i] = Nothing_Saved;
            }
        }
    } else {
        for (Cell& x : Saved_Sprite_X) x = Nothing_Saved;
    }

    if ((Ppu_Mask & 0x10) == 0) {
        Sprites_Drawn = 0;
        return;
    }
    Sprites_Drawn = -1;

    for (int i = 0; i < 64; ++i) {
        const int y = Sprite_Memory[4 * i] & 255;
        const int a = Sprite_Memory[4 * i + 2] & 255;
        const int x = Sprite_Memory[4 * i + 3] & 255;
        // A sprite at exactly (0, 0) is drawn but never saved, so never erased.
        if ((a & 0x20) == 0 && !(x == 0 && y == 0) && y < 240) {
            Saved_Sprite_X[i] = Cell(x);
            Saved_Sprite_Y[i] = Cell(y);
            Bit_Blt(Sprite, Slot_X(i), Slot_Y(i), 8, 8, Pant[0], x, y, SRCCOPY);
        }
    }

    for (int i = 0; i < 64; ++i) {
        const int y = Sprite_Memory[4 * i] & 255;
        const int t = Sprite_Memory[4 * i + 1] & 255;
        const int a = Sprite_Memory[4 * i + 2] & 255;
        const int x = Sprite_Memory[4 * i + 3] & 255;
        // Attribute bit 5 (behind background) hides the sprite; bit 7 and the palette are ignored.
        if ((a & 0x20) != 0 || y >= 240) continue;
        const int src_x = (t & 15) * 8, src_y = (t & 240) >> 1;
        const int m = (a & 0x40) ? 2 : 0;
        Mark_Sprite_Areas(x, y);
        if (Emu_Flags.Use_Masks) {
            Bit_Blt(Pant[0], x, y, 8, 8, Pat[s + 4 + m], src_x, src_y, SRCPAINT);
            Bit_Blt(Pant[0], x, y, 8, 8, Pat[s + m], src_x, src_y, SRCAND);
        } else {
            Bit_Blt(Pant[0], x, y, 8, 8, Pat[s + m], src_x, src_y, SRCCOPY);
        }
    }
}
