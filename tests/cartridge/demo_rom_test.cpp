// The bundled demo cartridge as built from roms/: a valid iNES image of the
// shape the emulator mounts, with vectors into the PRG, pattern data with the
// tile facts that the picture tests and roms/README.md rely on, and what the
// running program leaves in PPU and sprite memory frame by frame.
#include "cartridge/rom_loader.h"

#include <array>
#include <filesystem>
#include <string>

#include "cartridge/mapper.h"
#include "machine/cpu6502.h"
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

    // Loads, mounts and resets the cartridge, ready to run.
    void Mount_Demo() {
        Fill_Opcode_Table();
        ASSERT_EQ(Load_Demo(), -1);
        Rcheck_Mapper();
        ASSERT_EQ(Emu_Flags.Rom_Loaded, -1);
        ASSERT_TRUE(Fake.Messages.empty());
    }

    // Whole frames timed as the frame loop times them: slices of 8 x 86
    // cycles, the overrun carried over, vertical blank set (and the NMI
    // raised when enabled) after the slice ending at scanline 232, cleared
    // after the one ending at 8. Nothing is drawn. The buttons are held for
    // every frame of the call.
    void Run_Frames(int frames, uint8_t buttons = 0) {
        Joypad_State = buttons;
        for (int f = 0; f < frames; ++f) {
            for (int slice = 1; slice <= 32; ++slice) {
                Leftover = Run_Cpu(static_cast<int16_t>(688 + Leftover));
                const int scanline = (slice * 8) & 255;
                if (scanline == 232) {
                    Ppu_Status = (Ppu_Status & 0xC0) | 0x80;
                    if (Ppu_Ctrl & 0x80) Raise_Nmi();
                }
                if (scanline == 8) Ppu_Status &= 0x7F;
            }
        }
        Joypad_State = 0;
    }

    // A press of one frame, then one frame released.
    void Press(uint8_t buttons) {
        Run_Frames(1, buttons);
        Run_Frames(1);
    }

    // Tile numbers of a run of name table cells.
    static std::string Cells(int table, int row, int column, int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += static_cast<char>(Ppu_Memory[table + row * 32 + column + i]);
        return text;
    }

    // The four hex digits of the frame counter, read back from a name table.
    static int Counter(int table) { return std::stoi(Cells(table, 27, 9, 4), nullptr, 16); }

    // The player sprite as the program keeps it (page 2, copied by DMA).
    static int Player(int cell) { return Cpu_Memory[0x200 + cell]; }

    int16_t Leftover = 0;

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
    EXPECT_EQ(Rom_Header.Flags_6, 0x01);  // vertical mirroring: the two screens are apart on a console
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

TEST_F(Demo_Rom_Test, MountsAsMapperZeroAndResetsIntoThePrg) {
    Mount_Demo();
    EXPECT_EQ(Rom_Info.Mapper_Number, 0);
    for (int i = 0; i < Prg_Size; i += 97) {
        ASSERT_EQ(Cpu_Memory[0x8000 + i], Rom_Image[i]);
        ASSERT_EQ(Cpu_Memory[0xC000 + i], Rom_Image[i]);
    }
    const int reset = Cpu_Memory[0xFFFC] | (Cpu_Memory[0xFFFD] << 8);
    const int nmi = Cpu_Memory[0xFFFA] | (Cpu_Memory[0xFFFB] << 8);
    EXPECT_EQ(Reg_PC, reset);
    EXPECT_GE(reset, 0x8000);
    EXPECT_LE(reset, 0xFFFF);
    EXPECT_GE(nmi, 0x8000);
    EXPECT_LE(nmi, 0xFFFF);
    EXPECT_EQ(Ppu_Memory[0x0000 + 'A' * 16 + 8], Rom_Image[Prg_Size + 'A' * 16 + 8]);
}

TEST_F(Demo_Rom_Test, StartUpWritesBothScreensAndSwitchesOnAtVerticalBlank) {
    Mount_Demo();
    Run_Frames(1);
    EXPECT_EQ(Ppu_Ctrl & 0x80, 0) << "no NMI before the screens are written";
    Run_Frames(9);
    EXPECT_EQ(Ppu_Ctrl, 0x80);
    EXPECT_EQ(Ppu_Mask, 0x18);

    std::string title;
    for (char ch : std::string("  VELNOR 32 DEMO  ")) title += static_cast<char>(ch + 0x80);
    EXPECT_EQ(Cells(0x2000, 2, 7, 18), title);
    EXPECT_EQ(Cells(0x2000, 5, 5, 22), "PC KEY = JOYPAD BUTTON");
    EXPECT_EQ(Cells(0x2000, 8, 3, 16), "ARROWS      MOVE");
    EXPECT_EQ(Cells(0x2000, 10, 3, 26), "Z = A       MIRROR   OFF  ");
    EXPECT_EQ(Cells(0x2000, 12, 3, 26), "X = B       TILE     ARROW");
    EXPECT_EQ(Cells(0x2000, 14, 3, 26), "A = SELECT  SPRITES  ON   ");
    EXPECT_EQ(Cells(0x2000, 16, 3, 20), "S = START   SCREEN 2");
    EXPECT_EQ(Cells(0x2000, 27, 3, 6), "FRAME ");
    EXPECT_EQ(Cells(0x2000, 20, 1, 30), std::string(30, ' '));

    std::string screen_2;
    for (char ch : std::string("  SCREEN 2  ")) screen_2 += static_cast<char>(ch + 0x80);
    EXPECT_EQ(Cells(0x2400, 2, 10, 12), screen_2);
    EXPECT_EQ(Cells(0x2400, 22, 3, 20), "S = START   SCREEN 1");
    EXPECT_EQ(Cells(0x2400, 27, 3, 6), "FRAME ");

    // The frame round both screens: corners, edges.
    for (int table : {0x2000, 0x2400}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Ppu_Memory[table], 0x08);
        EXPECT_EQ(Ppu_Memory[table + 31], 0x0A);
        EXPECT_EQ(Ppu_Memory[table + 29 * 32], 0x0C);
        EXPECT_EQ(Ppu_Memory[table + 29 * 32 + 31], 0x0D);
        for (int i = 1; i < 31; ++i) {
            EXPECT_EQ(Ppu_Memory[table + i], 0x09);
            EXPECT_EQ(Ppu_Memory[table + 29 * 32 + i], 0x09);
        }
        for (int r = 1; r < 29; ++r) {
            EXPECT_EQ(Ppu_Memory[table + r * 32], 0x0B);
            EXPECT_EQ(Ppu_Memory[table + r * 32 + 31], 0x0B);
        }
    }
    EXPECT_TRUE(Fake.Messages.empty());
}

