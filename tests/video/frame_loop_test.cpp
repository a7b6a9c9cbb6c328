// Frame loop: entry state, scanline timing of vertical blank, NMI and
// sprite zero, the budget carry, frame skipping, the debugger slices, and a
// run started from inside a yield of another.
#include "video/frame_loop.h"

#include <string>
#include <utility>
#include <vector>

#include "machine/cpu6502.h"
#include "machine/machine_state.h"
#include "tests/support/fake_services.h"
#include "video/screens.h"

namespace {

int64_t Traced_Instructions = 0;
void Count_Instruction() { ++Traced_Instructions; }

class Pacing_Fake : public Fake_Services {
public:
    int Paces = 0;
    void Pace_Frame() override { ++Paces; }
};

class Frame_Loop_Test : public Known_State_Test {
protected:
    int64_t First_Slice = 0;

    void SetUp() override {
        Known_State_Test::SetUp();
        Set_Emu_Flags_Defaults();
        Fill_Opcode_Table();
        Emu_Flags.Rom_Loaded = -1;
        Load(0x8000, {0x4C, 0x00, 0x80});  // JMP $8000
        Load(0x9000, {0x4C, 0x00, 0x90});  // the NMI handler: JMP $9000
        Cpu_Memory[0xFFFA] = 0x00;
        Cpu_Memory[0xFFFB] = 0x90;
        Reg_PC = 0x8000;
        Reg_S = 0xFF;
        First_Slice = Slices_Run;
    }
    void TearDown() override {
        Cpu_Trace_Hook = nullptr;
        Known_State_Test::TearDown();
    }
    void Load(int address, std::vector<int> bytes) {
        for (int b : bytes) Cpu_Memory[address++] = Cell(b);
    }
    int64_t Slices() const { return Slices_Run - First_Slice; }

