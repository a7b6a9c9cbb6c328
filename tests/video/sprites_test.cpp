// Sprite renderer: save and restore through the Sprite buffer, hidden
// sprites, the (0, 0) quirk, mirroring, masks and dirty marks.
#include "machine/machine_state.h"
#include "tests/support/fake_services.h"
#include "tests/video/dirty_marks.h"
#include "video/patterns.h"
#include "video/renderers.h"
#include "video/screens.h"

namespace {

class Sprite_Test : public Known_State_Test {
protected:
    void SetUp() override {
        Known_State_Test::SetUp();
        Ppu_Mask = 0x10;
        Emu_Flags.Use_Masks = 0;
        for (int i = 0; i < 256; ++i) Sprite_Memory[i] = 240;  // all hidden
        // A recognisable background: every pixel its own colour.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 256; ++x) Set_Pixel(Pant[0], x, y, RGB(x, y, 200));
        // Box n, tile t: colour (t, n, 7) everywhere, except its top-left pixel.
        for (int box = 0; box < 8; ++box)
            for (int t = 0; t < 256; ++t)
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x)
                        Set_Pixel(Pat[box], (t & 15) * 8 + x, (t >> 4) * 8 + y,
                                  (x == 0 && y == 0) ? RGB(255, 255, 255) : RGB(t, box, 7));
    }
    void Put_Sprite(int i, int x, int y, int tile, int attributes) {
        Sprite_Memory[4 * i] = Cell(y);
        Sprite_Memory[4 * i + 1] = Cell(tile);
        Sprite_Memory[4 * i + 2] = Cell(attributes);
        Sprite_Memory[4 * i + 3] = Cell(x);
    }
    bool Is_Background(int x0, int y0) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (Pant[0].Pixel(x0 + x, y0 + y) != RGB(x0 + x, y0 + y, 200)) return false;
        return true;
    }
};

TEST_F(Sprite_Test, HiddenSpritesAreNeitherSavedNorDrawn) {
    Put_Sprite(0, 40, 40, 1, 0x20);  // behind background
    Put_Sprite(1, 60, 240, 1, 0);    // Y of 240
    Put_Sprite(2, 80, 255, 1, 0);
    Draw_Sprites();
    EXPECT_EQ(Sprites_Drawn, -1);
    EXPECT_EQ(Dirty_Mark_Count(), 0);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(Saved_Sprite_X[i], 999);
    EXPECT_TRUE(Is_Background(40, 40));
    EXPECT_TRUE(Is_Background(60, 232));
}

TEST_F(Sprite_Test, SpriteIsDrawnFromItsTableAndMirroredBox) {
    struct Case {
        int Ctrl, Attributes, Box;
    } cases[] = {{0x00, 0x00, 0}, {0x08, 0x00, 1}, {0x00, 0x40, 2}, {0x08, 0x40, 3}, {0x08, 0xC3, 3}, {0x00, 0x80, 0}};
    for (const Case& c : cases) {
        SetUp();
        Ppu_Ctrl = uint8_t(c.Ctrl);
        Put_Sprite(5, 100, 50, 0x37, c.Attributes);
        Draw_Sprites();
        EXPECT_EQ(Pant[0].Pixel(101, 51), RGB(0x37, c.Box, 7)) << c.Ctrl << " " << c.Attributes;
        EXPECT_EQ(Pant[0].Pixel(100, 50), RGB(255, 255, 255));
        EXPECT_EQ(Pant[0].Pixel(108, 50), RGB(108, 50, 200));
    }
}

TEST_F(Sprite_Test, MaskedDrawingPaintsTheMaskThenAndsTheColourTile) {
    // Real decoded boxes: tile 1 has value 0 in column 0 and values 1..3 elsewhere.
    for (int r = 0; r < 8; ++r) {
        Ppu_Memory[16 + r] = 0x55;      // plane 0: 0101 0101
        Ppu_Memory[16 + r + 8] = 0x33;  // plane 1: 0011 0011
    }
    MostrarPattern();
    Emu_Flags.Use_Masks = -1;
    Put_Sprite(0, 64, 32, 1, 0);
    Draw_Sprites();
    // Columns give values 0,1,2,3,0,1,2,3: colour tiles exactly, 0 becomes dark blue.
    const Rgb expected[4] = {Tile_Colour_0, Tile_Colour_1, Tile_Colour_2, Tile_Colour_3};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(Pant[0].Pixel(64 + x, 32 + y), expected[x & 3]) << x;
    Emu_Flags.Use_Masks = 0;
    Put_Sprite(0, 64, 32, 1, 0);
    Draw_Sprites();
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Pant[0].Pixel(64 + x, 32), expected[x & 3]);
}

TEST_F(Sprite_Test, SpriteAtOriginIsDrawnButNotSaved) {
    Put_Sprite(0, 0, 0, 2, 0);
    Draw_Sprites();
    EXPECT_EQ(Saved_Sprite_X[0], 999);
    EXPECT_EQ(Pant[0].Pixel(1, 1), RGB(2, 0, 7));
    Put_Sprite(0, 0, 0, 0, 0x20);  // hide it: nothing restores the origin
    Draw_Sprites();
    EXPECT_EQ(Pant[0].Pixel(1, 1), RGB(2, 0, 7));
}

