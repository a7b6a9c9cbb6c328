#include "session/debugger.h"

#include <cerrno>
#include <cstring>

namespace session {

namespace {
constexpr uint8_t Op_Jsr = 0x20, Op_Brk = 0x00;

uint8_t Peek_Console(const void* user, uint16_t address) {
    return static_cast<const nes::Console*>(user)->Peek(address);
}
uint16_t Peek_Word(const nes::Console& console, uint16_t address) {
    return uint16_t(console.Peek(address) | console.Peek(uint16_t(address + 1)) << 8);
}
// The runner's trace buffer size: the file is written in large pieces.
constexpr size_t Trace_Buffer = size_t(1) << 20;
}  // namespace

Debugger::Debugger(Play_Session& play) : play_(play) {
    play_.Console().Add_Watch(this);
}

Debugger::~Debugger() {
    play_.Console().Remove_Watch(this);
    std::string error;
    Stop_Trace(error);
}

// ---- Running ------------------------------------------------------------------------

Frame_Result Debugger::Run_Frame(const Frame_Input& input) {
    input_ = input;
    if (paused_) return {};
    return Run_One(false);
}

// The console was powered on, reset or given a state since the debugger last
// looked: what it knew of the run before is no longer the run's.
void Debugger::Follow_Run_Breaks() {
    nes::Console& console = play_.Console();
    if (console.Run_Breaks() == run_breaks_) return;
    run_breaks_ = console.Run_Breaks();
    calls_.clear();
    mid_frame_ = false;
    if (console.Recording_Events()) console.Record_Events(true);  // the frame under way began in another run
}

Frame_Input Debugger::Step_Input() const {
    Frame_Input input = input_;
    input.Rewind = input.Fast_Forward = false;
    return input;
}

// A frame the session runs, or the rest of one a stop cut short: the
// session counted, recorded and collected that frame when it began, so its
// rest runs on the console alone with what the player holds now (a movie's
// frame keeps its own input), and a movie keeps one frame a frame. A step
// is never rewound or fast-forwarded.
Frame_Result Debugger::Run_One(bool step) {
    nes::Console& console = play_.Console();
    Follow_Run_Breaks();
    in_run_ = true;
    Frame_Result result;
    const Frame_Input input = step ? Step_Input() : input_;
    if (mid_frame_) {
        play_.Hold_Input(input);
        console.Run_Frame();
        result.Halted = console.Halted();
    } else {
        result = play_.Run_Frame(input);
    }
    in_run_ = false;
    mid_frame_ = console.Stopped_By_Watch() && !console.Picture_Unit().Frame_Ready();
    if (result.Halted && !paused_) Stop(Stop_Reason::Halt, 0, Break_Kind::Cpu_Execute, console.Registers().Pc);
    return result;
}

bool Debugger::Run(int max_frames) {
    for (int i = 0; i < max_frames && !paused_; ++i) Run_Frame(input_);
    return paused_;
}

void Debugger::Pause() {
    if (paused_) return;
    if (in_run_) {
        target_ = Target::Pause;  // at the next instruction of the frame under way
        return;
    }
    Stop(Stop_Reason::Pause);
}

void Debugger::Continue() {
    if (!paused_) return;
    paused_ = false;
    stop_ = {};
    target_ = Target::None;
    resuming_ = true;
}

void Debugger::Stop(Stop_Reason reason, int id, Break_Kind kind, uint16_t address, uint8_t value) {
    paused_ = true;
    target_ = Target::None;
    stop_.Reason = reason;
    stop_.Breakpoint_Id = id;
    stop_.Kind = kind;
    stop_.Address = address;
    stop_.Value = value;
}

void Debugger::Run_Target(Target target, int max_frames) {
    if (!play_.Loaded()) return;
    paused_ = false;
    stop_ = {};
    target_ = target;
    resuming_ = true;
    for (int i = 0; i < max_frames && !paused_; ++i) Run_One(true);
    if (!paused_) Stop(Stop_Reason::Limit);
}

void Debugger::Step_Into() {
    if (!play_.Loaded()) return;
    Follow_Run_Breaks();
    paused_ = false;
    stop_ = {};
    target_ = Target::None;
    resuming_ = true;
    in_run_ = true;
    play_.Step_Instruction(Step_Input());
    in_run_ = false;
    nes::Console& console = play_.Console();
    // A step that ends the frame ends the one a stop cut short, too.
    if (console.Picture_Unit().Frame_Ready()) mid_frame_ = false;
    if (!paused_) {
        if (console.Halted()) Stop(Stop_Reason::Halt, 0, Break_Kind::Cpu_Execute, Registers().Pc);
        else Stop(Stop_Reason::Step);
    }
}

void Debugger::Step_Over(int max_frames) {
    const nes::Cpu_Registers r = Registers();
    if (play_.Console().Peek(r.Pc) != Op_Jsr) {
        Step_Into();
        return;
    }
    target_pc_ = uint16_t(r.Pc + 3);
    target_stack_ = r.S;
    Run_Target(Target::Over, max_frames);
}

void Debugger::Step_Out(int max_frames) {
    const nes::Cpu_Registers r = Registers();
    target_stack_ = calls_.empty() ? r.S : calls_.back().Stack;
    Run_Target(Target::Out, max_frames);
}

void Debugger::Run_To(uint16_t address, int max_frames) { Run_To_In_Bank(address, std::nullopt, max_frames); }

void Debugger::Run_To_In_Bank(uint16_t address, std::optional<uint32_t> prg_offset, int max_frames) {
    target_pc_ = address;
    target_prg_ = prg_offset;
    Run_Target(Target::Address, max_frames);
}

void Debugger::Step_Scanline(int max_frames) {
    const nes::Ppu& ppu = play_.Console().Picture_Unit();
    target_line_ = ppu.Scanline();
    target_frame_ = ppu.Frame_Count();
    Run_Target(Target::Scanline, max_frames);
}

void Debugger::Step_Frame() {
    Run_Target(Target::None, 1);
    if (stop_.Reason == Stop_Reason::Limit) stop_.Reason = Stop_Reason::Step;  // the frame is the step
}

// ---- Registers and memory -----------------------------------------------------------

bool Debugger::Set_Registers(const nes::Cpu_Registers& registers) {
    if (!paused_) return false;
    play_.Console().Set_Registers(registers);
    return true;
}

uint8_t Debugger::Peek(nes::Memory_Space space, uint32_t address) const {
    return play_.Console().Peek_Memory(space, address);
}

bool Debugger::Poke(nes::Memory_Space space, uint32_t address, uint8_t value) {
    return play_.Console().Poke_Memory(space, address, value);
}

bool Debugger::Freeze(nes::Memory_Space space, uint32_t address, uint8_t value) {
    if (!Poke(space, address, value)) return false;
    frozen_[{space, address}] = value;
    return true;
}

void Debugger::Unfreeze(nes::Memory_Space space, uint32_t address) { frozen_.erase({space, address}); }

void Debugger::Apply_Freezes() {
    nes::Console& console = play_.Console();
    for (const auto& [where, value] : frozen_) console.Poke_Memory(where.first, where.second, value);
    frozen_frame_ = console.Picture_Unit().Frame_Count();
}

// ---- Trace log ------------------------------------------------------------------------

bool Debugger::Start_Trace(const std::string& path, std::string_view condition, std::string& error) {
    std::string ignored;
    Stop_Trace(ignored);
    // An empty condition traces every instruction.
    Condition when;
    if (!when.Compile(condition.find_first_not_of(" \t") == std::string_view::npos ? std::string_view("1") : condition,
                      error, breakpoints_.Names)) {
        error = "The trace condition is not one: " + error;
        return false;
    }
    // Like the runner's --trace: the one file written as it goes, in large pieces.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "Cannot write the trace to " + path + ": " + std::strerror(errno) + ".";
        return false;
    }
    trace_buffer_.resize(Trace_Buffer);
    std::setvbuf(file, trace_buffer_.data(), _IOFBF, trace_buffer_.size());
    trace_ = file;
    trace_path_ = path;
    trace_when_ = std::move(when);
    trace_lines_ = 0;
    trace_failed_ = false;
    return true;
}

