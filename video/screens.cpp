// The main window's drawing state and its program-start values.
#include "video/screens.h"

#include <algorithm>

Surface Pant[2];
Surface Pat[16];
Surface Sprite;

Flag Force_Redraw;
Flag Dirty_Tiles[18][18];
Flag Sprites_Drawn;
uint8_t Tile_Cache[960];
Cell Saved_Sprite_X[64];
Cell Saved_Sprite_Y[64];

void Reset_Video_State() {
    for (Surface& s : Pant) {
        Surface_Init(s, 512, 480, 256, 240, RGB(0, 0, 0));
        s.Left = 4;
        s.Top = 4;
        s.Visible = false;
        s.Persistent = false;
    }
    Pant[0].Visible = true;  // as designed, before Video_Setup first runs
    for (Surface& s : Pat) {
        Surface_Init(s, 128, 128, 128, 128, Pattern_Box_Colour);
        s.Persistent = true;
    }
    Surface_Init(Sprite, 256, 256, 256, 256, RGB(0, 0, 0));
    Sprite.Persistent = true;
    Force_Redraw = 0;
    for (auto& column : Dirty_Tiles) std::fill(std::begin(column), std::end(column), Flag{0});
    Sprites_Drawn = 0;
    std::fill(std::begin(Tile_Cache), std::end(Tile_Cache), uint8_t{0});
    std::fill(std::begin(Saved_Sprite_X), std::end(Saved_Sprite_X), Cell{0});
    std::fill(std::begin(Saved_Sprite_Y), std::end(Saved_Sprite_Y), Cell{0});
}
