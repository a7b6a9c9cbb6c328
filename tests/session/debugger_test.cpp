// The debugger over a play session, on tests/nes/roms/debug_target.s: a
// main loop calling Outer, which calls Inner (PPU $2100 written and $2101
// read through $2007), an NMI and the frame IRQ every frame, and a BRK or a
// halt when $07F0 asks. Its addresses come from its table at $FFE0.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "nes/console.h"
#include "session/debugger.h"
#include "session/play_session.h"
#include "tests/support/temp_folder.h"

namespace {

using nes::Memory_Space;
using session::Break_Kind;
using session::Call_Frame;
using session::Stop_Reason;

class Debugger_Test : public ::testing::Test {
protected:
    session::Play_Session play;
    uint16_t Main = 0, Outer = 0, Inner = 0, After_Inner = 0, After_Outer = 0, Nmi = 0, Irq = 0, Kil = 0;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(play.Open(std::string(VELNOR_NES_TEST_ROM_DIR) + "/debug_target.nes", error)) << error;
        const nes::Console& c = play.Console();
        uint16_t* fields[] = {&Main, &Outer, &Inner, &After_Inner, &After_Outer, &Nmi, &Irq, &Kil};
        for (int i = 0; i < 8; ++i)
            *fields[i] = uint16_t(c.Peek(uint16_t(0xFFE0 + 2 * i)) | c.Peek(uint16_t(0xFFE1 + 2 * i)) << 8);
        ASSERT_EQ(Outer - Main, 20);  // the layout the steps below count on
    }
    uint16_t Pc() const { return play.Console().Registers().Pc; }
};

// Each kind of breakpoint stops where it should: execute before the
// instruction, the accesses once their instruction has finished.
TEST_F(Debugger_Test, Each_Breakpoint_Kind_Stops_At_Its_Access) {
    // The kind, its address (0: Inner), and where the PC stands at the stop
    // (from Inner; -1: Main+3; -2: no stop).
    for (const auto& [kind, where, stops_at] : std::vector<std::tuple<Break_Kind, int, int>>{
             {Break_Kind::Cpu_Execute, 0, 0},     // Inner itself
             {Break_Kind::Cpu_Write, 0x300, -1},  // inc Counter: after it, at Main+3
             {Break_Kind::Ppu_Write, 0x2100, 16}, // after sta $2007 (Inner+13): Inner+16
             {Break_Kind::Ppu_Read, 0x2101, 19},  // after ldy $2007: Inner+19
             {Break_Kind::Cpu_Read, 0x2006, -2},  // sta $2006 never reads it: no stop
         }) {
        SCOPED_TRACE(session::Break_Kind_Word(kind));
        session::Debugger debugger(play);
        std::string error;
        const uint16_t address = kind == Break_Kind::Cpu_Execute ? Inner : uint16_t(where);
        const int id = debugger.Breakpoints().Add(kind, address, address, "", error);
        ASSERT_NE(id, 0) << error;
        const bool stopped = debugger.Run(6);
        if (stops_at == -2) {
            EXPECT_FALSE(stopped);
            continue;
        }
        ASSERT_TRUE(stopped);
        EXPECT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Breakpoint);
        EXPECT_EQ(debugger.Last_Stop().Breakpoint_Id, id);
        EXPECT_EQ(debugger.Last_Stop().Kind, kind);
        EXPECT_EQ(debugger.Last_Stop().Address, address);
        EXPECT_EQ(Pc(), stops_at == -1 ? Main + 3 : Inner + stops_at);
        EXPECT_EQ(debugger.Breakpoints().Find(id)->Hits, 1u);
        // Continuing leaves the instruction and stops at the next hit.
        debugger.Continue();
        ASSERT_TRUE(debugger.Run(6));
        EXPECT_EQ(debugger.Breakpoints().Find(id)->Hits, 2u);
    }
}