bool Debugger::Stop_Trace(std::string& error) {
    if (!trace_) return true;
    std::FILE* file = trace_;
    trace_ = nullptr;
    const bool closed = std::fclose(file) == 0;
    if (!closed || trace_failed_) {
        error = "The trace " + trace_path_ + " could not be written in full (the disk may be full).";
        return false;
    }
    return true;
}

// ---- What the console reports ----------------------------------------------------------

Condition_Context Debugger::Context_For(const nes::Console& console, uint16_t address, uint8_t value) const {
    Condition_Context c;
    const nes::Cpu_Registers r = console.Registers();
    c.A = r.A;
    c.X = r.X;
    c.Y = r.Y;
    c.S = r.S;
    c.P = r.P;
    c.PC = r.Pc;
    const nes::Ppu& ppu = console.Picture_Unit();
    c.Scanline = ppu.Scanline();
    c.Dot = ppu.Dot();
    c.Frame = ppu.Frame_Count();
    c.Address = address;
    c.Value = value;
    c.Peek = Peek_Console;
    c.Peek_User = &console;
    return c;
}

Condition_Context Debugger::Context() const {
    const nes::Console& console = play_.Console();
    return Context_For(console, console.Registers().Pc, console.Peek(console.Registers().Pc));
}

bool Debugger::Execute(nes::Console& console, uint16_t pc) {
    // Paused, yet something runs the console (the session's further frames
    // in one call: fast-forward, run-ahead): it stands still at once.
    if (paused_) return true;
    if (console.Run_Breaks() != run_breaks_) Follow_Run_Breaks();
    const nes::Ppu& ppu = console.Picture_Unit();
    if (!frozen_.empty() && ppu.Frame_Count() != frozen_frame_) Apply_Freezes();
    const nes::Cpu_Registers r = console.Registers();
    // An RTS or RTI (or the program's own pulls) took the stack above an entry: it returned.
    while (!calls_.empty() && r.S > calls_.back().Stack) calls_.pop_back();
    const uint8_t opcode = console.Peek(pc);

    const bool first = resuming_;
    resuming_ = false;
    if (!first) {
        bool reached = false;
        switch (target_) {
        case Target::None: break;
        case Target::Pause: Stop(Stop_Reason::Pause); return true;
        case Target::Over: reached = pc == target_pc_ && r.S >= target_stack_; break;
        case Target::Out: reached = r.S > target_stack_; break;
        case Target::Address:
            reached = pc == target_pc_ && (!target_prg_ || console.Prg_Rom_Offset(pc) == target_prg_);
            break;
        case Target::Scanline:
            reached = ppu.Scanline() != target_line_ || ppu.Frame_Count() != target_frame_;
            break;
        }
        if (reached) {
            Stop(Stop_Reason::Step);
            return true;
        }
        if (breakpoints_.Any(Break_Kind::Cpu_Execute) && breakpoints_.Watches(Break_Kind::Cpu_Execute, pc)) {
            if (const int id = breakpoints_.Check(Break_Kind::Cpu_Execute, pc, Context_For(console, pc, opcode),
                                                  console.Prg_Rom_Offset(pc))) {
                Stop(Stop_Reason::Breakpoint, id, Break_Kind::Cpu_Execute, pc, opcode);
                return true;
            }
        }
        if (Break_On_Brk && opcode == Op_Brk) {
            Stop(Stop_Reason::Brk, 0, Break_Kind::Cpu_Execute, pc, opcode);
            return true;
        }
    }

    // The instruction runs.
    if (trace_ && trace_when_.Holds(Context_For(console, pc, opcode))) {
        std::string line = nes::Trace_Line(console);
        line += '\n';
        if (std::fwrite(line.data(), 1, line.size(), trace_) != line.size()) trace_failed_ = true;
        ++trace_lines_;
    }
    if (opcode == Op_Jsr) {
        calls_.push_back({Call_Frame::Entry::Jsr, pc, Peek_Word(console, uint16_t(pc + 1)), uint16_t(pc + 3),
                          uint8_t(r.S - 2)});
    } else if (opcode == Op_Brk) {
        calls_.push_back({Call_Frame::Entry::Brk, pc, Peek_Word(console, 0xFFFE), uint16_t(pc + 2), uint8_t(r.S - 3)});
    }
    return false;
}