    // Runs the loop until n slices have run; each() is called at the first
    // yield of every slice with its number (1 = first slice).
    void Run_Slices(int64_t n, std::function<void(int64_t)> each = nullptr) {
        int64_t seen = 0;
        Fake.On_Yield = [this, n, each, &seen] {
            if (Slices() != seen) {
                seen = Slices();
                if (each) each(seen);
            }
            if (Slices() >= n) Emu_Flags.Pause_Flag = -1;
        };
        Frame_Loop();
        Fake.On_Yield = nullptr;
    }
    static std::string Join(const std::vector<std::string>& lines) {
        std::string text = lines[0];
        for (size_t i = 1; i < lines.size(); ++i) text += "\r\n" + lines[i];
        return text;
    }
};

TEST_F(Frame_Loop_Test, EntrySetsMenusFlagsAndScreensAndPauseEndsTheRun) {
    Emu_Flags.Pause_Flag = -1;  // cleared on entry
    bool checked = false;
    Set_Pixel(Pant[1], 2, 2, RGB(9, 9, 9));
    Run_Slices(1, [&](int64_t) {
        checked = true;
        EXPECT_EQ(Emu_Flags.Pause_Flag, 0);
        EXPECT_EQ(Emu_Flags.Loop_Running, -1);
        EXPECT_EQ(Menu_Mark(Fake.Enabled, Menu_Emu_Start), "off");
        EXPECT_EQ(Menu_Mark(Fake.Enabled, Menu_Emu_Reset), "on");
        EXPECT_EQ(Menu_Mark(Fake.Enabled, Menu_Emu_Pause), "on");
        EXPECT_EQ(Menu_Mark(Fake.Checked, Menu_Emu_Pause), "off");
        EXPECT_EQ(Fake.Screens_Changes, 1);
        EXPECT_EQ(Pant[1].Pixel(2, 2), RGB(0, 0, 0));
        EXPECT_FALSE(Fake.Debugger_Visible);
    });
    EXPECT_TRUE(checked);
    EXPECT_EQ(Slices(), 1);
    EXPECT_EQ(Emu_Flags.Loop_Running, 0);
    EXPECT_EQ(Fake.Status[2], "1");
}

TEST_F(Frame_Loop_Test, VerticalBlankNmiAndSpriteZeroFollowTheScanlineCount) {
    Ppu_Ctrl = 0x80;
    Ppu_Status = 0x3F;
    Sprite_Memory[0] = 5;
    std::vector<int> status(70, -1);
    std::vector<int32_t> pc(70, -1);
    std::vector<int> stack(70, -1);
    // At the first yield of slice n the flags show what slice n - 1 left.
    Run_Slices(66, [&](int64_t n) {
        status[size_t(n)] = Ppu_Status;
        pc[size_t(n)] = Reg_PC;
        stack[size_t(n)] = Reg_S;
    });
    for (int n = 2; n <= 66; ++n) {
        const int scanline = (8 * (n - 1)) % 256;
        const int frame = (n - 1 - 1) / 32;  // 0 for slices 1..32
        int expected;
        if (frame == 0)
            expected = scanline >= 248 || scanline == 0 ? 0xC0 : scanline >= 232 ? 0x80 : 0x3F;
        else
            expected = (scanline >= 232 || scanline == 0) ? 0xC0 : 0x40;
        EXPECT_EQ(status[size_t(n)], expected) << "slice " << n << " after scanline " << scanline;
    }
    // The NMI comes only after the slice that ends at scanline 232 (slice 29).
    EXPECT_LT(pc[29], 0x8003);
    EXPECT_EQ(stack[29], 0xFF);
    EXPECT_GE(pc[30], 0x9000);
    EXPECT_EQ(stack[30], 0xFC);
    EXPECT_EQ(Cpu_Memory[0x1FF], 0x80);
    EXPECT_EQ(stack[61], 0xFC);
    EXPECT_EQ(stack[62], 0xF9);  // and again one frame later
}

TEST_F(Frame_Loop_Test, NmiIsRaisedOnlyIfEnabledAtScanline232) {
    Sprite_Memory[0] = 0;
    std::vector<int> stack(66, -1);
    Run_Slices(64, [&](int64_t n) {
        stack[size_t(n)] = Reg_S;
        if (n == 30) Ppu_Ctrl = 0x80;  // during vertical blank, too late for this frame
    });
    EXPECT_EQ(stack[32], 0xFF);
    EXPECT_EQ(Reg_S, 0xFC);  // slice 61 ends at 232 of the next frame
    EXPECT_EQ(Ppu_Status & 0x40, 0);  // sprite 0 at Y = 0 never raises the flag
}

TEST_F(Frame_Loop_Test, OverrunIsTakenOffTheNextSlice) {
    Traced_Instructions = 0;
    Cpu_Trace_Hook = Count_Instruction;
    std::vector<int64_t> counts;
    int64_t before = 0;
    const int64_t cycles_before = Cpu_Cycles_Run;
    Run_Slices(6, [&](int64_t) {
        counts.push_back(Traced_Instructions - before);
        before = Traced_Instructions;
    });
    // 3-cycle JMPs: budget 688 runs 230 (690, -2); 686 runs 229 (687, -1); 687 runs 230 (-3); ...
    EXPECT_EQ(counts, (std::vector<int64_t>{230, 229, 230, 229, 229, 230}));
    EXPECT_EQ(Cpu_Cycles_Run - cycles_before, 690 + 687 + 690 + 687 + 687 + 690);
}

TEST_F(Frame_Loop_Test, SpriteDmaShortensItsSliceAndTheNext) {
    Load(0x8000, {0x8D, 0x14, 0x40, 0x4C, 0x03, 0x80});  // STA $4014; JMP $8003
    Traced_Instructions = 0;
    Cpu_Trace_Hook = Count_Instruction;
    std::vector<int64_t> counts;
    int64_t before = 0;
    Run_Slices(2, [&](int64_t) {
        counts.push_back(Traced_Instructions - before);
        before = Traced_Instructions;
    });
    // 4 + 513 cycles, then 58 JMPs reach 691 (-3); the next budget is 685: 229 JMPs.
    EXPECT_EQ(counts, (std::vector<int64_t>{59, 229}));
}

struct Skip_Case {
    Cell Frame_Skip;
    int64_t Drawn_In_Ten_Frames;
};

TEST_F(Frame_Loop_Test, FrameSkipDrawsEveryNthFrameAndZeroOrLessDrawsAll) {
    const Skip_Case cases[] = {{1, 10}, {3, 3}, {4, 2}, {10, 1}, {11, 0}, {0, 10}, {-2, 10}};
    for (const Skip_Case& c : cases) {
        Emu_Flags.Frame_Skip = c.Frame_Skip;
        First_Slice = Slices_Run;
        const int64_t drawn = Frames_Drawn;
        const int yields = Fake.Yields;
        Run_Slices(320);
        EXPECT_EQ(Frames_Drawn - drawn, c.Drawn_In_Ten_Frames) << c.Frame_Skip;
        EXPECT_EQ(Fake.Yields - yields, 320 + c.Drawn_In_Ten_Frames);
    }
}

TEST_F(Frame_Loop_Test, FirstFrameIsDrawnAfterTheFirstSlice) {
    const int64_t drawn = Frames_Drawn;
    Ppu_Mask = 0x08;
    Run_Slices(1);
    EXPECT_EQ(Frames_Drawn - drawn, 1);
    EXPECT_EQ(Fake.Yields, 2);
    EXPECT_EQ(Fake.Screen_Updates, 1);
    EXPECT_EQ(Force_Redraw, 0);  // the background pass ran
}

TEST_F(Frame_Loop_Test, StatusPanelShowsFrameSkipAtEverySlice) {
    Run_Slices(40, [&](int64_t n) {
        if (n == 20) Emu_Flags.Frame_Skip = 7;
    });
    EXPECT_EQ(Fake.Status_Writes, 40);
    EXPECT_EQ(Fake.Status[2], "7");
}

TEST_F(Frame_Loop_Test, PacingIsAskedOncePerCompleteFrame) {
    Pacing_Fake pacing;
    Services = &pacing;
    int64_t seen = -1;  // stays -1 if slice 31 never yields
    pacing.On_Yield = [&] {
        if (Slices() == 31) seen = pacing.Paces;
        if (Slices() >= 65) Emu_Flags.Pause_Flag = -1;
    };
    Frame_Loop();
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(pacing.Paces, 2);
}

TEST_F(Frame_Loop_Test, StepRunsOneInstructionPerPressAndShowsTheLastOne) {
    Load(0x8000, {0xA9, 0x05, 0xE8, 0xC8, 0xEA, 0x4C, 0x05, 0x80});  // LDA #5; INX; INY; NOP; JMP $8005
    Emu_Flags.Debug_Active = -1;
    Emu_Flags.Debug_Command = 0;
    std::vector<int32_t> pcs;
    std::vector<std::string> shown, registers;
    bool visible_at_first_wait = false;
    Fake.On_Yield = [&] {
        if (pcs.empty()) visible_at_first_wait = Fake.Debugger_Visible;
        if (pcs.size() >= 4) return;  // after Close: the normal slice yields
        pcs.push_back(Reg_PC);
        shown.push_back(Fake.Disa);
        registers.push_back(Fake.Registros);
        if (pcs.size() == 2) Emu_Flags.Pause_Flag = -1;  // no effect while waiting
        Emu_Flags.Debug_Command = pcs.size() < 4 ? 1 : 4;
    };
    Frame_Loop();
    EXPECT_TRUE(visible_at_first_wait);
    ASSERT_EQ(pcs.size(), 4u);
    EXPECT_EQ(Fake.Waits, 4);  // every pass of the wait slept until an event
    EXPECT_EQ(pcs, (std::vector<int32_t>{0x8000, 0x8002, 0x8003, 0x8004}));
    const std::string lda = "8000 A9 05    : LDA #$5", inx = "8002 E8       : INX ", iny = "8003 C8       : INY ",
                      nop = "8004 EA       : NOP ", jmp = "8005 4C 05 80 : JMP $8005";
    EXPECT_EQ(shown[0], Join({"", "", "", "", "", "", ""}));
    EXPECT_EQ(shown[1], Join({"", "", "", lda, inx, iny, nop}));
    EXPECT_EQ(shown[2], Join({"", "", lda, inx, iny, nop, jmp}));
    EXPECT_NE(registers[1], registers[0]);
    // Close let the rest of the slice run at once and the pending Pause ended the run.
    EXPECT_EQ(Emu_Flags.Debug_Active, 0);
    EXPECT_FALSE(Fake.Debugger_Visible);
    EXPECT_EQ(Emu_Flags.Loop_Running, 0);
    EXPECT_EQ(Slices(), 1);
    EXPECT_EQ(Reg_X, 1);
    EXPECT_EQ(Reg_Y, 1);
}

// The debugger's wait sleeps until a window event (nothing else can change the
// command); every other yield returns at once, so Run and normal slices never sleep.
TEST_F(Frame_Loop_Test, OnlyTheDebuggersWaitSleepsUntilAnEvent) {
    Emu_Flags.Debug_Active = -1;
    Emu_Flags.Debug_Command = 0;
    int passes = 0, waits_in_wait = 0;
    Fake.On_Yield = [&] {
        if (Emu_Flags.Debug_Command == 0) {
            waits_in_wait += Fake.Waits;
            if (++passes == 3) Emu_Flags.Debug_Command = 2;  // Run
            return;
        }
        if (Slices() >= 3) Emu_Flags.Pause_Flag = -1;
    };
    Frame_Loop();
    EXPECT_EQ(passes, 3);
    EXPECT_EQ(waits_in_wait, 1 + 2 + 3);  // each pass of the wait was one
    EXPECT_EQ(Fake.Waits, 3);             // and nothing after Run
    EXPECT_GT(Fake.Yields, 3);
}

TEST_F(Frame_Loop_Test, CloseLeavesTheDebuggerModeForTheFollowingSlices) {
    Emu_Flags.Debug_Active = -1;
    Emu_Flags.Debug_Command = 4;
    Traced_Instructions = 0;
    Cpu_Trace_Hook = Count_Instruction;
    std::vector<int64_t> counts;
    int64_t before = 0;
    Run_Slices(3, [&](int64_t) {
        counts.push_back(Traced_Instructions - before);
        before = Traced_Instructions;
    });
    // Debugger slice: JMPs until 688 cycles are spent (230 of them, 690 cycles);
    // then normal slices with a fresh carry: 230, 229.
    EXPECT_EQ(counts, (std::vector<int64_t>{230, 230, 229}));
    EXPECT_EQ(Emu_Flags.Debug_Active, 0);
}

TEST_F(Frame_Loop_Test, RunCommandRefreshesTheDebuggerAtEachDrawnFrame) {
    for (Flag active : {Flag(-1), Flag(0)}) {
        SetUp();
        Load(0x8000, {0xE8, 0xC8, 0xEA, 0x4C, 0x00, 0x80});  // INX; INY; NOP; JMP $8000
        Emu_Flags.Debug_Active = active;
        Emu_Flags.Debug_Command = 2;
        const int writes = Fake.Debugger_Text_Writes;
        bool checked = false;
        Fake.On_Yield = [&] {
            if (!checked && Fake.Debugger_Text_Writes > writes) {
                checked = true;
                // Three empty lines, then the next four instructions in memory from Reg_PC.
                const std::vector<std::pair<int32_t, std::string>> listing = {
                    {0x8000, "8000 E8       : INX "},      {0x8001, "8001 C8       : INY "},
                    {0x8002, "8002 EA       : NOP "},      {0x8003, "8003 4C 00 80 : JMP $8000"},
                    {0x8006, "8006 00       : BRK "},      {0x8007, "8007 00       : BRK "},
                    {0x8008, "8008 00       : BRK "}};
                size_t first = 0;
                while (first < 4 && listing[first].first != Reg_PC) ++first;
                ASSERT_LT(first, 4u) << std::hex << Reg_PC;
                std::vector<std::string> lines = {"", "", ""};
                for (size_t i = first; i < first + 4; ++i) lines.push_back(listing[i].second);
                EXPECT_EQ(Fake.Disa, Join(lines));
                EXPECT_EQ(Fake.Registros, Register_Text());
                EXPECT_EQ(Slices(), 1);
            }
            if (Slices() >= 2) Emu_Flags.Pause_Flag = -1;
        };
        Frame_Loop();
        EXPECT_TRUE(checked) << active;
        EXPECT_EQ(Fake.Debugger_Text_Writes - writes, 1) << active;  // only at the drawn frame
        EXPECT_GE(Reg_PC, 0x8000);
        EXPECT_LE(Reg_PC, 0x8005);
    }
}

TEST_F(Frame_Loop_Test, RunStartedInsideAYieldHasItsOwnCountsAndOnePauseEndsBoth) {
    int inner_runs = 0;
    int64_t inner_start = 0;
    const int64_t drawn = Frames_Drawn;
    Fake.On_Yield = [&] {
        if (Slices() == 5 && inner_runs == 0) {
            ++inner_runs;
            inner_start = Slices();
            Frame_Loop();  // as Reset or Open would start it
            EXPECT_EQ(Emu_Flags.Loop_Running, 0);
            return;
        }
        if (inner_runs && Slices() - inner_start >= 10) Emu_Flags.Pause_Flag = -1;
    };
    Frame_Loop();
    EXPECT_EQ(inner_runs, 1);
    EXPECT_EQ(Slices(), 15);  // the outer run finished only its own slice 5
    EXPECT_EQ(Emu_Flags.Loop_Running, 0);
    // One drawn frame per run: each started its own frame at scanline 0.
    EXPECT_EQ(Frames_Drawn - drawn, 2);
}

}  // namespace