TEST_F(Debugger_Test, A_Write_Breakpoint_Sees_The_Byte_Written) {
    session::Debugger debugger(play);
    std::string error;
    // inc writes the old value back first, then the new one.
    ASSERT_NE(debugger.Breakpoints().Add(Break_Kind::Cpu_Write, 0x300, 0x300, "value == 4", error), 0) << error;
    ASSERT_TRUE(debugger.Run(5));
    EXPECT_EQ(debugger.Last_Stop().Value, 4);
    EXPECT_EQ(debugger.Peek(Memory_Space::Cpu, 0x300), 4);
}

TEST_F(Debugger_Test, Conditions_Decide_And_Only_Stops_Count_Hits) {
    session::Debugger debugger(play);
    std::string error;
    const int counter = debugger.Breakpoints().Add(Break_Kind::Cpu_Execute, Main, Main, "[$0300] == 5 && X == 2",
                                                   error);
    const int never = debugger.Breakpoints().Add(Break_Kind::Cpu_Execute, Inner, Inner, "A == $77", error);
    ASSERT_NE(counter, 0);
    ASSERT_NE(never, 0);
    ASSERT_TRUE(debugger.Run(5));
    EXPECT_EQ(debugger.Last_Stop().Breakpoint_Id, counter);
    EXPECT_EQ(debugger.Peek(Memory_Space::Cpu, 0x300), 5);
    EXPECT_EQ(debugger.Registers().X, 2);  // Outer leaves it so
    EXPECT_EQ(debugger.Breakpoints().Find(never)->Hits, 0u);

    // A range with a condition on the beam.
    debugger.Breakpoints().Clear();
    debugger.Continue();
    ASSERT_NE(debugger.Breakpoints().Add(Break_Kind::Cpu_Execute, Inner, uint16_t(Inner + 20),
                                         "scanline >= 100 && scanline < 102", error),
              0);
    ASSERT_TRUE(debugger.Run(6));
    const int line = play.Console().Picture_Unit().Scanline();
    EXPECT_TRUE(line >= 100 && line < 102) << line;
    EXPECT_GE(Pc(), Inner);
    EXPECT_LE(Pc(), Inner + 20);
}

TEST_F(Debugger_Test, Disabled_Breakpoints_Do_Not_Stop) {
    session::Debugger debugger(play);
    std::string error;
    const int id = debugger.Breakpoints().Add(Break_Kind::Cpu_Execute, Inner, Inner, "", error);
    debugger.Breakpoints().Set_Enabled(id, false);
    EXPECT_FALSE(debugger.Run(2));
    debugger.Breakpoints().Set_Enabled(id, true);
    EXPECT_TRUE(debugger.Run(2));
}

TEST_F(Debugger_Test, Steps_Into_Over_And_Out_Follow_The_Call_Stack) {
    session::Debugger debugger(play);
    debugger.Run_To(uint16_t(Main + 3));  // jsr Outer
    ASSERT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Step);
    ASSERT_EQ(Pc(), Main + 3);
    EXPECT_TRUE(debugger.Call_Stack().empty());

    debugger.Step_Over();
    EXPECT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Step);
    EXPECT_EQ(Pc(), After_Outer);
    EXPECT_TRUE(debugger.Call_Stack().empty());

    debugger.Run_To(uint16_t(Main + 3));
    debugger.Step_Into();
    EXPECT_EQ(Pc(), Outer);
    ASSERT_EQ(debugger.Call_Stack().size(), 1u);
    const Call_Frame frame = debugger.Call_Stack()[0];
    EXPECT_EQ(frame.Kind, Call_Frame::Entry::Jsr);
    EXPECT_EQ(frame.From, Main + 3);
    EXPECT_EQ(frame.Target, Outer);
    EXPECT_EQ(frame.Return, After_Outer);
    debugger.Step_Into();  // ldx #3
    debugger.Step_Into();  // jsr Inner
    EXPECT_EQ(Pc(), Inner);
    EXPECT_EQ(debugger.Call_Stack().size(), 2u);
    debugger.Step_Into();  // the first instruction in Inner: the stack stays
    debugger.Step_Out();
    EXPECT_EQ(Pc(), After_Inner);
    EXPECT_EQ(debugger.Call_Stack().size(), 1u);
    debugger.Step_Out();
    EXPECT_EQ(Pc(), After_Outer);
    EXPECT_TRUE(debugger.Call_Stack().empty());
}

