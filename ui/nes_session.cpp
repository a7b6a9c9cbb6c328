// The hardware model's run loop in the window. One pass: the pad from the
// keyboard, one frame (or, in debugger mode, one instruction at a button),
// the picture to the view, the frame's sound to the device, then the pace
// (the device queue when sound plays, the frame timer otherwise) and a yield
// in which menus, keys and the debugger's buttons are handled.
#include "ui/nes_session.h"

#include <cstdio>

#include "files/rom_file.h"
#include "machine/machine_state.h"
#include "machine/services.h"
#include "ui/nes_view.h"
#include "ui/sound_link.h"

std::string Nes_Debugger_Line(const Machine_Model& model, uint16_t address, int& length) {
    const std::string text = model.Disassemble(address, length);
    char line[64];
    int at = std::snprintf(line, sizeof line, "%04X ", unsigned(address));
    for (int i = 0; i < 3; ++i) {
        if (i < length)
            at += std::snprintf(line + at, sizeof line - at, "%02X ", unsigned(model.Peek(uint16_t(address + i))));
        else
            at += std::snprintf(line + at, sizeof line - at, "   ");
    }
    return std::string(line) + ": " + text;
}

Nes_Session::Nes_Session(Nes_View* view)
    : Machine(std::make_unique<Nes_Model>()), View(view), Audio(std::make_unique<Sound_Link>(Machine->Console())) {}

Nes_Session::~Nes_Session() = default;

bool Nes_Session::Open(const std::string& path, std::string& error) {
    // A .zip gives the first .nes inside it; a plain file its own bytes.
    std::vector<uint8_t> bytes;
    if (!Read_Rom_File(path, bytes, error)) return false;
    if (!Machine->Console().Load(bytes, path, error)) return false;
    Services->Set_Menu_Enabled(Menu_Emu_Start, true);
    for (std::string& line : History) line.clear();
    Audio->Clear();
    if (View) View->Clear();
    return true;
}

void Nes_Session::Reset() {
    Machine->Reset();
    for (std::string& line : History) line.clear();
}

void Nes_Session::Before_Exit() {
    Audio->Pause();
    if (Machine->Loaded()) Machine->Console().Save_Battery();
}

void Nes_Session::Show_Frame() {
    if (View) {
        // Through the window's own palette, which may be the user's .pal file.
        const uint16_t* picture = Shown_Picture ? Shown_Picture() : nullptr;
        View->Show_Indexed_Picture(picture ? picture : Machine->Console().Picture(), Colours.data());
    }
    if (On_Frame) On_Frame();
}

bool Nes_Session::Set_Palette_File(const std::string& path, std::string& error) {
    if (path.empty()) {
        Colours = nes::Default_Palette();
        return true;
    }
    nes::Rgb_Palette loaded;
    if (!nes::Load_Palette_File(path, loaded, error)) return false;
    Colours = loaded;
    return true;
}

// Seven lines as the classic debugger shows them: three instructions run,
// the one about to run between the red marks, and the three after it.
void Nes_Session::Refresh_Debugger(bool scroll_history) {
    const Machine_Registers r = Machine->Registers();
    int length = 1;
    std::string lines[7];
    for (int i = 0; i < 3; ++i) lines[i] = scroll_history ? History[i] : std::string();
    uint16_t address = r.Pc;
    for (int i = 3; i < 7; ++i) {
        lines[i] = Nes_Debugger_Line(*Machine, address, length);
        address = uint16_t(address + length);
    }
    std::string text = lines[0];
    for (int i = 1; i < 7; ++i) text += "\r\n" + lines[i];
    Services->Set_Debugger_Text(text, Machine->Register_Text());
    if (scroll_history) {
        History[0] = History[1];
        History[1] = History[2];
        History[2] = lines[3];
    }
}

// Debugger buttons: 1 Step, 2 Run, 3 BreakPt (steps on without waiting,
// refreshing as it goes), 4 Close (leaves debugger mode).
bool Nes_Session::Debugger_Step() {
    if (Emu_Flags.Debug_Command == 2) {
        Run_One_Frame();
        Refresh_Debugger(false);
        return true;
    }
    Refresh_Debugger(true);
    // Only a window event can give a button, so the wait sleeps until one comes.
    while (Emu_Flags.Debug_Command == 0) {
        Services->Wait_For_Event();
        // A Pause or a switched-off debugger ends the wait without stepping.
        if (Emu_Flags.Pause_Flag || !Emu_Flags.Debug_Active) return false;
    }
    switch (Emu_Flags.Debug_Command) {
    case 1: Emu_Flags.Debug_Command = 0; break;
    case 4:
        Emu_Flags.Debug_Active = 0;
        Services->Show_Debugger(false);
        return false;
    default: break;
    }
    Machine->Set_Buttons(0, Joypad_State);
    const uint64_t frame = Machine->Console().Picture_Unit().Frame_Count();
    Machine->Step_Instruction();
    if (Machine->Console().Picture_Unit().Frame_Count() != frame) ++Frames_Run;
    Show_Frame();
    return false;
}

void Nes_Session::Run_One_Frame() {
    if (Frame_Driver) {
        Frame_Driver();
    } else {
        Machine->Set_Buttons(0, Joypad_State);
        Machine->Run_Frame();
    }
    ++Frames_Run;
    Show_Frame();
}

bool Nes_Session::Check_Halt() {
    if (!Machine->Halted()) return false;
    Emu_Flags.Pause_Flag = -1;
    Services->Set_Menu_Checked(Menu_Emu_Pause, true);
    Audio->Pause();
    Services->Message_Box(Machine->Halt_Message(), "Velnor 32", Icon_Error);
    return true;
}

void Nes_Session::Run_Loop() {
    Services->Set_Menu_Enabled(Menu_Emu_Start, false);
    Services->Set_Menu_Enabled(Menu_Emu_Reset, true);
    Services->Set_Menu_Enabled(Menu_Emu_Pause, true);
    Services->Set_Menu_Checked(Menu_Emu_Pause, false);
    Emu_Flags.Pause_Flag = 0;
    Emu_Flags.Loop_Running = -1;
    if (Emu_Flags.Debug_Active) Services->Show_Debugger(true);

    for (;;) {
        // The debugger silences the sound as a Pause does; both are cheap when nothing changes.
        if (Emu_Flags.Debug_Active)
            Audio->Pause();
        else
            Audio->Resume();
        bool whole_frame = true;
        if (Emu_Flags.Debug_Active)
            whole_frame = Debugger_Step();
        else
            Run_One_Frame();
        if (Check_Halt()) break;
        // The device's queue is the clock while sound plays, the timer otherwise;
        // single steps go at the pace of the buttons.
        if (whole_frame && !Audio->Frame_Done() && Pace_Frame) Pace_Frame();
        Services->Yield();
        if (Emu_Flags.Pause_Flag) break;
    }
    Emu_Flags.Loop_Running = 0;
    Audio->Pause();
}
