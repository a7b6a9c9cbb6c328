// The frame loop of the main window: 32 slices of eight scanlines make a
// frame. After each slice it yields to the window system, then acts on the
// scanline count: vertical blank and NMI at 232, the drawn frame at 8, the
// sprite-zero flag at 248. In debugger mode a slice runs one instruction at a
// time and waits for the debugger's buttons.
//
// Everything that belongs to one run lives in a Run_State on this call's
// stack, so a run started from inside a yield of another (Reset, Open, a
// resumed Pause) counts its own scanlines; one Pause ends both.
#include "video/frame_loop.h"

#include <algorithm>
#include <string>

#include "machine/cpu6502.h"
#include "machine/machine_state.h"
#include "machine/services.h"
#include "video/presentation.h"
#include "video/renderers.h"
#include "video/screens.h"

int64_t Slices_Run;
int64_t Frames_Drawn;
int64_t Cpu_Cycles_Run;

namespace {

struct Run_State {
    int Scanline = 0;
    int Frame_Counter = 0;
    int16_t Cycle_Leftover = 0;
    int Debug_Budget = 0;
    std::string Debug_Lines[7];
};

// Budgets are 16-bit; a result outside that range is held at its edge rather
// than wrapped round to the other sign.
int16_t To_Budget(int value) {
    return int16_t(std::clamp(value, -32768, 32767));
}

std::string Joined_Lines(const Run_State& run) {
    std::string text = run.Debug_Lines[0];
    for (int i = 1; i < 7; ++i) {
        text += "\r\n";
        text += run.Debug_Lines[i];
    }
    return text;
}

// Lines 3 to 6 get the next four instructions; Reg_PC is put back afterwards.
void Look_Ahead(Run_State& run) {
    const int32_t pc = Get_PC();
    for (int i = 3; i < 7; ++i) run.Debug_Lines[i] = Disassemble_Next();
    Set_PC(pc);
}

// Before each instruction while stepping: shows what was prepared for the
// previous instruction, then scrolls the history and looks ahead.
void Refresh_Step_Form(Run_State& run) {
    Services->Set_Debugger_Text(Joined_Lines(run), Register_Text());
    for (int i = 0; i < 3; ++i) run.Debug_Lines[i] = run.Debug_Lines[i + 1];
    Look_Ahead(run);
}

// At a drawn frame while the debugger runs: three empty lines, then the next
// four instructions.
void Refresh_Run_Form(Run_State& run) {
    for (int i = 0; i < 3; ++i) run.Debug_Lines[i].clear();
    Look_Ahead(run);
    Services->Set_Debugger_Text(Joined_Lines(run), Register_Text());
}

// Waits for a debugger button: 0 waits, 1 (Step) is consumed, 4 (Close) leaves
// the debugger mode but lets this slice finish; 2 and 3 never wait. Only a
// window event can change the command, so the wait sleeps until one comes.
void Wait_For_Command() {
    Cell command = Emu_Flags.Debug_Command;
    do {
        if (command == 0) {
            Services->Wait_For_Event();
        } else if (command == 1) {
            Emu_Flags.Debug_Command = 0;
        } else if (command == 4) {
            Emu_Flags.Debug_Active = 0;
            Services->Show_Debugger(false);
        }
        command = Emu_Flags.Debug_Command;
    } while (command == 0);
}

void Run_Debugger_Slice(Run_State& run) {
    run.Debug_Budget += Emu_Flags.Cycles_Per_Line * 8;
    do {
        if (Emu_Flags.Debug_Command != 2) Refresh_Step_Form(run);
        Wait_For_Command();
        // A budget of 1 runs exactly one instruction (none costs less than two cycles).
        const int16_t result = Run_Cpu(1);
        Cpu_Cycles_Run += 1 - result;
        run.Debug_Budget = run.Debug_Budget + result - 1;
    } while (run.Debug_Budget > 0);
}

void Run_Normal_Slice(Run_State& run) {
    const int16_t budget = To_Budget(Emu_Flags.Cycles_Per_Line * 8 + run.Cycle_Leftover);
    run.Cycle_Leftover = Run_Cpu(budget);
    Cpu_Cycles_Run += budget - run.Cycle_Leftover;
}

void Draw_Frame(Run_State& run) {
    run.Frame_Counter = 0;
    Draw_Background();
    Draw_Sprites();
    Present_Frame();
    ++Frames_Drawn;
    if (Emu_Flags.Debug_Command == 2) Refresh_Run_Form(run);
    Services->Yield();
}

}  // namespace

void Frame_Loop() {
    Services->Set_Menu_Enabled(Menu_Emu_Start, false);
    Services->Set_Menu_Enabled(Menu_Emu_Reset, true);
    Services->Set_Menu_Enabled(Menu_Emu_Pause, true);
    Services->Set_Menu_Checked(Menu_Emu_Pause, false);
    Emu_Flags.Pause_Flag = 0;
    Emu_Flags.Loop_Running = -1;
    Run_State run;
    Video_Setup();
    if (Emu_Flags.Debug_Active) Services->Show_Debugger(true);

    for (;;) {
        Services->Set_Status_Text(2, std::to_string(Emu_Flags.Frame_Skip));
        if (Emu_Flags.Debug_Active)
            Run_Debugger_Slice(run);
        else
            Run_Normal_Slice(run);
        ++Slices_Run;
        Services->Yield();

        run.Scanline += 8;
        if (run.Scanline == 256) {
            run.Scanline = 0;
            Services->Pace_Frame();
        }
        if (run.Scanline == 232) {
            Ppu_Status = uint8_t((Ppu_Status & 0xC0) | 0x80);
            if (Ppu_Ctrl & 0x80) Raise_Nmi();
        }
        if (run.Scanline == 8) {
            Ppu_Status &= 0x7F;
            ++run.Frame_Counter;
            // Greater-or-equal: a Frame_Skip of 0 or less draws every frame.
            if (run.Frame_Counter >= Emu_Flags.Frame_Skip) Draw_Frame(run);
        }
        // Only sprite 0's Y decides; its position, pattern and the background play no part.
        if (run.Scanline == 248 && Sprite_Memory[0] != 0) Ppu_Status |= 0x40;

        if (Emu_Flags.Pause_Flag) {
            Emu_Flags.Loop_Running = 0;
            return;
        }
    }
}