TEST_F(Debugger_Test, Steps_A_Scanline_And_A_Frame) {
    session::Debugger debugger(play);
    debugger.Run_To(Inner);
    const nes::Ppu& ppu = play.Console().Picture_Unit();
    const int lines = ppu.Pre_Render_Line() + 1;
    for (int i = 0; i < 3; ++i) {
        const int line = ppu.Scanline();
        debugger.Step_Scanline();
        EXPECT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Step);
        EXPECT_EQ(ppu.Scanline(), (line + 1) % lines);
        EXPECT_LT(ppu.Dot(), 3 * 7 + 1);  // within the first instruction on the line
    }
    const uint64_t frame = ppu.Frame_Count();
    debugger.Step_Frame();
    EXPECT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Step);
    EXPECT_EQ(ppu.Scanline(), ppu.Vblank_Line());
    EXPECT_TRUE(ppu.Frame_Count() == frame || ppu.Frame_Count() == frame + 1);
    const uint64_t next = ppu.Frame_Count();
    debugger.Step_Frame();
    EXPECT_EQ(ppu.Scanline(), ppu.Vblank_Line());
    EXPECT_EQ(ppu.Frame_Count(), next + 1);  // from vblank to vblank: one whole frame
}

TEST_F(Debugger_Test, Breaks_On_Nmi_Irq_Brk_And_Halt) {
    {
        session::Debugger debugger(play);
        debugger.Break_On_Nmi = true;
        ASSERT_TRUE(debugger.Run(6));
        EXPECT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Nmi);
        EXPECT_EQ(Pc(), Nmi);
        ASSERT_FALSE(debugger.Call_Stack().empty());
        EXPECT_EQ(debugger.Call_Stack().back().Kind, Call_Frame::Entry::Nmi);
        EXPECT_EQ(debugger.Call_Stack().back().Return, debugger.Last_Stop().Address);
        EXPECT_EQ(play.Console().Picture_Unit().Scanline(), 241);
    }
    {
        session::Debugger debugger(play);
        debugger.Break_On_Irq = true;
        ASSERT_TRUE(debugger.Run(6));
        EXPECT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Irq);
        EXPECT_EQ(Pc(), Irq);
        EXPECT_EQ(debugger.Call_Stack().back().Kind, Call_Frame::Entry::Irq);
    }
    {
        session::Debugger debugger(play);
        debugger.Break_On_Brk = true;
        debugger.Run_To(Main);  // the IRQ handler clears the request: ask outside it
        ASSERT_TRUE(debugger.Poke(Memory_Space::Cpu, 0x07F0, 1));
        debugger.Continue();
        ASSERT_TRUE(debugger.Run(6));
        EXPECT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Brk);
        EXPECT_EQ(Pc(), After_Outer + 7);
        debugger.Step_Into();
        EXPECT_EQ(Pc(), Irq);
        ASSERT_FALSE(debugger.Call_Stack().empty());
        EXPECT_EQ(debugger.Call_Stack().back().Kind, Call_Frame::Entry::Brk);
        EXPECT_EQ(debugger.Call_Stack().back().Return, After_Outer + 9);
        debugger.Step_Out();
        EXPECT_EQ(Pc(), After_Outer + 9);
    }
    {
        session::Debugger debugger(play);
        debugger.Run_To(Main);
        ASSERT_TRUE(debugger.Poke(Memory_Space::Cpu, 0x07F0, 2));
        debugger.Continue();
        ASSERT_TRUE(debugger.Run(6));
        EXPECT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Halt);
        EXPECT_EQ(debugger.Last_Stop().Address, Kil);
        EXPECT_TRUE(play.Console().Halted());
    }
}

