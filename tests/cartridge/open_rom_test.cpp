// The open-ROM flow and the screen clearing before a restart: which message
// boxes appear for each failure, and what is decoded, mounted and cleared.
#include "cartridge/open_rom.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "tests/support/fake_services.h"
#include "video/screens.h"

namespace {

class Open_Rom_Test : public Known_State_Test {
protected:
    std::filesystem::path Folder;

    void SetUp() override {
        Known_State_Test::SetUp();
        Set_Emu_Flags_Defaults();
        Folder = std::filesystem::temp_directory_path() / ("velnor_open_rom_" + std::to_string(getpid()));
        std::filesystem::create_directories(Folder);
        Rom_Info.Directory = Folder.string() + "/";
    }
    void TearDown() override {
        std::filesystem::remove_all(Folder);
        Known_State_Test::TearDown();
    }
    // One PRG and one CHR page; CHR tile 1 is solid value 1; reset vector 0xC000.
    void Write_Rom(const std::string& name, const char magic[4], int flags_6) {
        std::vector<char> bytes(16 + 16384 + 8192, 0);
        bytes[0] = magic[0];
        bytes[1] = magic[1];
        bytes[2] = magic[2];
        bytes[3] = magic[3];
        bytes[4] = 1;
        bytes[5] = 1;
        bytes[6] = char(flags_6);
        bytes[16 + 0x3FFC] = 0x00;
        bytes[16 + 0x3FFD] = char(0xC0);
        for (int r = 0; r < 8; ++r) bytes[16 + 16384 + 16 + r] = char(0xFF);
        std::ofstream(Folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        Rom_Info.File_Name = name;
    }
    std::string Open_Message(const std::string& name) {
        return "There's some fault trying to open this ROM (" + name + "), please check the path and the file itself.";
    }
};

TEST_F(Open_Rom_Test, ValidCartridgeIsMountedDecodedAndRedrawn) {
    Write_Rom("GAME.NES", "NES\x1A", 0x00);
    Open_Rom();
    EXPECT_TRUE(Fake.Messages.empty());
    EXPECT_EQ(Emu_Flags.Rom_Loaded, -1);
    EXPECT_EQ(Reg_PC, 0xC000);
    EXPECT_EQ(Fake.Yields, 1);  // the pattern decoding's one yield
    EXPECT_EQ(Pat[0].Pixel(8, 0), Tile_Colour_1);
    EXPECT_EQ(Pat[0].Pixel(0, 0), Tile_Colour_0);
    EXPECT_EQ(Force_Redraw, -1);
}

TEST_F(Open_Rom_Test, WrongMagicShowsOnlyTheOpenMessage) {
    Write_Rom("BAD.NES", "NEZ\x1A", 0x00);
    Open_Rom();
    ASSERT_EQ(Fake.Messages.size(), 1u);
    EXPECT_EQ(Fake.Messages[0].Text, Open_Message("BAD.NES"));
    EXPECT_EQ(Fake.Messages[0].Title, "Sorry");
    EXPECT_EQ(Fake.Messages[0].Icon, Icon_Error);
    EXPECT_EQ(Fake.Yields, 0);  // nothing decoded
    EXPECT_EQ(Pat[0].Pixel(8, 0), Pattern_Box_Colour);
    EXPECT_EQ(Emu_Flags.Rom_Loaded, 0);
    EXPECT_EQ(Force_Redraw, 0);
}

TEST_F(Open_Rom_Test, MissingFileShowsTheLoaderMessageThenTheOpenMessage) {
    Rom_Info.File_Name = "NOWHERE.NES";
    Open_Rom();
    ASSERT_EQ(Fake.Messages.size(), 2u);
    EXPECT_EQ(Fake.Messages[0].Text, "There is some fault trying to open the ROM");
    EXPECT_EQ(Fake.Messages[0].Title, "Sorry");
    EXPECT_EQ(Fake.Messages[0].Icon, Icon_Error);
    EXPECT_EQ(Fake.Messages[1].Text, Open_Message("NOWHERE.NES"));
    EXPECT_EQ(Fake.Messages[1].Title, "Sorry");
    EXPECT_EQ(Fake.Messages[1].Icon, Icon_Error);
    EXPECT_EQ(Fake.Yields, 0);
}

TEST_F(Open_Rom_Test, RefusedMapperStillDecodesThePatternTablesAsTheyStand) {
    for (int r = 0; r < 8; ++r) Ppu_Memory[0x1000 + 16 * 2 + r + 8] = 0xFF;  // table 1, tile 2: value 2
    Write_Rom("MMC1.NES", "NES\x1A", 0x10);                                  // mapper 1
    Open_Rom();
    ASSERT_EQ(Fake.Messages.size(), 1u);
    EXPECT_EQ(Fake.Messages[0].Title, "This game will not run yet ;(");
    EXPECT_EQ(Emu_Flags.Rom_Loaded, 0);
    EXPECT_EQ(Fake.Yields, 1);
    EXPECT_EQ(Pat[1].Pixel(16, 0), Tile_Colour_2);
    EXPECT_EQ(Pat[0].Pixel(8, 0), Tile_Colour_0);  // the refused file's CHR was not placed
    EXPECT_EQ(Force_Redraw, -1);
}

TEST_F(Open_Rom_Test, ClearScreensKeepsOrClearsThePatternBoxes) {
    for (Flag clear_patterns : {Flag(0), Flag(-1)}) {
        Set_Pixel(Pant[0], 1, 1, RGB(5, 5, 5));
        Set_Pixel(Pant[1], 1, 1, RGB(5, 5, 5));
        Set_Pixel(Sprite, 1, 1, RGB(5, 5, 5));
        for (Surface& box : Pat) Set_Pixel(box, 1, 1, RGB(5, 5, 5));
        Force_Redraw = 0;
        Sprite_Memory[7] = 3;
        Clear_Screens(clear_patterns);
        EXPECT_EQ(Pant[0].Pixel(1, 1), RGB(0, 0, 0));
        EXPECT_EQ(Pant[1].Pixel(1, 1), RGB(0, 0, 0));
        EXPECT_EQ(Sprite.Pixel(1, 1), RGB(0, 0, 0));
        for (const Surface& box : Pat)
            EXPECT_EQ(box.Pixel(1, 1), clear_patterns ? Pattern_Box_Colour : RGB(5, 5, 5));
        for (Cell c : Sprite_Memory) ASSERT_EQ(c, 240);
        EXPECT_EQ(Force_Redraw, -1);
    }
}

}  // namespace
