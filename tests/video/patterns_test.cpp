// Pattern decoding: four colour boxes and four mask boxes from the two
// pattern tables, plain and mirrored.
#include "video/patterns.h"

#include "machine/machine_state.h"
#include "tests/support/fake_services.h"
#include "video/screens.h"

namespace {

class Pattern_Test : public Known_State_Test {
protected:
    // Writes one tile's 16 cells: plane 0 rows, then plane 1 rows.
    void Put_Tile(int table, int t, const int plane0[8], const int plane1[8]) {
        for (int r = 0; r < 8; ++r) {
            Ppu_Memory[table * 0x1000 + 16 * t + r] = Cell(plane0[r]);
            Ppu_Memory[table * 0x1000 + 16 * t + r + 8] = Cell(plane1[r]);
        }
    }
    bool Block_Is(int box, int bx, int by, Rgb colour) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if (Pat[box].Pixel(bx + x, by + y) != colour) return false;
        return true;
    }
};

TEST_F(Pattern_Test, AllZeroPatternsGiveColourZeroAndMaskBackground) {
    MostrarPattern();
    EXPECT_EQ(Fake.Yields, 1);
    for (int box = 0; box < 8; ++box) {
        const Rgb expected = box < 4 ? Tile_Colour_0 : Mask_Background;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) ASSERT_EQ(Pat[box].Pixel(x, y), expected) << box;
    }
    for (int box = 8; box < 16; ++box) EXPECT_EQ(Pat[box].Pixel(64, 64), Pattern_Box_Colour);
}

TEST_F(Pattern_Test, SolidValueOneTileOfTableOneAtItsGridPlace) {
    const int ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const int zeros[8] = {};
    Put_Tile(1, 0x21, ones, zeros);
    MostrarPattern();
    // Tile 0x21 sits at ((0x21 AND 15) * 8, (0x21 AND 240) / 2) = (8, 16).
    EXPECT_TRUE(Block_Is(1, 8, 16, Tile_Colour_1));
    EXPECT_TRUE(Block_Is(3, 8, 16, Tile_Colour_1));
    EXPECT_TRUE(Block_Is(5, 8, 16, RGB(255, 255, 255)));
    EXPECT_TRUE(Block_Is(7, 8, 16, RGB(255, 255, 255)));
    EXPECT_TRUE(Block_Is(0, 8, 16, Tile_Colour_0));  // table 0 untouched
    EXPECT_TRUE(Block_Is(1, 0, 16, Tile_Colour_0));
    EXPECT_TRUE(Block_Is(1, 16, 16, Tile_Colour_0));
}

TEST_F(Pattern_Test, LeftColumnTileIsMirroredToTheRight) {
    const int left[8] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    const int zeros[8] = {};
    Put_Tile(0, 0, left, zeros);
    MostrarPattern();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(Pat[0].Pixel(x, y), x == 0 ? Tile_Colour_1 : Tile_Colour_0);
            EXPECT_EQ(Pat[2].Pixel(x, y), x == 7 ? Tile_Colour_1 : Tile_Colour_0);
            EXPECT_EQ(Pat[6].Pixel(x, y), x == 7 ? RGB(255, 255, 255) : Mask_Background);
        }
    }
}

TEST_F(Pattern_Test, PixelValueIsPlaneOneTimesTwoPlusPlaneZero) {
    // Row 3 of tile 0x5F (table 0): plane 0 = 1010 0001, plane 1 = 0110 0001.
    int p0[8] = {}, p1[8] = {};
    p0[3] = 0xA1;
    p1[3] = 0x61;
    Put_Tile(0, 0x5F, p0, p1);
    MostrarPattern();
    const int bx = (0x5F & 15) * 8, by = (0x5F & 240) / 2;
    const Rgb plain[8] = {Tile_Colour_1, Tile_Colour_2, Tile_Colour_3, Tile_Colour_0,
                          Tile_Colour_0, Tile_Colour_0, Tile_Colour_0, Tile_Colour_3};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(Pat[0].Pixel(bx + c, by + 3), plain[c]) << c;
        EXPECT_EQ(Pat[2].Pixel(bx + c, by + 3), plain[7 - c]) << c;
        EXPECT_EQ(Pat[4].Pixel(bx + c, by + 3), plain[c] == Tile_Colour_0 ? Mask_Background : RGB(255, 255, 255));
    }
    EXPECT_EQ(Pat[0].Pixel(bx, by + 2), Tile_Colour_0);
    EXPECT_EQ(Pat[1].Pixel(bx, by + 3), Tile_Colour_0);
}

}  // namespace
