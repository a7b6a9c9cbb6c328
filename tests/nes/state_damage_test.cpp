// Damaged save states reach Console::Load_State unchecked by any file CRC
// (rewind, run-ahead, a hand-made file): every byte of the fields the units
// index with (CPU, RAM and the PPU's registers at the front of a state, the
// APU and the board at its end) is set to $FF in turn. A state the console
// accepts must leave it running with the PPU where a PPU can be; a refused
// one must leave it exactly as it was. Under the sanitizer build this also
// catches a flag byte read as a bool, or a table indexed out of bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nes/console.h"
#include "nes/state.h"

namespace {

// A NOP sled from the reset vector: the CPU runs through ROM and RAM
// (zeros are BRK, whose vector points back), touching nothing else.
// A NES 2.0 header that names no RAM gives a board with no PRG-RAM at all.
std::vector<uint8_t> Nop_Cartridge(uint8_t flags6, uint8_t prg_16k, bool nes2_no_ram) {
    std::vector<uint8_t> file = {'N', 'E', 'S', 0x1A, prg_16k, 1, flags6, uint8_t(nes2_no_ram ? 0x08 : 0), 0, 0, 0, 0,
                                 0, 0, 0, 0};
    const size_t prg = size_t(prg_16k) * 0x4000;
    file.resize(16 + prg + 0x2000, 0xEA);
    for (size_t v = prg - 6; v < prg; v += 2) {
        file[16 + v] = 0x00;
        file[16 + v + 1] = uint8_t(prg > 0x4000 ? 0xC0 : 0x80);
    }
    return file;
}

struct Damage_Case {
    const char* Board;
    uint8_t Flags6;
    uint8_t Prg_16k;
    size_t Tail;  // bytes at the end of the state holding the APU and the board
    bool Nes2_No_Ram = false;
    // Saved at the start of a visible line, which is drawn behind the clock
    // (at the line's end), rather than at the start of vblank.
    bool In_Line = false;
};

class State_Damage : public ::testing::TestWithParam<Damage_Case> {};

TEST_P(State_Damage, OutOfRangeBytesAreRefusedOrHarmless) {
    const Damage_Case c = GetParam();
    nes::Console console;
    std::string error;
    ASSERT_TRUE(console.Load(Nop_Cartridge(c.Flags6, c.Prg_16k, c.Nes2_No_Ram), error)) << error;
    console.Run_Frame();
    console.Run_Frame();
    for (int i = 0; c.In_Line && i < 30000 && console.Picture_Unit().Scanline() != 100; ++i)
        console.Step_Instruction();
    if (c.In_Line) ASSERT_EQ(console.Picture_Unit().Scanline(), 100);
    std::vector<uint8_t> good;
    console.Save_State(good);
    ASSERT_GT(good.size(), 12 + 4096 + c.Tail);

    std::vector<size_t> offsets;
    for (size_t at = 12; at < 12 + 4096; ++at) offsets.push_back(at);
    for (size_t at = good.size() - c.Tail; at < good.size(); ++at) offsets.push_back(at);

    int refused = 0, accepted = 0;
    std::vector<uint8_t> now;
    for (size_t at : offsets) {
        if (good[at] == 0xFF) continue;
        std::vector<uint8_t> damaged = good;
        damaged[at] = 0xFF;
        if (!console.Load_State(damaged, error)) {
            ++refused;
            console.Save_State(now);
            ASSERT_EQ(now, good) << "a refused state changed the console (byte " << at << ")";
            continue;
        }
        ++accepted;
        // A line's worth of NOPs, so a line left behind the clock is drawn.
        for (int i = 0; i < 60; ++i) console.Step_Instruction();
        const nes::Ppu& ppu = console.Picture_Unit();
        ASSERT_GE(ppu.Scanline(), 0) << "byte " << at;
        ASSERT_LE(ppu.Scanline(), 261) << "byte " << at;
        ASSERT_GE(ppu.Dot(), 0) << "byte " << at;
        ASSERT_LE(ppu.Dot(), 341) << "byte " << at;
        ASSERT_TRUE(console.Load_State(good, error)) << error;
    }
    // Both kinds occur: RAM takes any byte, flags and positions take few.
    EXPECT_GT(refused, 30);
    EXPECT_GT(accepted, 2048);
}

INSTANTIATE_TEST_SUITE_P(Boards, State_Damage,
                         ::testing::Values(Damage_Case{"Nrom", 0x00, 2, 4096 + 512},
                                           Damage_Case{"Mmc1", 0x10, 2, 8192 + 4096 + 512},
                                           Damage_Case{"NromWithoutRamInALine", 0x00, 2, 4096 + 512, true, true}),
                         [](const auto& info) { return std::string(info.param.Board); });

// A visible line is drawn behind the clock, at its end: a state that has
// such a line pending on a line outside the picture must be refused, or
// the line's pixels land past the picture's last row.
TEST(State_Damage_Lines, ALineBehindTheClockIsAVisibleOne) {
    nes::Console console;
    std::string error;
    ASSERT_TRUE(console.Load(Nop_Cartridge(0x00, 2, false), error)) << error;
    console.Run_Frame();
    auto run_to_line = [&](int line) {
        for (int i = 0; i < 30000 && console.Picture_Unit().Scanline() != line; ++i) console.Step_Instruction();
        ASSERT_EQ(console.Picture_Unit().Scanline(), line);
    };
    std::vector<uint8_t> on_100, on_101;
    run_to_line(100);
    console.Save_State(on_100);
    run_to_line(101);
    console.Save_State(on_101);
    ASSERT_EQ(on_100.size(), on_101.size());

    // The scanline field: the one place past the header that holds 100 in
    // the first state and 101 in the second.
    auto int_at = [](const std::vector<uint8_t>& state, size_t at) {
        int32_t v;
        std::memcpy(&v, state.data() + at, sizeof v);
        return v;
    };
    std::vector<size_t> found;
    for (size_t at = 12; at + 4 <= on_100.size(); ++at)
        if (int_at(on_100, at) == 100 && int_at(on_101, at) == 101) found.push_back(at);
    ASSERT_EQ(found.size(), 1u);

    struct Case {
        int32_t Line;
        bool Accepted;
    };
    const Case cases[] = {{0, true}, {239, true}, {240, false}, {241, false}, {260, false}, {261, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> moved = on_100;
        std::memcpy(moved.data() + found[0], &c.Line, sizeof c.Line);
        EXPECT_EQ(console.Load_State(moved, error), c.Accepted) << "line " << c.Line;
        if (!c.Accepted) continue;
        for (int i = 0; i < 60; ++i) console.Step_Instruction();  // to the line's end
        EXPECT_EQ(console.Picture_Unit().Scanline(), c.Line + 1);
    }
}

// The stream itself: a flag is 0 or 1, a bounded value stays in its range,
// and a failed read leaves a value the code can still use.
TEST(State_Io_Checks, FlagsAndBoundedValues) {
    struct Case {
        uint8_t Byte;
        bool Ok;
        bool Flag;
    };
    const Case flags[] = {{0, true, false}, {1, true, true}, {2, false, false}, {0xFF, false, false}};
    for (const Case& c : flags) {
        bool flag = true;
        nes::State_Io io(&c.Byte, 1);
        io(flag);
        EXPECT_EQ(io.Ok(), c.Ok) << int(c.Byte);
        EXPECT_EQ(flag, c.Flag) << int(c.Byte);
    }

    struct Bounded_Case {
        int32_t Stored;
        bool Ok;
        int32_t Read;
    };
    const Bounded_Case bounded[] = {{0, true, 0}, {261, true, 261}, {262, false, 0}, {-1, false, 0}, {-5000, false, 0}};
    for (const Bounded_Case& c : bounded) {
        int32_t value = 7;
        nes::State_Io io(reinterpret_cast<const uint8_t*>(&c.Stored), sizeof c.Stored);
        io.Bounded(value, 0, 261);
        EXPECT_EQ(io.Ok(), c.Ok) << c.Stored;
        EXPECT_EQ(value, c.Read) << c.Stored;
    }

    // Saving writes a flag as one byte 0 or 1.
    std::vector<uint8_t> out;
    nes::State_Io save(out);
    bool yes = true, no = false;
    save(yes);
    save(no);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 0}));
}

}  // namespace