// Only both coordinates at 0 skip the save: on one edge alone a sprite is
// saved and erased like any other.
TEST_F(Sprite_Test, SpriteOnOneEdgeIsSavedAndErased) {
    const struct {
        int X, Y;
    } cases[] = {{0, 40}, {40, 0}, {0, 1}, {1, 0}};
    for (const auto& c : cases) {
        SetUp();
        Put_Sprite(0, c.X, c.Y, 2, 0);
        Draw_Sprites();
        EXPECT_EQ(Saved_Sprite_X[0], c.X) << c.X << "," << c.Y;
        EXPECT_EQ(Saved_Sprite_Y[0], c.Y) << c.X << "," << c.Y;
        EXPECT_FALSE(Is_Background(c.X, c.Y));
        Put_Sprite(0, 0, 0, 0, 0x20);  // hidden: its old place is restored
        Draw_Sprites();
        EXPECT_TRUE(Is_Background(c.X, c.Y)) << c.X << "," << c.Y;
    }
}

TEST_F(Sprite_Test, MovedSpriteLeavesBackgroundBehind) {
    Put_Sprite(3, 16, 16, 9, 0);
    Draw_Sprites();
    EXPECT_EQ(Saved_Sprite_X[3], 16);
    EXPECT_EQ(Saved_Sprite_Y[3], 16);
    EXPECT_FALSE(Is_Background(16, 16));
    Put_Sprite(3, 40, 44, 9, 0);
    Draw_Sprites();
    EXPECT_TRUE(Is_Background(16, 16));
    EXPECT_EQ(Pant[0].Pixel(41, 45), RGB(9, 0, 7));
    EXPECT_EQ(Saved_Sprite_X[3], 40);
}

TEST_F(Sprite_Test, RestorePutsTheOldSavedAreaOverARedrawnCell) {
    Put_Sprite(3, 16, 16, 9, 0);
    Draw_Sprites();
    // The background pass of the next frame repaints the cell under the sprite...
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) Set_Pixel(Pant[0], 16 + x, 16 + y, RGB(1, 2, 3));
    Put_Sprite(3, 100, 100, 9, 0);
    Draw_Sprites();
    // ...and the restore then puts last frame's saved background back over it.
    EXPECT_TRUE(Is_Background(16, 16));
}

TEST_F(Sprite_Test, OverlappingSpritesRestoreToTheTrueBackground) {
    // All saves happen before any drawing, so sprite 1's saved area holds no part of sprite 0.
    Put_Sprite(0, 20, 20, 1, 0);
    Put_Sprite(1, 24, 24, 2, 0);
    Draw_Sprites();
    EXPECT_EQ(Pant[0].Pixel(25, 25), RGB(2, 0, 7));  // higher number drawn on top
    Put_Sprite(0, 0, 0, 0, 0x20);
    Put_Sprite(1, 0, 0, 0, 0x20);
    Draw_Sprites();
    EXPECT_TRUE(Is_Background(20, 20));
    EXPECT_TRUE(Is_Background(24, 24));
}

TEST_F(Sprite_Test, MarksTheFourAreasOfEachBoxDrawnAndRestored) {
    Put_Sprite(0, 8, 8, 1, 0);
    Draw_Sprites();
    EXPECT_EQ(Dirty_Mark_Count(), 4);
    EXPECT_EQ(Dirty_Tiles[0][0], -1);
    EXPECT_EQ(Dirty_Tiles[1][0], -1);
    EXPECT_EQ(Dirty_Tiles[0][1], -1);
    EXPECT_EQ(Dirty_Tiles[1][1], -1);
    Clear_Dirty_Marks();
    Put_Sprite(0, 250, 235, 1, 0);  // restore at (8, 8), draw at the edge
    Draw_Sprites();
    EXPECT_EQ(Dirty_Mark_Count(), 8);
    EXPECT_EQ(Dirty_Tiles[15][14], -1);
    EXPECT_EQ(Dirty_Tiles[16][14], -1);
    EXPECT_EQ(Dirty_Tiles[15][15], -1);
    EXPECT_EQ(Dirty_Tiles[16][15], -1);
}

TEST_F(Sprite_Test, EdgeSpritesAreClippedAndRestored) {
    Put_Sprite(0, 252, 236, 4, 0);
    Draw_Sprites();
    EXPECT_EQ(Pant[0].Pixel(255, 239), RGB(4, 0, 7));
    EXPECT_EQ(Pant[0].Row(240)[252], RGB(0, 0, 0));  // nothing below the 256 x 240 surface
    Put_Sprite(0, 0, 0, 0, 0x20);
    Draw_Sprites();
    EXPECT_EQ(Pant[0].Pixel(255, 239), RGB(255, 239, 200));
}

TEST_F(Sprite_Test, SwitchingSpritesOffErasesLastFramesSprites) {
    Put_Sprite(7, 30, 30, 1, 0);
    Draw_Sprites();
    Ppu_Mask = 0x08;
    Draw_Sprites();
    EXPECT_EQ(Sprites_Drawn, 0);
    EXPECT_TRUE(Is_Background(30, 30));
    EXPECT_EQ(Saved_Sprite_X[7], 999);
}

TEST_F(Sprite_Test, WithoutSpritesDrawnNothingIsRestored) {
    Sprites_Drawn = 0;
    Saved_Sprite_X[2] = 50;
    Saved_Sprite_Y[2] = 50;
    Set_Pixel(Pant[0], 51, 51, RGB(1, 1, 1));
    Ppu_Mask = 0;
    Draw_Sprites();
    EXPECT_EQ(Saved_Sprite_X[2], 999);
    EXPECT_EQ(Pant[0].Pixel(51, 51), RGB(1, 1, 1));
    EXPECT_EQ(Dirty_Mark_Count(), 0);
}

}  // namespace
