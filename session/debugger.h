// The hardware model's debugger, over a play session: pause and continue,
// stepping (into, over a JSR, out to the RTS/RTI, to an address, a
// scanline, a frame), breakpoints (breakpoints.h) with conditions and hit
// counts, breaking on NMI, IRQ, BRK and a halting opcode, a call stack from
// JSR and interrupt entries, registers and every memory read and edited
// without side effects, values frozen, and a trace log to a file.
//
// While a Debugger exists it watches the console (nes/watch.h), so the
// console runs its watched loop; with none, the console pays nothing. The
// front end runs frames through Run_Frame here (it does nothing while
// paused); a breakpoint stops the console at the access, mid-frame, and
// the next frame run goes on from there.
//
// Stops: a CPU-execute breakpoint, Run_To, the steps and Pause stop before
// the instruction at the PC runs. A read, write or PPU access breakpoint
// stops after the instruction making the access has finished (the PC on the
// next one). NMI and IRQ stop on the handler's first instruction, BRK on the
// BRK itself, a halt where the CPU halted. Continuing never stops again on
// the instruction it starts from.
//
// Banked code: a cursor line of the window belongs to a PRG-ROM byte, so
// Run_To_In_Bank and breakpoints set on a line (Breakpoint::Prg_Offset)
// stop only where the PC is at that address with that bank mapped in; an
// address typed stops in any bank.
//
// What the debugger knows of the run is the run's: where the console was
// powered on, reset or given a state (nes::Console::Run_Breaks), the call
// stack and a frame cut short are dropped, and the event record starts
// again. Breakpoints, freezes and hit counts stay: they are the player's
// for this cartridge (a new cartridge gets a new debugger).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "nes/console.h"
#include "nes/watch.h"
#include "session/breakpoints.h"
#include "session/condition.h"
#include "session/play_session.h"

namespace session {

enum class Stop_Reason : uint8_t {
    None,        // running
    Pause,       // Pause, or the debugger was opened paused
    Step,        // a step or Run_To reached its end
    Breakpoint,  // see Stop_Info::Breakpoint_Id
    Nmi, Irq, Brk, Halt,
    Limit,       // a step ran out of frames before it ended
};

struct Stop_Info {
    Stop_Reason Reason = Stop_Reason::None;
    int Breakpoint_Id = 0;  // Breakpoint
    Break_Kind Kind = Break_Kind::Cpu_Execute;
    uint16_t Address = 0;   // the access (Breakpoint), where the CPU was (Nmi, Irq), halted (Halt)
    uint8_t Value = 0;      // the access's byte
};

// One entry of the call stack, oldest first in Call_Stack().
struct Call_Frame {
    enum class Entry : uint8_t { Jsr, Nmi, Irq, Brk } Kind = Entry::Jsr;
    uint16_t From = 0;    // the JSR or BRK, or where the interrupt came
    uint16_t Target = 0;  // the routine or handler
    uint16_t Return = 0;  // where its RTS/RTI goes back to
    uint8_t Stack = 0;    // S right after the entry pushed its bytes
};

class Debugger : private nes::Access_Watch {
public:
    // Starts watching `play`'s console, running (not paused).
    explicit Debugger(Play_Session& play);
    ~Debugger() override;
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    Breakpoint_List& Breakpoints() { return breakpoints_; }
    const Breakpoint_List& Breakpoints() const { return breakpoints_; }

    bool Break_On_Nmi = false;
    bool Break_On_Irq = false;
    bool Break_On_Brk = false;
    bool Break_On_Halt = true;

    // ---- Running ----
    // One frame of the session's while not paused (nothing while paused);
    // a stop on the way pauses. The pads are kept for the steps.
    Frame_Result Run_Frame(const Frame_Input& input);
    // What the player holds for the steps (all four pads, the ports'
    // devices, the microphone), as the last Run_Frame set it; a paused
    // front end sets it before a step. Rewind and fast-forward never step.
    void Set_Input(const Frame_Input& input) { input_ = input; }
    const Frame_Input& Input() const { return input_; }
    // Frames until something stops the console or `max_frames` have run;
    // false when nothing stopped it.
    bool Run(int max_frames);
    bool Paused() const { return paused_; }
    const Stop_Info& Last_Stop() const { return stop_; }
    // Running: stops before the next instruction (inside the frame being
    // run, or at the next Run_Frame). Paused: nothing.
    void Pause();
    void Continue();