bool Debugger::Access(Break_Kind kind, nes::Console& console, uint16_t address, uint8_t value) {
    if (paused_) return true;  // the instruction already stopped the run: one hit per instruction
    if (!breakpoints_.Any(kind) || !breakpoints_.Watches(kind, address)) return false;
    const int id = breakpoints_.Check(kind, address, Context_For(console, address, value));
    if (!id) return false;
    Stop(Stop_Reason::Breakpoint, id, kind, address, value);
    return true;
}

bool Debugger::Read(nes::Console& console, uint16_t address, uint8_t value) {
    return Access(Break_Kind::Cpu_Read, console, address, value);
}
bool Debugger::Write(nes::Console& console, uint16_t address, uint8_t value) {
    return Access(Break_Kind::Cpu_Write, console, address, value);
}
bool Debugger::Ppu_Read(nes::Console& console, uint16_t address, uint8_t value) {
    return Access(Break_Kind::Ppu_Read, console, address, value);
}
bool Debugger::Ppu_Write(nes::Console& console, uint16_t address, uint8_t value) {
    return Access(Break_Kind::Ppu_Write, console, address, value);
}

bool Debugger::Interrupt(nes::Console& console, nes::Interrupt_Kind kind, uint16_t from) {
    const nes::Cpu_Registers r = console.Registers();
    const bool nmi = kind == nes::Interrupt_Kind::Nmi;
    if (!calls_.empty() && calls_.back().Kind == Call_Frame::Entry::Brk && calls_.back().Stack == r.S) {
        // An NMI took the BRK's sequence over: the handler is the NMI's.
        calls_.back().Kind = nmi ? Call_Frame::Entry::Nmi : Call_Frame::Entry::Brk;
        calls_.back().Target = r.Pc;
    } else {
        calls_.push_back({nmi ? Call_Frame::Entry::Nmi : Call_Frame::Entry::Irq, from, r.Pc, from, r.S});
    }
    if (nmi ? Break_On_Nmi : Break_On_Irq) {
        Stop(nmi ? Stop_Reason::Nmi : Stop_Reason::Irq, 0, Break_Kind::Cpu_Execute, from);
        return true;
    }
    return false;
}

bool Debugger::Halt(nes::Console& /*console*/, uint16_t address) {
    if (!Break_On_Halt) return false;
    Stop(Stop_Reason::Halt, 0, Break_Kind::Cpu_Execute, address);
    return true;
}

}  // namespace session
