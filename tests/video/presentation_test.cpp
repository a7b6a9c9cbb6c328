// Screen presentation: Video_Setup for each flag combination, Present_Frame in
// every mode, and the Video menu commands with their interlock.
#include "video/presentation.h"

#include "machine/machine_state.h"
#include "tests/support/fake_services.h"
#include "video/screens.h"

namespace {

class Presentation_Test : public Known_State_Test {
protected:
    void SetUp() override {
        Known_State_Test::SetUp();
        Set_Emu_Flags_Defaults();
    }
    void Fill_Drawing_Surface() {
        for (int y = 0; y < Pant[0].Height; ++y)
            for (int x = 0; x < Pant[0].Width; ++x) Set_Pixel(Pant[0], x, y, RGB(x, y, 3));
    }
    int Changed_Shown_Pixels() {
        int n = 0;
        for (int y = 0; y < Pant[1].Height; ++y)
            for (int x = 0; x < Pant[1].Width; ++x) n += Pant[1].Pixel(x, y) != RGB(0, 0, 0);
        return n;
    }
};

struct Setup_Case {
    Flag Double_Buffer, Mode_2X;
    int Size_W, Size_H, Win_W, Win_H;
    bool Visible0, Persistent0, Visible1;
};

TEST_F(Presentation_Test, VideoSetupSizesPlacesAndCentresForEachFlagCombination) {
    const Setup_Case cases[] = {
        {-1, -1, 512, 480, 7870, 7970, false, true, true},
        {-1, 0, 256, 240, 4020, 4350, false, true, true},
        {0, -1, 256, 240, 4020, 4350, true, false, false},
        {0, 0, 256, 240, 4020, 4350, true, false, false},
    };
    for (const Setup_Case& c : cases) {
        Emu_Flags.Double_Buffer = c.Double_Buffer;
        Emu_Flags.Mode_2X = c.Mode_2X;
        Set_Pixel(Pant[0], 3, 3, RGB(1, 1, 1));
        Set_Pixel(Pant[1], 3, 3, RGB(1, 1, 1));
        Force_Redraw = 0;
        const int changes = Fake.Screens_Changes;
        Video_Setup();
        for (const Surface& s : Pant) {
            EXPECT_EQ(s.Width, c.Size_W);
            EXPECT_EQ(s.Height, c.Size_H);
            EXPECT_EQ(s.Left, 4);
            EXPECT_EQ(s.Top, 4);
            EXPECT_EQ(s.Pixel(3, 3), RGB(0, 0, 0));
        }
        EXPECT_EQ(Pant[0].Visible, c.Visible0);
        EXPECT_EQ(Pant[0].Persistent, c.Persistent0);
        EXPECT_EQ(Pant[1].Visible, c.Visible1);
        EXPECT_FALSE(Pant[1].Persistent);
        EXPECT_EQ(Fake.Win_Width, c.Win_W);
        EXPECT_EQ(Fake.Win_Height, c.Win_H);
        EXPECT_EQ(Fake.Win_Left, (1024 * 15 - c.Win_W) / 2);
        EXPECT_EQ(Fake.Win_Top, (768 * 15 - c.Win_H) / 2);
        EXPECT_EQ(Force_Redraw, -1);
        EXPECT_EQ(Fake.Screens_Changes, changes + 1);
    }
}

TEST_F(Presentation_Test, CentringUsesIntegerDivisionAlsoOnSmallScreens) {
    Fake.Screen_Width = 7001;
    Fake.Screen_Height = 4000;
    Video_Setup();
    EXPECT_EQ(Fake.Win_Left, (7001 - 7870) / 2);  // -434: truncated towards zero
    EXPECT_EQ(Fake.Win_Top, (4000 - 7970) / 2);
}

TEST_F(Presentation_Test, DirectModePresentsNothingButReportsTheUpdate) {
    Emu_Flags.Double_Buffer = 0;
    Video_Setup();
    Fill_Drawing_Surface();
    Dirty_Tiles[2][2] = -1;
    Present_Frame();
    EXPECT_EQ(Changed_Shown_Pixels(), 0);
    EXPECT_EQ(Dirty_Tiles[2][2], -1);
    EXPECT_EQ(Fake.Screen_Updates, 1);
}

TEST_F(Presentation_Test, OneXCopiesThePictureAndKeepsTheMarks) {
    Emu_Flags.Mode_2X = 0;
    Video_Setup();
    Fill_Drawing_Surface();
    Dirty_Tiles[0][0] = -1;
    Present_Frame();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 256; ++x) ASSERT_EQ(Pant[1].Pixel(x, y), RGB(x, y, 3));
    EXPECT_EQ(Dirty_Tiles[0][0], -1);
    EXPECT_EQ(Fake.Screen_Updates, 1);
}

TEST_F(Presentation_Test, TwoXStretchesThePictureOnly) {
    Emu_Flags.Dirty_Rect = 0;
    Video_Setup();
    Fill_Drawing_Surface();  // also outside 256 x 240, which must not be shown
    Present_Frame();
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 512; ++x) ASSERT_EQ(Pant[1].Pixel(x, y), RGB(x / 2, y / 2, 3)) << x << "," << y;
    EXPECT_EQ(Fake.Screen_Updates, 1);
}