TEST_F(Debugger_Test, Pause_Stops_Between_Frames_And_Continue_Runs_On) {
    session::Debugger debugger(play);
    debugger.Pause();
    EXPECT_TRUE(debugger.Paused());
    const uint8_t counter = debugger.Peek(Memory_Space::Cpu, 0x300);
    debugger.Run_Frame({});
    EXPECT_EQ(debugger.Peek(Memory_Space::Cpu, 0x300), counter);  // paused: nothing ran
    debugger.Continue();
    EXPECT_FALSE(debugger.Run(4));
    EXPECT_NE(debugger.Peek(Memory_Space::Cpu, 0x300), counter);
}

TEST_F(Debugger_Test, Registers_Are_Set_Only_While_Paused) {
    session::Debugger debugger(play);
    nes::Cpu_Registers r = debugger.Registers();
    r.A = 0x5A;
    r.P = 0xFF;  // bit 4 never stays in P
    EXPECT_FALSE(debugger.Set_Registers(r));
    debugger.Pause();
    ASSERT_TRUE(debugger.Set_Registers(r));
    EXPECT_EQ(debugger.Registers().A, 0x5A);
    EXPECT_EQ(debugger.Registers().P, 0xEF);
}

// A debugger's reads disturb nothing: $2002 keeps its vblank flag, $2007
// its buffer and address.
TEST_F(Debugger_Test, Reading_Every_Memory_Has_No_Side_Effects) {
    session::Debugger debugger(play);
    debugger.Run(4);        // past the program's own waits for vblank, which read $2002
    debugger.Step_Frame();  // at the start of vblank: the flag is up
    const nes::Ppu& ppu = play.Console().Picture_Unit();
    ASSERT_TRUE(ppu.Status() & 0x80);
    const uint16_t vram = ppu.Vram_Address();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(debugger.Peek(Memory_Space::Cpu, 0x2002) & 0x80);
        debugger.Peek(Memory_Space::Cpu, 0x2007);
        debugger.Peek(Memory_Space::Cpu, 0x4015);
    }
    EXPECT_TRUE(ppu.Status() & 0x80);
    EXPECT_EQ(ppu.Vram_Address(), vram);

    const nes::Console& c = play.Console();
    // Inner copies the loop's count there (the count may be one ahead: the loop's inc comes first).
    const int copied = debugger.Peek(Memory_Space::Ppu, 0x2100), count = debugger.Peek(Memory_Space::Cpu, 0x300);
    EXPECT_TRUE(copied == count || copied == uint8_t(count - 1)) << copied << " " << count;
    EXPECT_EQ(debugger.Peek(Memory_Space::Prg_Rom, 0x7FFA), uint8_t(Nmi));  // the NMI vector's low byte
    EXPECT_EQ(c.Memory_Size(Memory_Space::Prg_Rom), 0x8000u);
    EXPECT_EQ(c.Memory_Size(Memory_Space::Chr), 0x2000u);
    EXPECT_EQ(c.Memory_Size(Memory_Space::Oam), 256u);
    EXPECT_EQ(c.Memory_Size(Memory_Space::Palette), 32u);
    EXPECT_EQ(c.Memory_Size(Memory_Space::Battery_Ram), 0u);  // no battery on this cartridge
    EXPECT_FALSE(debugger.Poke(Memory_Space::Battery_Ram, 0, 1));
    EXPECT_EQ(debugger.Peek(Memory_Space::Battery_Ram, 0), 0);
}