    // Paused (they pause first when running). Each runs at most
    // `max_frames` frames and then stops with Stop_Reason::Limit.
    static constexpr int Step_Frames = 600;
    void Step_Into();                                // one instruction (an interrupt entry counts as one)
    void Step_Over(int max_frames = Step_Frames);    // a JSR runs to the instruction after it
    void Step_Out(int max_frames = Step_Frames);     // to the RTS/RTI leaving the current routine
    void Run_To(uint16_t address, int max_frames = Step_Frames);
    // Run_To where the PRG-ROM byte at `address` is `prg_offset` (a line of
    // banked code); nullopt: any bank, as Run_To.
    void Run_To_In_Bank(uint16_t address, std::optional<uint32_t> prg_offset, int max_frames = Step_Frames);
    void Step_Scanline(int max_frames = Step_Frames);  // to the first instruction on another line
    void Step_Frame();                                // to the next vblank (the end of this frame)

    // JSR and interrupt entries not yet returned from, oldest first.
    const std::vector<Call_Frame>& Call_Stack() {
        Follow_Run_Breaks();
        return calls_;
    }
    // The PRG-ROM offset of the byte at a CPU address now (nes::Console::Prg_Rom_Offset).
    std::optional<uint32_t> Prg_Offset(uint16_t address) const { return play_.Console().Prg_Rom_Offset(address); }

    // ---- Registers and memory ----
    nes::Cpu_Registers Registers() const { return play_.Console().Registers(); }
    // Only while paused (false when running).
    bool Set_Registers(const nes::Cpu_Registers& registers);
    uint8_t Peek(nes::Memory_Space space, uint32_t address) const;
    bool Poke(nes::Memory_Space space, uint32_t address, uint8_t value);
    // Keeps the byte at this value: written now and again before each
    // frame's first instruction. Freezing CPU $2000-$5FFF is refused.
    bool Freeze(nes::Memory_Space space, uint32_t address, uint8_t value);
    void Unfreeze(nes::Memory_Space space, uint32_t address);
    void Unfreeze_All() { frozen_.clear(); }
    size_t Frozen_Count() const { return frozen_.size(); }

    // ---- Trace log ----
    // One line per instruction in the conventional format (nes::Trace_Line),
    // written as it runs, for the instructions where `condition` holds (empty:
    // all; labels as the breakpoints' Names give them). False with `error` when the condition does not parse or the file
    // cannot be written; a running trace is stopped first.
    bool Start_Trace(const std::string& path, std::string_view condition, std::string& error);
    // Closes the file; false with `error` when its last bytes could not be written.
    bool Stop_Trace(std::string& error);
    bool Tracing() const { return trace_ != nullptr; }
    uint64_t Trace_Lines() const { return trace_lines_; }

    // What a condition sees now (registers, beam, frame), for the window's tests of one.
    Condition_Context Context() const;

private:
    enum class Target : uint8_t { None, Pause, One, Over, Out, Address, Scanline };

    Play_Session& play_;
    Breakpoint_List breakpoints_;
    bool paused_ = false;
    Stop_Info stop_;
    Frame_Input input_;

    Target target_ = Target::None;
    uint16_t target_pc_ = 0;
    std::optional<uint32_t> target_prg_;
    uint8_t target_stack_ = 0;
    int target_line_ = 0;
    uint64_t target_frame_ = 0;
    bool resuming_ = false;  // the first instruction of a run never stops it
    bool in_run_ = false;    // inside a frame or step this debugger started
    bool mid_frame_ = false; // a stop cut the console's frame short

    std::vector<Call_Frame> calls_;
    // The console's Run_Breaks() the above belong to; none at first, so a new
    // debugger starts the event record again (a new cartridge's first frame).
    uint64_t run_breaks_ = ~uint64_t(0);
    std::map<std::pair<nes::Memory_Space, uint32_t>, uint8_t> frozen_;
    uint64_t frozen_frame_ = ~uint64_t(0);

    std::FILE* trace_ = nullptr;
    std::string trace_path_;
    std::vector<char> trace_buffer_;
    Condition trace_when_;
    uint64_t trace_lines_ = 0;
    bool trace_failed_ = false;

    void Stop(Stop_Reason reason, int id = 0, Break_Kind kind = Break_Kind::Cpu_Execute, uint16_t address = 0,
              uint8_t value = 0);
    void Run_Target(Target target, int max_frames);
    Frame_Result Run_One(bool step);
    void Follow_Run_Breaks();
    Frame_Input Step_Input() const;
    void Apply_Freezes();
    Condition_Context Context_For(const nes::Console& console, uint16_t address, uint8_t value) const;
    bool Access(Break_Kind kind, nes::Console& console, uint16_t address, uint8_t value);

    bool Execute(nes::Console& console, uint16_t pc) override;
    bool Read(nes::Console& console, uint16_t address, uint8_t value) override;
    bool Write(nes::Console& console, uint16_t address, uint8_t value) override;
    bool Ppu_Read(nes::Console& console, uint16_t address, uint8_t value) override;
    bool Ppu_Write(nes::Console& console, uint16_t address, uint8_t value) override;
    bool Interrupt(nes::Console& console, nes::Interrupt_Kind kind, uint16_t from) override;
    bool Halt(nes::Console& console, uint16_t address) override;
};

}  // namespace session