TEST_F(Demo_Rom_Test, SpriteZeroIsThePlayerAndTheOthersAreHidden) {
    Mount_Demo();
    Run_Frames(10);
    EXPECT_EQ(Sprite_Memory[0], 184);
    EXPECT_EQ(Sprite_Memory[1], 0x01);
    EXPECT_EQ(Sprite_Memory[2], 0);
    EXPECT_EQ(Sprite_Memory[3], 124);
    for (int i = 1; i < 64; ++i) ASSERT_EQ(Sprite_Memory[4 * i], 240) << "sprite " << i;
}

TEST_F(Demo_Rom_Test, FrameCounterAddsOnePerFrameOnBothScreens) {
    Mount_Demo();
    Run_Frames(10);
    int previous = Counter(0x2000);
    EXPECT_EQ(Counter(0x2400), previous);
    // Far enough to carry from the low byte into the high byte.
    for (int f = 0; f < 300; ++f) {
        Run_Frames(1);
        const int now = Counter(0x2000);
        ASSERT_EQ(now, previous + 1) << "frame " << f;
        ASSERT_EQ(Counter(0x2400), now);
        previous = now;
    }
    EXPECT_GT(previous, 0xFF);
}

TEST_F(Demo_Rom_Test, ArrowsMoveOnePixelPerFrameAndStopAtTheFrame) {
    Mount_Demo();
    Run_Frames(10);
    const struct {
        const char* name;
        uint8_t button;
        int cell;
        int step;
        int limit;
    } cases[] = {
        {"Right", 0x80, 3, +1, 240},
        {"Left", 0x40, 3, -1, 8},
        {"Down", 0x20, 0, +1, 224},
        {"Up", 0x10, 0, -1, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int start = Player(c.cell);
        Run_Frames(10, c.button);
        EXPECT_EQ(Player(c.cell), start + 10 * c.step);
        Run_Frames(300, c.button);
        EXPECT_EQ(Player(c.cell), c.limit);
    }
    EXPECT_EQ(Player(0), 8);
    EXPECT_EQ(Player(3), 8);
    Run_Frames(1);
    EXPECT_EQ(Sprite_Memory[0], 8) << "sprite 0 keeps a nonzero Y";
}

TEST_F(Demo_Rom_Test, ButtonsActOncePerPress) {
    Mount_Demo();
    Run_Frames(10);

    Run_Frames(20, 0x01);  // A held: one mirror
    Run_Frames(1);
    EXPECT_EQ(Player(2), 0x40);
    EXPECT_EQ(Cells(0x2000, 10, 24, 5), "ON   ");
    Press(0x01);
    EXPECT_EQ(Player(2), 0x00);
    EXPECT_EQ(Cells(0x2000, 10, 24, 5), "OFF  ");

    const char* names[] = {"SHIP ", "MAN  ", "FISH ", "ARROW"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Press(0x02);  // B
        EXPECT_EQ(Player(1), (i + 1) % 4 + 1);
        EXPECT_EQ(Cells(0x2000, 12, 24, 5), names[i]);
    }
    Run_Frames(20, 0x02);
    EXPECT_EQ(Player(1), 0x02);

    Press(0x04);  // Select
    EXPECT_EQ(Ppu_Mask, 0x08);
    EXPECT_EQ(Cells(0x2000, 14, 24, 5), "OFF  ");
    Press(0x04);
    EXPECT_EQ(Ppu_Mask, 0x18);
    EXPECT_EQ(Cells(0x2000, 14, 24, 5), "ON   ");

    Run_Frames(20, 0x08);  // Start
    EXPECT_EQ(Ppu_Ctrl, 0x81);
    Run_Frames(1);
    EXPECT_EQ(Ppu_Ctrl, 0x81);
    Press(0x08);
    EXPECT_EQ(Ppu_Ctrl, 0x80);
    EXPECT_TRUE(Fake.Messages.empty());
}

}  // namespace