TEST_F(Debugger_Test, Edits_Reach_Each_Memory) {
    session::Debugger debugger(play);
    debugger.Pause();
    struct Edit {
        Memory_Space Space;
        uint32_t Address;
        Memory_Space Seen_In;  // where else the byte shows
        uint32_t Seen_At;
    };
    for (const Edit& e : std::vector<Edit>{
             {Memory_Space::Cpu, 0x0345, Memory_Space::Cpu, 0x1345},  // a RAM mirror
             {Memory_Space::Prg_Rom, 0x1234, Memory_Space::Cpu, 0x9234},
             {Memory_Space::Cpu, 0x6010, Memory_Space::Prg_Ram, 0x0010},
             {Memory_Space::Chr, 0x0123, Memory_Space::Ppu, 0x0123},
             {Memory_Space::Ppu, 0x2345, Memory_Space::Ppu, 0x2345},
             {Memory_Space::Ppu, 0x3F05, Memory_Space::Palette, 0x05},
             {Memory_Space::Oam, 0x10, Memory_Space::Oam, 0x10},
         }) {
        SCOPED_TRACE(e.Address);
        ASSERT_TRUE(debugger.Poke(e.Space, e.Address, 0x2B));
        EXPECT_EQ(debugger.Peek(e.Space, e.Address), 0x2B);
        EXPECT_EQ(debugger.Peek(e.Seen_In, e.Seen_At), 0x2B);
    }
    EXPECT_FALSE(debugger.Poke(Memory_Space::Cpu, 0x2000, 0x80));  // a register: refused
    EXPECT_FALSE(debugger.Poke(Memory_Space::Oam, 256, 0));        // past the end
    EXPECT_FALSE(debugger.Freeze(Memory_Space::Cpu, 0x4000, 0));
}

TEST_F(Debugger_Test, A_Frozen_Byte_Is_Written_Again_Each_Frame) {
    session::Debugger debugger(play);
    ASSERT_TRUE(debugger.Freeze(Memory_Space::Cpu, 0x0301, 0x77));  // the NMI counts here
    for (int i = 0; i < 3; ++i) {
        debugger.Run_Frame({});
        EXPECT_EQ(debugger.Peek(Memory_Space::Cpu, 0x0301), 0x77);
    }
    debugger.Unfreeze(Memory_Space::Cpu, 0x0301);
    debugger.Run(6);
    EXPECT_NE(debugger.Peek(Memory_Space::Cpu, 0x0301), 0x77);
}

