// Surface operations: raster operations per colour byte, clipping on both
// surfaces, the 2x stretch, clear and set pixel.
#include "video/surface.h"

#include "tests/support/fake_services.h"

namespace {

class Surface_Test : public Known_State_Test {
protected:
    Surface A, B;
    void SetUp() override {
        Known_State_Test::SetUp();
        Surface_Init(A, 512, 480, 256, 240, RGB(0, 0, 0));
        Surface_Init(B, 128, 128, 128, 128, RGB(128, 128, 128));
    }
};

struct Raster_Case {
    Rgb Dst, Src;
    Raster_Op Op;
    Rgb Expected;
};

TEST_F(Surface_Test, RasterOperationsAreBitwisePerColourByte) {
    const Raster_Case cases[] = {
        {RGB(10, 20, 30), RGB(200, 100, 50), SRCCOPY, RGB(200, 100, 50)},
        {RGB(0x0F, 0xF0, 0x33), RGB(0xF0, 0x0F, 0x0C), SRCPAINT, RGB(0xFF, 0xFF, 0x3F)},
        {RGB(0x0F, 0xF0, 0x33), RGB(0xF0, 0x1F, 0x3C), SRCAND, RGB(0x00, 0x10, 0x30)},
        // The sprite mask maths: anything OR (160,160,160), then AND the colour tile.
        {RGB(77, 5, 250), RGB(160, 160, 160), SRCPAINT, RGB(77 | 160, 5 | 160, 250 | 160)},
        {RGB(77 | 160, 5 | 160, 250 | 160), RGB(0, 0, 128), SRCAND, RGB(0, 0, 128)},
        {RGB(1, 2, 3), RGB(255, 255, 255), SRCPAINT, RGB(255, 255, 255)},
        {RGB(255, 255, 255), RGB(128, 0, 0), SRCAND, RGB(128, 0, 0)},
    };
    for (const Raster_Case& c : cases) {
        Set_Pixel(A, 5, 6, c.Dst);
        Set_Pixel(B, 1, 2, c.Src);
        Bit_Blt(A, 5, 6, 1, 1, B, 1, 2, c.Op);
        EXPECT_EQ(A.Pixel(5, 6), c.Expected) << "op " << c.Op;
    }
}

TEST_F(Surface_Test, MaskedSpriteStepsGiveTileColourOverAnyBackground) {
    const Rgb backgrounds[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(12, 200, 99), RGB(0, 128, 0)};
    for (Rgb back : backgrounds) {
        Set_Pixel(A, 0, 0, back);
        Set_Pixel(B, 0, 0, RGB(160, 160, 160));
        Bit_Blt(A, 0, 0, 1, 1, B, 0, 0, SRCPAINT);
        Set_Pixel(B, 0, 0, RGB(0, 0, 128));
        Bit_Blt(A, 0, 0, 1, 1, B, 0, 0, SRCAND);
        EXPECT_EQ(A.Pixel(0, 0), RGB(0, 0, 128));
    }
}

TEST_F(Surface_Test, BlockCopyIsClippedAtTheRightAndBottomEdges) {
    Clear_Surface(B);
    Set_Pixel(B, 3, 3, RGB(1, 1, 1));
    Set_Pixel(B, 4, 4, RGB(2, 2, 2));
    Bit_Blt(A, 252, 236, 8, 8, B, 0, 0, SRCCOPY);
    int written = 0;
    for (int y = 0; y < A.Height; ++y)
        for (int x = 0; x < A.Width; ++x) written += A.Pixel(x, y) != RGB(0, 0, 0);
    EXPECT_EQ(written, 16);  // only the 4 x 4 part inside the surface
    EXPECT_EQ(A.Pixel(255, 239), RGB(1, 1, 1));
    EXPECT_EQ(A.Pixel(252, 236), RGB(128, 128, 128));
    // Nothing spilled into the storage beyond the current size.
    EXPECT_EQ(A.Row(240)[252], RGB(0, 0, 0));
    EXPECT_EQ(A.Row(236)[256], RGB(0, 0, 0));
}

TEST_F(Surface_Test, BlockCopyIsClippedOnTheSourceAndAtNegativePlaces) {
    Clear_Surface(B);
    Set_Pixel(B, 127, 127, RGB(9, 9, 9));
    Bit_Blt(A, 10, 10, 8, 8, B, 124, 124, SRCCOPY);  // only 4 x 4 of the source exist
    EXPECT_EQ(A.Pixel(13, 13), RGB(9, 9, 9));
    EXPECT_EQ(A.Pixel(14, 14), RGB(0, 0, 0));
    EXPECT_EQ(A.Pixel(10, 14), RGB(0, 0, 0));

    Set_Pixel(B, 2, 3, RGB(7, 7, 7));
    Bit_Blt(A, -2, -3, 8, 8, B, 0, 0, SRCCOPY);
    EXPECT_EQ(A.Pixel(0, 0), RGB(7, 7, 7));
    EXPECT_EQ(A.Pixel(5, 4), RGB(128, 128, 128));
    EXPECT_EQ(A.Pixel(6, 0), RGB(0, 0, 0));
    EXPECT_EQ(A.Pixel(0, 5), RGB(0, 0, 0));
}

TEST_F(Surface_Test, StretchMakesEachSourcePixelATwoByTwoBlock) {
    Surface_Init(B, 16, 16, 16, 16, RGB(0, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) Set_Pixel(B, x, y, RGB(x, y, 1));
    Surface_Resize(A, 512, 480);
    Stretch_Blt(A, 32, 64, 32, 32, B, 0, 0, 16, 16);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(A.Pixel(32 + x, 64 + y), RGB(x / 2, y / 2, 1)) << x << "," << y;
    EXPECT_EQ(A.Pixel(31, 64), RGB(0, 0, 0));
    EXPECT_EQ(A.Pixel(64, 64), RGB(0, 0, 0));
    EXPECT_EQ(A.Pixel(32, 96), RGB(0, 0, 0));
}

TEST_F(Surface_Test, StretchIsClippedOnBothSurfaces) {
    Surface_Init(B, 16, 16, 16, 16, RGB(0, 0, 0));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) Set_Pixel(B, x, y, RGB(x, y, 2));
    // Destination edge: only 5 of 32 columns and rows remain (an odd count).
    Stretch_Blt(A, 251, 235, 32, 32, B, 0, 0, 16, 16);
    EXPECT_EQ(A.Pixel(255, 239), RGB(2, 2, 2));
    EXPECT_EQ(A.Pixel(251, 235), RGB(0, 0, 2));
    EXPECT_EQ(A.Row(240)[251], RGB(0, 0, 0));
    EXPECT_EQ(A.Row(235)[256], RGB(0, 0, 0));
    // Source edge: asking for 16 x 16 from (12, 12) gives only 4 x 4 source pixels.
    Clear_Surface(A);
    Stretch_Blt(A, 0, 0, 32, 32, B, 12, 12, 16, 16);
    EXPECT_EQ(A.Pixel(7, 7), RGB(15, 15, 2));
    EXPECT_EQ(A.Pixel(8, 0), RGB(0, 0, 0));
    EXPECT_EQ(A.Pixel(0, 8), RGB(0, 0, 0));
    // Negative destination: the first column and row pair fall off.
    Clear_Surface(A);
    Stretch_Blt(A, -1, -2, 32, 32, B, 0, 0, 16, 16);
    EXPECT_EQ(A.Pixel(0, 0), RGB(0, 1, 2));
    EXPECT_EQ(A.Pixel(1, 0), RGB(1, 1, 2));
}

TEST_F(Surface_Test, ClearFillsTheCurrentSizeAndSetPixelIgnoresOutsidePoints) {
    Surface_Init(B, 128, 128, 128, 128, RGB(128, 128, 128));
    Set_Pixel(B, 0, 0, RGB(1, 2, 3));
    Set_Pixel(B, 128, 0, RGB(1, 2, 3));
    Set_Pixel(B, -1, 5, RGB(1, 2, 3));
    Set_Pixel(B, 5, 128, RGB(1, 2, 3));
    EXPECT_EQ(B.Pixel(0, 0), RGB(1, 2, 3));
    EXPECT_EQ(B.Row(1)[0], RGB(128, 128, 128));  // (128, 0) did not wrap into row 1
    Clear_Surface(B);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) ASSERT_EQ(B.Pixel(x, y), RGB(128, 128, 128));
}

}  // namespace
