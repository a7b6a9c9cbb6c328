// The hardware model as the main window runs it: the Nes_Model, its run loop
// (one frame, show it, pace, yield, until paused), stepping for the debugger
// and the hand-over of each frame to the picture, the PPU viewer and the
// sound. It shares the classic model's run flags (Emu_Flags.Pause_Flag,
// Loop_Running, Debug_Active, Debug_Command), so Pause, Open, the debugger's
// buttons and the menus work on it exactly as they do on the classic loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "models/nes_model.h"
#include "nes/palette.h"

class Nes_View;
class Sound_Link;

// One debugger line, in the classic debugger's layout: address, up to three
// bytes, ": " and the instruction. `length` gets the instruction's size.
std::string Nes_Debugger_Line(const Machine_Model& model, uint16_t address, int& length);

class Nes_Session {
public:
    explicit Nes_Session(Nes_View* view);
    ~Nes_Session();

    Nes_Model& Model() { return *Machine; }
    bool Loaded() const { return Machine->Loaded(); }

    // Mounts the file and powers on; on failure the old cartridge stays.
    bool Open(const std::string& path, std::string& error);
    void Reset();
    // The program ends without running destructors: the cartridge's battery
    // RAM goes to its .sav file now, and the sound stops.
    void Before_Exit();

    // Runs until Emu_Flags.Pause_Flag is set, re-entrant as the classic loop:
    // a run started from inside a yield of another ends with it on one Pause.
    void Run_Loop();

    // Frames run since the session began, over every run.
    int64_t Frames_Run = 0;

    // One frame and its picture now, outside a run (frame advance while paused).
    void Advance_Frame() { Run_One_Frame(); }
    // Runs the frame in place of the plain one when set: the window's pads,
    // rewind, movies and fast-forward (ui/comforts.h).
    std::function<void()> Frame_Driver;

    // The picture to show in place of the console's when it gives one (a
    // run-ahead frame); nullptr: the console's own.
    std::function<const uint16_t*()> Shown_Picture;

    // Called after each frame shown (the PPU viewer refreshes from it).
    std::function<void()> On_Frame;
    // Waits for the next frame's time when the sound does not set the pace.
    std::function<void()> Pace_Frame;

    Sound_Link* Sound() { return Audio.get(); }

    // The colours the picture is shown in: a .pal file, or the built-in
    // palette for an empty path. A file that can't be used leaves the
    // palette as it was and says why in `error`.
    bool Set_Palette_File(const std::string& path, std::string& error);
    const nes::Rgb_Palette& Palette() const { return Colours; }

private:
    void Show_Frame();
    void Run_One_Frame();
    // One debugger pass; true when it ran a whole frame (the Run button).
    bool Debugger_Step();
    void Refresh_Debugger(bool scroll_history);
    bool Check_Halt();

    std::unique_ptr<Nes_Model> Machine;
    Nes_View* View;
    std::unique_ptr<Sound_Link> Audio;
    std::string History[3];
    nes::Rgb_Palette Colours = nes::Default_Palette();
};