TEST_F(Debugger_Test, Traces_Where_The_Condition_Holds) {
    Temp_Folder folder;
    const std::string path = folder.Path() + "/trace.log";
    session::Debugger debugger(play);
    std::string error;
    EXPECT_FALSE(debugger.Start_Trace(path, "A ==", error));
    EXPECT_FALSE(error.empty());
    char condition[32];
    std::snprintf(condition, sizeof condition, "PC == $%04X", Inner);
    ASSERT_TRUE(debugger.Start_Trace(path, condition, error)) << error;
    debugger.Run(5);
    const uint64_t lines = debugger.Trace_Lines();
    ASSERT_TRUE(debugger.Stop_Trace(error)) << error;
    ASSERT_GT(lines, 10u);

    std::ifstream in(path);
    std::string line;
    uint64_t count = 0;
    char start[8];
    std::snprintf(start, sizeof start, "%04X ", Inner);
    const std::regex format(R"(^[0-9A-F]{4}  A9 21     LDA #\$21 +A:[0-9A-F]{2} X:03 Y:[0-9A-F]{2} P:[0-9A-F]{2} SP:[0-9A-F]{2} PPU:[ 0-9]{3},[ 0-9]{3} CYC:[0-9]+$)");
    while (std::getline(in, line)) {
        ++count;
        EXPECT_EQ(line.rfind(start, 0), 0u) << line;
        EXPECT_TRUE(std::regex_match(line, format)) << line;
    }
    EXPECT_EQ(count, lines);

    // No condition: every instruction.
    ASSERT_TRUE(debugger.Start_Trace(folder.Path() + "/all.log", " ", error)) << error;
    debugger.Run(1);
    const uint64_t all = debugger.Trace_Lines();
    ASSERT_TRUE(debugger.Stop_Trace(error)) << error;
    EXPECT_GT(all, lines) << "a frame has more instructions than five frames' visits to one";

    EXPECT_FALSE(debugger.Start_Trace(folder.Path() + "/no/such/folder/trace.log", "", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

// Stops inside frames leave the session's frames as they were: one frame
// run is one console frame, however many times it was cut short.
TEST_F(Debugger_Test, Frames_Cut_Short_Stay_One_Frame_Each) {
    session::Play_Session plain;
    std::string error;
    ASSERT_TRUE(plain.Open(std::string(VELNOR_NES_TEST_ROM_DIR) + "/debug_target.nes", error)) << error;
    for (int i = 0; i < 7; ++i) plain.Run_Frame({});

    session::Debugger debugger(play);
    ASSERT_NE(debugger.Breakpoints().Add(Break_Kind::Cpu_Execute, Inner, Inner, "", error), 0);
    int stops = 0;
    for (int i = 0; i < 100000 && !(play.Frames_Run() == 7 && play.Console().Picture_Unit().Frame_Ready()); ++i) {
        debugger.Run_Frame({});
        if (debugger.Paused()) {
            ++stops;
            debugger.Continue();
        }
    }
    EXPECT_GT(stops, 100);
    EXPECT_EQ(play.Frames_Run(), 7);
    std::vector<uint8_t> ours, theirs;
    play.Console().Save_State(ours);
    plain.Console().Save_State(theirs);
    EXPECT_EQ(ours, theirs);
}

}  // namespace

namespace {

// tests/nes/roms/debug_banks.s: UxROM whose banks 0, 1 and 2 hold the same
// routine at $8000 (each leaves its number in $10), called in turn from the
// fixed bank; $11 counts the passes.
class Banked_Debugger_Test : public ::testing::Test {
protected:
    session::Play_Session play;
    static constexpr uint16_t Routine = 0x8000, Last_Bank = 0x10, Passes = 0x11;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(play.Open(std::string(VELNOR_NES_TEST_ROM_DIR) + "/debug_banks.nes", error)) << error;
    }
    uint16_t Pc() const { return play.Console().Registers().Pc; }
    std::optional<uint32_t> Mapped() const { return play.Console().Prg_Rom_Offset(Routine); }
};

// Run to a line of bank 2's routine: the same address in banks 0 and 1
// comes first each pass, and must not end the run.
TEST_F(Banked_Debugger_Test, Run_To_A_Banked_Line_Stops_Only_In_Its_Bank) {
    session::Debugger debugger(play);
    debugger.Run_To(Routine);  // any bank: the first call, bank 0's
    ASSERT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Step);
    EXPECT_EQ(Mapped(), std::optional<uint32_t>(0x0000));

    for (const uint32_t bank : {2u, 1u, 0u, 2u}) {
        SCOPED_TRACE(bank);
        debugger.Run_To_In_Bank(Routine, bank * 0x4000);
        ASSERT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Step);
        EXPECT_EQ(Pc(), Routine);
        EXPECT_EQ(Mapped(), std::optional<uint32_t>(bank * 0x4000));
        // The bank called before this one has just run its routine.
        EXPECT_EQ(debugger.Peek(Memory_Space::Cpu, Last_Bank), (bank + 2) % 3);
    }
    // A byte no bank maps at that address is never reached.
    debugger.Run_To_In_Bank(Routine, 0xC000, 3);
    EXPECT_EQ(debugger.Last_Stop().Reason, Stop_Reason::Limit);
}

