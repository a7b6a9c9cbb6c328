// The bundled demo cartridge as built from roms/: a valid iNES image of the
// shape the emulator mounts, with vectors into the PRG, and pattern data with
// the tile facts that the picture tests and roms/README.md rely on.
#include "cartridge/rom_loader.h"

#include <array>
#include <filesystem>
#include <string>

#include "tests/support/fake_services.h"

namespace {

constexpr int Prg_Size = 16384;
constexpr int Chr_Size = 8192;

class Demo_Rom_Test : public Known_State_Test {
protected:
    // Loads the built cartridge the way the open flow does (data read).
    Flag Load_Demo() {
        const std::filesystem::path path(VELNOR_DEMO_ROM);
        Rom_Info.Directory = path.parent_path().string() + "/";
        Rom_Info.File_Name = path.filename().string();
        return Load_Rom_File(-1);
    }

    // 16-bit little-endian word of the PRG page at a CPU address; the single
    // page sits at 0xC000 (and mirrored at 0x8000).
    static int Prg_Word(int address) {
        const int offset = address & (Prg_Size - 1);
        return Rom_Image[offset] | (Rom_Image[offset + 1] << 8);
    }

    // Pixel values (0..3) of one tile of the CHR page, row by row.
    static std::array<std::array<int, 8>, 8> Tile(int table, int number) {
        std::array<std::array<int, 8>, 8> pixels{};
        const std::size_t base = Prg_Size + table * 4096 + number * 16;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const int plane_0 = (Rom_Image[base + r] >> (7 - c)) & 1;
                const int plane_1 = (Rom_Image[base + r + 8] >> (7 - c)) & 1;
                pixels[r][c] = plane_0 | (plane_1 << 1);
            }
        return pixels;
    }

    // How many pixels of a tile have each value.
    static std::array<int, 4> Histogram(int table, int number) {
        std::array<int, 4> count{};
        for (const auto& row : Tile(table, number))
            for (int v : row) ++count[v];
        return count;
    }

    static bool Mirror_Equal(int number) {
        const auto t = Tile(0, number);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (t[r][c] != t[r][7 - c]) return false;
        return true;
    }
};

TEST_F(Demo_Rom_Test, LoadsAsOnePrgAndOneChrPageOfMapperZero) {
    ASSERT_TRUE(std::filesystem::exists(VELNOR_DEMO_ROM));
    EXPECT_EQ(std::filesystem::file_size(VELNOR_DEMO_ROM), 24592u);

    ASSERT_EQ(Load_Demo(), -1);
    EXPECT_TRUE(Fake.Messages.empty());
    EXPECT_EQ(Rom_Info.Valid, -1);
    EXPECT_EQ(Rom_Header.Prg_Pages, 1);
    EXPECT_EQ(Rom_Header.Chr_Pages, 1);
    EXPECT_EQ(Rom_Header.Flags_6, 0);
    EXPECT_EQ(Rom_Header.Flags_7, 0);
    EXPECT_EQ(Rom_Info.Mapper_Number, 0);
    EXPECT_EQ(Rom_Info.Data_Size, Prg_Size + Chr_Size);
    EXPECT_EQ(Rom_Info.Real_Size, Prg_Size + Chr_Size);
    EXPECT_EQ(Rom_Info.Internal_Name, "---");
    EXPECT_EQ(Rom_Info.Trainer, 0);
    ASSERT_EQ(Rom_Image.size(), static_cast<std::size_t>(Prg_Size + Chr_Size));
}

TEST_F(Demo_Rom_Test, VectorsPointIntoThePrgPage) {
    ASSERT_EQ(Load_Demo(), -1);
    const struct {
        const char* name;
        int address;
    } vectors[] = {{"NMI", 0xFFFA}, {"reset", 0xFFFC}, {"BRK", 0xFFFE}};
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.name);
        const int target = Prg_Word(v.address);
        EXPECT_GE(target, 0xC000);
        EXPECT_LT(target, 0xFFFA);
    }
    // Three different routines: start-up, the vertical-blank handler, and the
    // handler of interrupts that never come.
    EXPECT_NE(Prg_Word(0xFFFA), Prg_Word(0xFFFC));
    EXPECT_NE(Prg_Word(0xFFFE), Prg_Word(0xFFFC));
    // The handler of the unused BRK/IRQ vector is a lone RTI.
    EXPECT_EQ(Rom_Image[Prg_Word(0xFFFE) & (Prg_Size - 1)], 0x40);
}

TEST_F(Demo_Rom_Test, FontGlyphsSitAtTheirCharacterCodesInTextColour) {
    ASSERT_EQ(Load_Demo(), -1);
    const std::string glyphs = "!(),-./0123456789:=?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (char ch : glyphs) {
        SCOPED_TRACE(std::string(1, ch));
        const auto count = Histogram(0, static_cast<unsigned char>(ch));
        EXPECT_GT(count[2], 0) << "glyph has ink";
        EXPECT_EQ(count[1], 0);
        EXPECT_EQ(count[3], 0);
        // Row 7 and column 7 stay blank, so neighbouring glyphs never touch.
        const auto t = Tile(0, static_cast<unsigned char>(ch));
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(t[7][i], 0);
            EXPECT_EQ(t[i][7], 0);
        }
    }
    EXPECT_EQ(Histogram(0, ' ')[0], 64);
    // Look-alike glyphs differ.
    EXPECT_NE(Tile(0, '0'), Tile(0, 'O'));
    EXPECT_NE(Tile(0, '1'), Tile(0, 'I'));
    EXPECT_NE(Tile(0, '5'), Tile(0, 'S'));
    EXPECT_NE(Tile(0, '8'), Tile(0, 'B'));
}

TEST_F(Demo_Rom_Test, TitleFontIsBlackInkOnAGreenBand) {
    ASSERT_EQ(Load_Demo(), -1);
    EXPECT_EQ(Histogram(0, ' ' + 0x80)[2], 64);
    for (char ch : std::string("VELNOR32DEMOSC")) {
        SCOPED_TRACE(std::string(1, ch));
        const int title = static_cast<unsigned char>(ch) + 0x80;
        const auto count = Histogram(0, title);
        EXPECT_EQ(count[0], 0);
        EXPECT_EQ(count[1], 0);
        // Same shape as the text glyph: ink where the text glyph has ink.
        const auto text_tile = Tile(0, static_cast<unsigned char>(ch));
        const auto title_tile = Tile(0, title);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) EXPECT_EQ(title_tile[r][c] == 3, text_tile[r][c] == 2);
    }
}

TEST_F(Demo_Rom_Test, PlayerTilesShowTheirMirrorAndDifferFromEachOther) {
    ASSERT_EQ(Load_Demo(), -1);
    for (int number = 1; number <= 4; ++number) {
        SCOPED_TRACE(number);
        const auto count = Histogram(0, number);
        EXPECT_GE(count[1] + count[2] + count[3], 16) << "big enough to see";
        EXPECT_FALSE(Mirror_Equal(number)) << "left-right mirror must show";
        for (int other = number + 1; other <= 4; ++other) EXPECT_NE(Tile(0, number), Tile(0, other));
    }
}

TEST_F(Demo_Rom_Test, PatternTableOneIsEmpty) {
    ASSERT_EQ(Load_Demo(), -1);
    for (int i = Prg_Size + 4096; i < Prg_Size + Chr_Size; ++i) ASSERT_EQ(Rom_Image[i], 0) << i;
}

}  // namespace
