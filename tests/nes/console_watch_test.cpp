// The console's watch and event record (nes/watch.h): a watched run is the
// same run, cycle for cycle, as the plain one; a watch that stops the run
// changes nothing but where Run_Frame returns; and the record puts each
// access where the PPU's beam stood.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nes/console.h"

namespace {

std::vector<uint8_t> Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts what it is told; stops on a write to `stop_at` when set.
struct Counting_Watch : nes::Access_Watch {
    int Executes = 0, Reads = 0, Writes = 0, Ppu_Reads = 0, Ppu_Writes = 0, Nmis = 0, Irqs = 0, Halts = 0;
    int Stop_At = -1;
    bool Execute(nes::Console&, uint16_t) override { return ++Executes, false; }
    bool Read(nes::Console&, uint16_t, uint8_t) override { return ++Reads, false; }
    bool Write(nes::Console&, uint16_t address, uint8_t) override {
        ++Writes;
        return address == Stop_At;
    }
    bool Ppu_Read(nes::Console&, uint16_t, uint8_t) override { return ++Ppu_Reads, false; }
    bool Ppu_Write(nes::Console&, uint16_t, uint8_t) override { return ++Ppu_Writes, false; }
    bool Interrupt(nes::Console&, nes::Interrupt_Kind kind, uint16_t) override {
        ++(kind == nes::Interrupt_Kind::Nmi ? Nmis : Irqs);
        return false;
    }
    bool Halt(nes::Console&, uint16_t) override { return ++Halts, false; }
};

std::vector<uint8_t> State_Of(nes::Console& console) {
    std::vector<uint8_t> bytes;
    console.Save_State(bytes);
    return bytes;
}

// Programs that meet DMA (OAM and DMC), a board's IRQ, NMIs and the frame IRQ.
TEST(Console_Watch, A_Watched_Run_Is_The_Plain_Run) {
    const std::string dir = VELNOR_NES_TEST_ROM_DIR;
    for (const std::string name : {std::string(VELNOR_DEMO_ROM), dir + "/debug_target.nes",
                                   dir + "/dma_oam_dmc.nes", dir + "/mmc3_irq.nes", dir + "/sprite_scene.nes"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = Read_File(name);
        nes::Console plain, watched, recorded;
        std::string error;
        for (nes::Console* c : {&plain, &watched, &recorded}) ASSERT_TRUE(c->Load(file, error)) << error;
        Counting_Watch watch;
        watched.Set_Watch(&watch);
        recorded.Record_Events(true);
        for (int frame = 0; frame < 40; ++frame) {
            plain.Run_Frame();
            watched.Run_Frame();
            recorded.Run_Frame();
            ASSERT_FALSE(watched.Stopped_By_Watch());
        }
        const std::vector<uint8_t> state = State_Of(plain);
        EXPECT_EQ(State_Of(watched), state);
        EXPECT_EQ(State_Of(recorded), state);
        EXPECT_GT(watch.Executes, 1000);
        EXPECT_GT(watch.Reads, watch.Executes);  // every instruction reads its opcode at least
        EXPECT_FALSE(recorded.Frame_Events().empty());
        EXPECT_TRUE(plain.Frame_Events().empty());  // nothing kept while the record is off
    }
}

TEST(Console_Watch, Reports_Interrupts_And_Ppu_Data_Accesses) {
    nes::Console console;
    std::string error;
    ASSERT_TRUE(console.Load(Read_File(std::string(VELNOR_NES_TEST_ROM_DIR) + "/debug_target.nes"), error));
    Counting_Watch watch;
    console.Set_Watch(&watch);
    for (int frame = 0; frame < 10; ++frame) console.Run_Frame();
    // An NMI and a frame IRQ each frame once the program enables them (after two waits for vblank).
    EXPECT_GE(watch.Nmis, 7);
    EXPECT_LE(watch.Nmis, 9);
    EXPECT_GE(watch.Irqs, 7);
    // Each pass of the loop writes PPU memory once and reads it once.
    EXPECT_GT(watch.Ppu_Writes, 100);
    EXPECT_NEAR(watch.Ppu_Reads, watch.Ppu_Writes, 1);
    EXPECT_EQ(watch.Halts, 0);
}

// A stop ends Run_Frame after the instruction; running on gives the same
// frames as a run that never stopped.
TEST(Console_Watch, A_Stop_Changes_Only_Where_Run_Frame_Returns) {
    const std::vector<uint8_t> file = Read_File(std::string(VELNOR_NES_TEST_ROM_DIR) + "/debug_target.nes");
    nes::Console plain, stopped;
    std::string error;
    ASSERT_TRUE(plain.Load(file, error));
    ASSERT_TRUE(stopped.Load(file, error));
    Counting_Watch watch;
    watch.Stop_At = 0x0300;  // the main loop's count
    stopped.Set_Watch(&watch);
    int stops = 0;
    for (int frame = 0; frame < 6; ++frame) {
        plain.Run_Frame();
        stopped.Run_Frame();
        while (stopped.Stopped_By_Watch()) {
            ++stops;
            EXPECT_FALSE(stopped.Picture_Unit().Frame_Ready());
            stopped.Run_Frame();
        }
    }
    EXPECT_GT(stops, 100);
    EXPECT_EQ(State_Of(stopped), State_Of(plain));
}

// The program's waits for vblank: `bit $2002 / bpl` is 7 cycles a pass, so
// its reads come 21 dots apart, and the first to find the flag reads it on
// line 241 after dot 1, where the flag goes up.
TEST(Console_Watch, The_Event_Record_Puts_Accesses_Where_The_Beam_Was) {
    nes::Console console;
    std::string error;
    ASSERT_TRUE(console.Load(Read_File(std::string(VELNOR_NES_TEST_ROM_DIR) + "/debug_target.nes"), error));
    // Where each instruction began: `bit $2002` reads on its fourth cycle,
    // which begins with one dot before the access: 3 * 3 + 1 dots on.
    struct Start_Watch : nes::Access_Watch {
        std::vector<std::pair<uint64_t, uint32_t>> Bit_Starts;  // cycle, line * 341 + dot
        bool Execute(nes::Console& c, uint16_t pc) override {
            if (c.Peek(pc) == 0x2C && c.Peek(uint16_t(pc + 1)) == 0x02 && c.Peek(uint16_t(pc + 2)) == 0x20)
                Bit_Starts.push_back({c.Cpu_Cycles(), uint32_t(c.Picture_Unit().Scanline() * 341 + c.Picture_Unit().Dot())});
            return false;
        }
    } starts;
    console.Set_Watch(&starts);
    console.Record_Events(true);
    console.Run_Frame();  // to the first vblank, inside the first wait
    console.Run_Frame();
    console.Run_Frame();
    // The frame before the third vblank's: the second wait, the NMI switched on, the main loop.
    std::vector<nes::Bus_Event> events = console.Frame_Events();
    for (const nes::Bus_Event& e : console.Events_So_Far()) events.push_back(e);
    const nes::Bus_Event* found = nullptr;
    const nes::Bus_Event* before = nullptr;
    for (const nes::Bus_Event& e : events) {
        if (e.Kind != nes::Bus_Event_Kind::Read || e.Address != 0x2002) continue;
        if (e.Value & 0x80) {
            found = &e;
            break;
        }
        before = &e;
    }
    ASSERT_NE(found, nullptr);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(found->Scanline, 241);
    EXPECT_GE(found->Dot, 2);
    EXPECT_LT(found->Dot, 2 + 21);
    EXPECT_EQ(found->Cycle - before->Cycle, 7u);
    const int dots = (found->Scanline - before->Scanline) * 341 + found->Dot - before->Dot;
    EXPECT_EQ(dots, 21);
    int matched = 0;
    for (const nes::Bus_Event& e : events) {
        if (e.Kind != nes::Bus_Event_Kind::Read || e.Address != 0x2002) continue;
        for (const auto& [cycle, start] : starts.Bit_Starts) {
            if (cycle + 4 != e.Cycle) continue;
            EXPECT_EQ(e.Scanline * 341u + e.Dot, (start + 10) % (262 * 341)) << e.Scanline << "," << e.Dot;  // rendering off: no short frame
            ++matched;
        }
    }
    EXPECT_GT(matched, 100);
    console.Set_Watch(nullptr);

    // Then the program's $2000 write (NMI on), and NMIs on line 241 near its start, one per frame.
    for (int frame = 0; frame < 3; ++frame) console.Run_Frame();
    int nmis = 0, irqs = 0, ppu_writes = 0;
    uint32_t last = 0;
    for (const nes::Bus_Event& e : console.Frame_Events()) {
        const uint32_t here = e.Scanline * 341u + e.Dot;
        EXPECT_GE(here, last);  // in the order they happened
        last = here;
        if (e.Kind == nes::Bus_Event_Kind::Nmi) {
            ++nmis;
            EXPECT_EQ(e.Scanline, 241);
            EXPECT_LT(e.Dot, 1 + 3 * 8);  // at most the rest of one instruction after the flag
        }
        irqs += e.Kind == nes::Bus_Event_Kind::Irq;
        ppu_writes += e.Kind == nes::Bus_Event_Kind::Write && e.Address == 0x2007;
    }
    EXPECT_EQ(nmis, 1);
    EXPECT_EQ(irqs, 1);
    EXPECT_GT(ppu_writes, 50);
    console.Record_Events(false);
    console.Run_Frame();
    EXPECT_TRUE(console.Frame_Events().empty());
}

}  // namespace

namespace {

// sprite_scene: OAM by DMA in every NMI, sprite 0 over the background. A
// sprite at Y is drawn on lines Y+1 to Y+8 (8x8) and pixel X at dot X+1, so
// the hit is marked there (the record sees the flag within the CPU cycle
// that sets it: up to 3 dots on). The DMA is marked on the read cycle after
// the $4014 write that asked for it.
TEST(Console_Watch, The_Record_Marks_Sprite_Zero_And_Oam_Dma) {
    nes::Console console;
    std::string error;
    ASSERT_TRUE(console.Load(Read_File(std::string(VELNOR_NES_TEST_ROM_DIR) + "/sprite_scene.nes"), error));
    console.Record_Events(true);
    std::array<uint8_t, 4> sprite0{};
    int hits = 0, dmas = 0;
    for (int frame = 0; frame < 30; ++frame) {
        console.Run_Frame();  // vblank begins: the frame just drawn used this OAM
        const std::vector<nes::Bus_Event>& events = console.Frame_Events();
        for (size_t i = 0; i < events.size(); ++i) {
            const nes::Bus_Event& e = events[i];
            if (e.Kind == nes::Bus_Event_Kind::Sprite_Zero_Hit && frame > 1) {
                ++hits;
                EXPECT_GE(e.Scanline, sprite0[0] + 1);
                EXPECT_LE(e.Scanline, sprite0[0] + 8);
                EXPECT_GE(e.Dot, sprite0[3] + 1);
                EXPECT_LE(e.Dot, sprite0[3] + 8 + 3);
            }
            if (e.Kind == nes::Bus_Event_Kind::Oam_Dma) {
                ++dmas;
                ASSERT_GT(i, 0u);
                const nes::Bus_Event& asked = events[i - 1];
                EXPECT_EQ(asked.Kind, nes::Bus_Event_Kind::Write);
                EXPECT_EQ(asked.Address, 0x4014);
                EXPECT_EQ(e.Address, asked.Value << 8);
                EXPECT_EQ(e.Cycle, asked.Cycle + 1);
            }
        }
        // The OAM the frame that ends at the next vblank is drawn from.
        for (int i = 0; i < 4; ++i) sprite0[i] = console.Peek_Memory(nes::Memory_Space::Oam, uint32_t(i));
        ASSERT_EQ(console.Picture_Unit().Control() & 0x20, 0);  // 8x8 sprites, as the bounds assume
    }
    EXPECT_GT(hits, 10);
    EXPECT_GT(dmas, 10);
}

}  // namespace

namespace {

// A watch may save, load and set registers in the middle of a watched run
// (a script's savestate, memory.setregister): each meets the CPU as it is then.
TEST(Console_Watch, States_And_Registers_Inside_A_Watched_Run_Are_Current) {
    struct Saver : nes::Access_Watch {
        int Count = 0;
        std::vector<uint8_t> State;
        nes::Cpu_Registers At_Save;
        bool Execute(nes::Console& c, uint16_t) override {
            if (++Count == 5000) {
                c.Save_State(State);
                At_Save = c.Registers();
            }
            if (Count == 6000) {
                std::string error;
                EXPECT_TRUE(c.Load_State(State, error)) << error;
                EXPECT_EQ(c.Registers().Pc, At_Save.Pc);
                nes::Cpu_Registers r = c.Registers();
                r.A = 0x3C;
                c.Set_Registers(r);
                EXPECT_EQ(c.Registers().A, 0x3C);
            }
            return false;
        }
    } saver;
    const std::vector<uint8_t> file = Read_File(std::string(VELNOR_NES_TEST_ROM_DIR) + "/debug_target.nes");
    nes::Console console, restored;
    std::string error;
    ASSERT_TRUE(console.Load(file, error));
    ASSERT_TRUE(restored.Load(file, error));
    console.Set_Watch(&saver);
    console.Run_Frame();
    console.Run_Frame();
    ASSERT_GE(saver.Count, 6000);
    ASSERT_TRUE(restored.Load_State(saver.State, error)) << error;
    EXPECT_EQ(restored.Registers().Pc, saver.At_Save.Pc);
    EXPECT_EQ(restored.Registers().S, saver.At_Save.S);
}

}  // namespace

namespace {

// tests/nes/roms/debug_banks.s (UxROM): the PRG-ROM byte behind an address
// follows the bank the program maps at $8000; the fixed bank stays; RAM and
// registers have none. A ROM cheat's patched copy still names its bank.
TEST(Console_Debug, Names_The_Prg_Rom_Byte_Behind_An_Address) {
    nes::Console console;
    std::string error;
    ASSERT_TRUE(console.Load(Read_File(std::string(VELNOR_NES_TEST_ROM_DIR) + "/debug_banks.nes"), error)) << error;
    EXPECT_EQ(console.Prg_Rom_Offset(0xC000), std::optional<uint32_t>(0xC000));  // the last bank, fixed
    EXPECT_EQ(console.Prg_Rom_Offset(0xFFFF), std::optional<uint32_t>(0xFFFF));
    EXPECT_EQ(console.Prg_Rom_Offset(0x8123), std::optional<uint32_t>(0x0123));  // bank 0 at power-up
    EXPECT_FALSE(console.Prg_Rom_Offset(0x0010));                               // RAM
    EXPECT_FALSE(console.Prg_Rom_Offset(0x2002));                               // a register
    EXPECT_FALSE(console.Prg_Rom_Offset(0x6000));                               // nothing there on UxROM

    // The routine at $8000 leaves its bank's number at $10: each bank seen in turn.
    std::vector<uint32_t> seen;
    struct At_Routine : nes::Access_Watch {
        std::vector<uint32_t>* Seen;
        bool Execute(nes::Console& c, uint16_t pc) override {
            if (pc == 0x8000) Seen->push_back(c.Prg_Rom_Offset(0x8123).value_or(~0u));
            return false;
        }
    } watch;
    watch.Seen = &seen;
    console.Set_Watch(&watch);
    console.Set_Cheats({nes::Cheat{0x8001, 7}});  // a patched copy of the window at $8000
    console.Run_Frame();
    console.Set_Watch(nullptr);
    ASSERT_GE(seen.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(seen[i], (i % 3) * 0x4000 + 0x0123) << i;
}

// Run_Breaks counts where the run does not follow on: power, reset, a state
// loaded; a state refused changes nothing.
TEST(Console_Debug, Counts_Where_The_Run_Breaks) {
    nes::Console console;
    std::string error;
    ASSERT_TRUE(console.Load(Read_File(std::string(VELNOR_NES_TEST_ROM_DIR) + "/debug_target.nes"), error)) << error;
    const uint64_t loaded = console.Run_Breaks();
    console.Run_Frame();
    EXPECT_EQ(console.Run_Breaks(), loaded);
    const std::vector<uint8_t> state = State_Of(console);
    console.Reset();
    EXPECT_EQ(console.Run_Breaks(), loaded + 1);
    console.Power_On();
    EXPECT_EQ(console.Run_Breaks(), loaded + 2);
    ASSERT_TRUE(console.Load_State(state, error)) << error;
    EXPECT_EQ(console.Run_Breaks(), loaded + 3);
    EXPECT_FALSE(console.Load_State({1, 2, 3}, error));
    EXPECT_EQ(console.Run_Breaks(), loaded + 3);
}

}  // namespace