TEST_F(Banked_Debugger_Test, A_Breakpoint_Of_A_Bank_Stops_Once_A_Pass_And_A_Typed_One_In_Each_Bank) {
    session::Debugger debugger(play);
    std::string error;
    const int bound = debugger.Breakpoints().Add(Break_Kind::Cpu_Execute, Routine, Routine, "", error, true, 0x4000);
    ASSERT_NE(bound, 0) << error;
    int passes = -1;
    for (int stop = 0; stop < 4; ++stop) {
        ASSERT_TRUE(debugger.Run(4));
        ASSERT_EQ(debugger.Last_Stop().Breakpoint_Id, bound);
        EXPECT_EQ(Mapped(), std::optional<uint32_t>(0x4000));
        const int now = debugger.Peek(Memory_Space::Cpu, Passes);
        if (passes >= 0) EXPECT_EQ(now, uint8_t(passes + 1));  // one stop a pass, not three
        passes = now;
        debugger.Continue();
    }
    EXPECT_EQ(debugger.Breakpoints().Find(bound)->Hits, 4u);

    debugger.Breakpoints().Clear();
    const int typed = debugger.Breakpoints().Add(Break_Kind::Cpu_Execute, Routine, Routine, "", error);
    std::vector<uint32_t> banks;
    for (int stop = 0; stop < 3; ++stop) {
        ASSERT_TRUE(debugger.Run(4));
        ASSERT_EQ(debugger.Last_Stop().Breakpoint_Id, typed);
        banks.push_back(Mapped().value_or(~0u));
        debugger.Continue();
    }
    // From bank 1's stop on: banks 2, 0 and 1, each in its turn.
    EXPECT_EQ(banks, (std::vector<uint32_t>{0x8000, 0x0000, 0x4000}));
}

}  // namespace

