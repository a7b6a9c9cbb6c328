// Background renderer: the tile cache, forced redraws, dirty marks, name and
// pattern table selection, and the background switched off.
#include "machine/machine_state.h"
#include "tests/support/fake_services.h"
#include "tests/video/dirty_marks.h"
#include "video/renderers.h"
#include "video/screens.h"

namespace {

class Background_Test : public Known_State_Test {
protected:
    void SetUp() override {
        Known_State_Test::SetUp();
        Ppu_Mask = 0x08;
        // Every tile of box 0 gets its own colour, box 1 another family, so a
        // drawn cell tells which tile and which box it came from.
        for (int t = 0; t < 256; ++t)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    Set_Pixel(Pat[0], (t & 15) * 8 + x, (t >> 4) * 8 + y, RGB(t, 0, 1));
                    Set_Pixel(Pat[1], (t & 15) * 8 + x, (t >> 4) * 8 + y, RGB(t, 0, 2));
                }
    }
    Rgb Cell_Colour(int column, int row) { return Pant[0].Pixel(column * 8 + 3, row * 8 + 5); }
};

TEST_F(Background_Test, ForcedRedrawCopiesEveryCellAndMarksTheWholePicture) {
    for (int k = 0; k < 960; ++k) Ppu_Memory[0x2000 + k] = Cell(k & 255);
    Force_Redraw = -1;
    Draw_Background();
    EXPECT_EQ(Force_Redraw, 0);
    for (int x = 0; x < 18; ++x)
        for (int y = 0; y < 18; ++y) EXPECT_EQ(Dirty_Tiles[x][y], (x < 16 && y < 15) ? -1 : 0) << x << "," << y;
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 32; ++column)
            ASSERT_EQ(Cell_Colour(column, row), RGB((row * 32 + column) & 255, 0, 1));
    EXPECT_EQ(Tile_Cache[959], 959 & 255);

    Clear_Dirty_Marks();
    Draw_Background();
    EXPECT_EQ(Dirty_Mark_Count(), 0);
}

TEST_F(Background_Test, OnlyChangedTileNumbersAreCopied) {
    Force_Redraw = -1;
    Draw_Background();
    Clear_Dirty_Marks();
    Set_Pixel(Pant[0], 0 * 8 + 3, 0 * 8 + 5, RGB(9, 9, 9));  // scribble on cell (0, 0)
    Ppu_Memory[0x2000] = 0;                                     // same tile number as before
    Ppu_Memory[0x2000 + 29 * 32 + 31] = 0x44;                   // last cell changes
    Draw_Background();
    EXPECT_EQ(Dirty_Mark_Count(), 1);
    EXPECT_EQ(Dirty_Tiles[15][14], -1);
    EXPECT_EQ(Cell_Colour(0, 0), RGB(9, 9, 9));
    EXPECT_EQ(Cell_Colour(31, 29), RGB(0x44, 0, 1));
}

TEST_F(Background_Test, SwitchingNameTableRedrawsOnlyCellsThatDiffer) {
    const int tables[4] = {0x2000, 0x2400, 0x2800, 0x2C00};
    for (int select = 1; select < 4; ++select) {
        Ppu_Ctrl = 0;
        Force_Redraw = -1;
        Draw_Background();
        Clear_Dirty_Marks();
        Ppu_Memory[tables[select] + 5 * 32 + 7] = 0x12;   // cell (7, 5): area (3, 2)
        Ppu_Memory[tables[select] + 20 * 32 + 30] = 0x34; // cell (30, 20): area (15, 10)
        Ppu_Ctrl = uint8_t(select);
        Draw_Background();
        EXPECT_EQ(Dirty_Mark_Count(), 2) << select;
        EXPECT_EQ(Dirty_Tiles[3][2], -1);
        EXPECT_EQ(Dirty_Tiles[15][10], -1);
        EXPECT_EQ(Cell_Colour(7, 5), RGB(0x12, 0, 1));
        EXPECT_EQ(Cell_Colour(30, 20), RGB(0x34, 0, 1));
        Ppu_Memory[tables[select] + 5 * 32 + 7] = 0;
        Ppu_Memory[tables[select] + 20 * 32 + 30] = 0;
    }
}

TEST_F(Background_Test, SwitchingPatternTableAloneRedrawsNothing) {
    Ppu_Memory[0x2000 + 40] = 3;
    Force_Redraw = -1;
    Draw_Background();
    Clear_Dirty_Marks();
    Ppu_Ctrl = 0x10;
    Draw_Background();
    EXPECT_EQ(Dirty_Mark_Count(), 0);
    EXPECT_EQ(Cell_Colour(8, 1), RGB(3, 0, 1));  // still the old table's image
    Ppu_Memory[0x2000 + 40] = 4;
    Draw_Background();
    EXPECT_EQ(Cell_Colour(8, 1), RGB(4, 0, 2));  // a changed cell comes from box 1
    Force_Redraw = -1;
    Draw_Background();
    EXPECT_EQ(Cell_Colour(0, 0), RGB(0, 0, 2));
}

TEST_F(Background_Test, AttributeAndPaletteBytesChangeNothing) {
    Force_Redraw = -1;
    Draw_Background();
    Clear_Dirty_Marks();
    for (int a = 0x23C0; a < 0x2400; ++a) Ppu_Memory[a] = 0xFF;
    for (int a = 0x3F00; a < 0x3F20; ++a) Ppu_Memory[a] = 0x2A;
    Draw_Background();
    EXPECT_EQ(Dirty_Mark_Count(), 0);
}

TEST_F(Background_Test, BackgroundOffClearsBothScreensAndForcesARedraw) {
    Ppu_Memory[0x2000] = 7;
    Force_Redraw = -1;
    Draw_Background();
    Clear_Dirty_Marks();
    Set_Pixel(Pant[1], 100, 100, RGB(5, 5, 5));
    Ppu_Mask = 0x10;  // sprites on, background off
    Draw_Background();
    EXPECT_EQ(Force_Redraw, -1);
    EXPECT_EQ(Dirty_Mark_Count(), 0);
    EXPECT_EQ(Tile_Cache[0], 7);
    EXPECT_EQ(Cell_Colour(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(Pant[1].Pixel(100, 100), RGB(0, 0, 0));

    Ppu_Mask = 0x08;
    Draw_Background();
    EXPECT_EQ(Dirty_Mark_Count(), 16 * 15);
    EXPECT_EQ(Cell_Colour(0, 0), RGB(7, 0, 1));
}

}  // namespace