TEST_F(Presentation_Test, DirtyRectanglesCopyExactlyTheMarkedAreas) {
    Video_Setup();
    Fill_Drawing_Surface();
    Present_Frame();
    EXPECT_EQ(Changed_Shown_Pixels(), 0);  // nothing marked, nothing copied

    Dirty_Tiles[3][5] = -1;
    Dirty_Tiles[15][14] = -1;
    Dirty_Tiles[16][3] = -1;  // outside the picture: never copied or cleared
    Dirty_Tiles[2][15] = -1;
    Present_Frame();
    EXPECT_EQ(Changed_Shown_Pixels(), 2 * 32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(Pant[1].Pixel(96 + x, 160 + y), RGB((96 + x) / 2, (160 + y) / 2, 3));
            ASSERT_EQ(Pant[1].Pixel(480 + x, 448 + y), RGB((480 + x) / 2, (448 + y) / 2, 3));
        }
    EXPECT_EQ(Dirty_Tiles[3][5], 0);
    EXPECT_EQ(Dirty_Tiles[15][14], 0);
    EXPECT_EQ(Dirty_Tiles[16][3], -1);
    EXPECT_EQ(Dirty_Tiles[2][15], -1);
    EXPECT_EQ(Fake.Screen_Updates, 2);
}

TEST_F(Presentation_Test, TwoXModeTurnsOnTheDoubleBuffer) {
    Emu_Flags.Double_Buffer = 0;
    Emu_Flags.Mode_2X = 0;
    Menu_Video_Modo2X_Click();
    EXPECT_EQ(Emu_Flags.Mode_2X, -1);
    EXPECT_EQ(Emu_Flags.Double_Buffer, -1);
    EXPECT_EQ(Menu_Mark(Fake.Checked, Menu_Video_Modo2X), "on");
    EXPECT_EQ(Menu_Mark(Fake.Checked, Menu_Video_DobleBuff), "on");
    EXPECT_EQ(Pant[0].Width, 512);
    EXPECT_EQ(Fake.Win_Width, 7870);
}

TEST_F(Presentation_Test, DoubleBufferOffKeepsTwoXChecked) {
    Menu_Video_DobleBuff_Click();
    EXPECT_EQ(Emu_Flags.Double_Buffer, 0);
    EXPECT_EQ(Menu_Mark(Fake.Checked, Menu_Video_DobleBuff), "off");
    EXPECT_EQ(Fake.Checked.count(Menu_Video_Modo2X), 0u);  // untouched, still checked
    EXPECT_EQ(Emu_Flags.Mode_2X, -1);
    EXPECT_EQ(Pant[0].Width, 256);
    EXPECT_EQ(Fake.Win_Width, 4020);
    EXPECT_TRUE(Pant[0].Visible);
    Menu_Video_DobleBuff_Click();  // 2X comes back with the double buffer
    EXPECT_EQ(Pant[1].Width, 512);
    EXPECT_EQ(Menu_Mark(Fake.Checked, Menu_Video_DobleBuff), "on");
}

TEST_F(Presentation_Test, TwoXOffGivesTheOneXWindow) {
    Menu_Video_Modo2X_Click();
    EXPECT_EQ(Emu_Flags.Mode_2X, 0);
    EXPECT_EQ(Menu_Mark(Fake.Checked, Menu_Video_Modo2X), "off");
    EXPECT_EQ(Emu_Flags.Double_Buffer, -1);
    EXPECT_EQ(Pant[1].Width, 256);
    EXPECT_EQ(Fake.Screens_Changes, 1);
}

TEST_F(Presentation_Test, UseMasksClearsAndForcesDirtyRectDoesNeither) {
    Set_Pixel(Pant[1], 1, 1, RGB(9, 9, 9));
    Menu_Video_Dirty_Click();
    EXPECT_EQ(Emu_Flags.Dirty_Rect, 0);
    EXPECT_EQ(Menu_Mark(Fake.Checked, Menu_Video_Dirty), "off");
    EXPECT_EQ(Force_Redraw, 0);
    EXPECT_EQ(Pant[1].Pixel(1, 1), RGB(9, 9, 9));
    EXPECT_EQ(Fake.Screens_Changes, 0);
    Menu_Video_Dirty_Click();
    EXPECT_EQ(Emu_Flags.Dirty_Rect, -1);
    EXPECT_EQ(Menu_Mark(Fake.Checked, Menu_Video_Dirty), "on");

    Menu_Video_Mask_Click();
    EXPECT_EQ(Emu_Flags.Use_Masks, 0);
    EXPECT_EQ(Menu_Mark(Fake.Checked, Menu_Video_Mask), "off");
    EXPECT_EQ(Force_Redraw, -1);
    EXPECT_EQ(Pant[1].Pixel(1, 1), RGB(0, 0, 0));
    Menu_Video_Mask_Click();
    EXPECT_EQ(Emu_Flags.Use_Masks, -1);
    EXPECT_EQ(Menu_Mark(Fake.Checked, Menu_Video_Mask), "on");
}

}  // namespace