namespace {

// What the debugger knew of the run goes where the run breaks (reset,
// power, a state); the player's freezes and breakpoints stay.
TEST_F(Debugger_Test, A_Reset_Power_Or_State_Drops_The_Call_Stack_And_The_Event_Record) {
    session::Debugger debugger(play);
    std::vector<uint8_t> state;
    debugger.Run(2);
    play.State_Bytes(state);
    std::string error;
    ASSERT_TRUE(debugger.Freeze(Memory_Space::Cpu, 0x0400, 0x5A));
    ASSERT_NE(debugger.Breakpoints().Add(Break_Kind::Cpu_Execute, Inner, Inner, "", error), 0);
    nes::Console& console = play.Console();
    console.Record_Events(true);

    const struct {
        const char* Name;
        std::function<void()> Break;
    } breaks[] = {
        {"reset", [&] { play.Reset(); }},
        {"power", [&] { play.Hard_Reset(); }},
        {"state", [&] { ASSERT_TRUE(play.Load_State_Bytes(state, error)) << error; }},
    };
    for (const auto& b : breaks) {
        SCOPED_TRACE(b.Name);
        debugger.Continue();
        ASSERT_TRUE(debugger.Run(6));  // at Inner, two calls deep, part of a frame recorded
        ASSERT_EQ(debugger.Call_Stack().size(), 2u);
        ASSERT_FALSE(console.Events_So_Far().empty());
        b.Break();
        EXPECT_TRUE(debugger.Call_Stack().empty());
        EXPECT_TRUE(console.Events_So_Far().empty());
        EXPECT_TRUE(console.Frame_Events().empty());
        EXPECT_EQ(debugger.Frozen_Count(), 1u);
        EXPECT_EQ(debugger.Breakpoints().All().size(), 1u);
        // The run goes on from the break: a frame, the freeze held in it.
        debugger.Breakpoints().Set_Enabled(debugger.Breakpoints().All()[0].Id, false);
        debugger.Continue();
        debugger.Run(2);
        EXPECT_EQ(debugger.Peek(Memory_Space::Cpu, 0x0400), 0x5A);
        EXPECT_FALSE(console.Frame_Events().empty());
        debugger.Breakpoints().Set_Enabled(debugger.Breakpoints().All()[0].Id, true);
    }
}

// A new cartridge gets a new debugger: the event record holds nothing of the
// game before it, not even the frame it was cut in.
TEST_F(Debugger_Test, A_New_Cartridge_Starts_The_Event_Record_Afresh) {
    auto debugger = std::make_unique<session::Debugger>(play);
    nes::Console& console = play.Console();
    console.Record_Events(true);
    debugger->Run(2);
    std::string error;
    ASSERT_NE(debugger->Breakpoints().Add(Break_Kind::Cpu_Execute, Inner, Inner, "", error), 0);
    debugger->Continue();
    ASSERT_TRUE(debugger->Run(2));  // mid-frame: events of the frame under way
    ASSERT_FALSE(console.Events_So_Far().empty());
    debugger.reset();
    ASSERT_TRUE(play.Open(std::string(VELNOR_NES_TEST_ROM_DIR) + "/debug_banks.nes", error)) << error;
    debugger = std::make_unique<session::Debugger>(play);
    debugger->Step_Into();
    EXPECT_TRUE(console.Frame_Events().empty());
    EXPECT_TRUE(console.Events_So_Far().empty());
}

// tests/nes/roms/ports_reader.s with a Four Score: each NMI reads 24 bits
// from each port; a step while paused gives the console what the player
// holds on all four pads and the microphone, not only pads 1 and 2.
TEST(Debugger_Steps, Pass_All_Four_Pads_And_The_Devices) {
    session::Play_Session play;
    std::string error;
    ASSERT_TRUE(play.Open(std::string(VELNOR_NES_TEST_ROM_DIR) + "/ports_reader.nes", error)) << error;
    play.Set_Pad_Adapter(nes::Pad_Adapter::Four_Score);
    session::Debugger debugger(play);
    debugger.Pause();
    session::Frame_Input input;
    const uint8_t pads[4] = {0x01, 0x82, 0x81, 0x42};
    for (int p = 0; p < 4; ++p) input.Pads[p] = pads[p];
    input.Microphone = true;
    input.Fast_Forward = true;  // never for a step
    debugger.Set_Input(input);
    const nes::Console& c = play.Console();
    // Two NMIs: the second reads what the steps held from the start.
    const uint8_t frames = c.Peek(0x0340);
    for (int i = 0; i < 200000 && c.Peek(0x0340) != uint8_t(frames + 2); ++i) debugger.Step_Into();
    ASSERT_EQ(c.Peek(0x0340), uint8_t(frames + 2));
    auto bits = [&](uint16_t from, int mask_bit) {
        uint8_t value = 0;
        for (int i = 0; i < 8; ++i) value = uint8_t(value | ((c.Peek(uint16_t(from + i)) >> mask_bit) & 1) << i);
        return value;
    };
    EXPECT_EQ(bits(0x0300, 0), pads[0]);
    EXPECT_EQ(bits(0x0308, 0), pads[2]);  // pad 3, after pad 1 on the Four Score's first port
    EXPECT_EQ(bits(0x0320, 0), pads[1]);
    EXPECT_EQ(bits(0x0328, 0), pads[3]);
    EXPECT_EQ(bits(0x0300, 2), 0xFF);     // the microphone, on $4016's bit 2
    const int64_t before = play.Frames_Run();
    debugger.Step_Frame();
    EXPECT_EQ(play.Frames_Run(), before + 1);  // a step is never fast-forwarded

    // A movie's frames keep the movie's input: a step changes nothing then.
    Temp_Folder folder;
    ASSERT_TRUE(play.Start_Recording(folder.Path() + "/steps.vmv", false, error)) << error;
    input.Pads[0] = 0xFF;
    debugger.Set_Input(input);
    debugger.Step_Into();
    EXPECT_EQ(play.Console().Ports().Buttons(0), pads[0]);
}

}  // namespace
