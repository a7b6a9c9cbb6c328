// The main window's drawing state: the screen surfaces, the pattern boxes and
// the sprite save buffer, with the marks and caches the renderers keep.
#pragma once

#include <cstdint>

#include "machine/machine_state.h"
#include "video/surface.h"

extern Surface Pant[2];      // 0 drawing surface, 1 shown surface (double buffer)
extern Surface Pat[16];      // decoded pattern boxes, 128 x 128 each
extern Surface Sprite;       // sprite background save buffer, 256 x 256

extern Flag Force_Redraw;            // next background pass repaints every cell
extern Flag Dirty_Tiles[18][18];     // [x][y], one mark per 16x16 pixel area
extern Flag Sprites_Drawn;
extern uint8_t Tile_Cache[960];      // tile last drawn in each name table cell
extern Cell Saved_Sprite_X[64];      // 999: nothing saved for that sprite
extern Cell Saved_Sprite_Y[64];

constexpr Rgb Tile_Colour_0 = RGB(0, 0, 128);
constexpr Rgb Tile_Colour_1 = RGB(128, 0, 0);
constexpr Rgb Tile_Colour_2 = RGB(0, 128, 0);
constexpr Rgb Tile_Colour_3 = RGB(0, 0, 0);
constexpr Rgb Mask_Background = RGB(160, 160, 160);
constexpr Rgb Pattern_Box_Colour = RGB(128, 128, 128);

// Program-start values: surfaces at their designed sizes and colours, every
// mark, cache and saved position zero.
void Reset_Video_State();
