// The console: one object that owns the 2A03 (CPU and APU), the 2C02, two
// pads, 2 KiB of RAM and the cartridge's board. Nothing is program-wide, so
// two consoles can run side by side. One clock: every CPU bus access
// advances the PPU three dots (on PAL every fifth one four: 3.2 dots a
// cycle) and the APU one cycle in one place (the bus:
// console_bus.h and console.cpp). Within a CPU cycle the order is: cycle
// count, one PPU dot, the access, the APU's cycle, two PPU dots, then the CPU
// samples /NMI and /IRQ (RAM and PRG cycles, which nothing but the CPU sees,
// run all three dots after the access, with the same result).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nes/apu.h"
#include "nes/cartridge.h"
#include "nes/cheats.h"
#include "nes/cpu.h"
#include "nes/board.h"
#include "nes/input_ports.h"
#include "nes/ppu.h"
#include "nes/watch.h"

namespace nes {

// Pad buttons in the order the pad shifts them out (bit 0 first).
enum Button : uint8_t {
    Button_A = 0x01,
    Button_B = 0x02,
    Button_Select = 0x04,
    Button_Start = 0x08,
    Button_Up = 0x10,
    Button_Down = 0x20,
    Button_Left = 0x40,
    Button_Right = 0x80,
};

struct Cpu_Registers {
    uint16_t Pc = 0;
    uint8_t A = 0, X = 0, Y = 0, P = 0, S = 0;
};

// The memories a debugger shows and edits (Console::Peek_Memory).
enum class Memory_Space : uint8_t { Cpu, Ppu, Oam, Palette, Prg_Rom, Chr, Prg_Ram, Battery_Ram };
inline constexpr int Memory_Space_Count = 8;

// The bus of the watched CPU (cpu_watched.cpp): the console's own cycles,
// each reported to the watch and the event record.
struct Watch_Bus {
    Console& Machine;
    uint8_t Read(uint16_t address);
    void Write(uint16_t address, uint8_t value);
    bool Nmi_Line() const;
    bool Irq_Line() const;
};

class Console {
public:
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Takes a cartridge from the bytes of a .nes file and powers on. On
    // failure returns false, sets `error` to a sentence naming the reason and
    // keeps whatever was loaded before.
    bool Load(const std::vector<uint8_t>& file, std::string& error);
    bool Loaded() const;
    const Cartridge_Image& Cartridge() const;
    nes::Board* Board();
    // The cartridge's sound chip, if its board has one.
    std::optional<Sound_Chip> Cartridge_Chip() const;
    // The board's battery-backed RAM (empty when it has none): the play
    // session fills it from the .sav file after Load and saves it from here.
    std::span<uint8_t> Battery_Ram();

    // The console the cartridge runs in. Load takes the header's (NES 2.0
    // timing byte, iNES 1 PAL bit; NTSC when it names none); Set_Region
    // switches to another console, which is a power cycle.
    void Set_Region(nes::Region region);
    nes::Region Region() const { return region_; }
    // The region a cartridge's header names (NTSC when it names none or both).
    static nes::Region Header_Region(const Cartridge_Image& image);

    void Power_On();  // as switching the console on
    void Reset();     // the reset button
    // Counts power-ups (a cartridge loaded too), resets and states loaded:
    // the places where the run does not follow on from the instruction
    // before, so a debugger's call stack from before one means nothing after.
    uint64_t Run_Breaks() const { return run_breaks_; }

    // Runs whole instructions until the PPU has finished a picture (vblank
    // begins: scanline 241, dot 1; Dendy 291), or the CPU halts.
    void Run_Frame();
    // One instruction; taking an interrupt counts as one. False once halted.
    bool Step_Instruction();
    bool Halted() const;
    std::string Halt_Message() const;  // names the opcode and its address

    // Pad 0-3 (3 and 4 through an adapter), Button bits.
    void Set_Buttons(int pad, uint8_t buttons);
    // What is plugged in, and what the player does with it (see
    // input_ports.h); a change of what is read waits for the pins as
    // Set_Buttons does.
    Input_Ports& Ports();

    const uint16_t* Picture() const { return ppu_.Picture(); }
    Ppu& Picture_Unit() { return ppu_; }
    const Ppu& Picture_Unit() const { return ppu_; }
    Apu& Audio_Unit() { return apu_; }
    const Apu& Audio_Unit() const { return apu_; }

    Cpu_Registers Registers() const;
    void Set_Pc(uint16_t pc);
    // What a read would return, without side effects (debugger, disassembler).
    uint8_t Peek(uint16_t address) const;
    uint64_t Cpu_Cycles() const;
    uint8_t Ram(uint16_t address) const { return ram_[address & 0x7FF]; }
    // The 2 KiB itself, for front ends that show or search it (the libretro
    // core's memory map); writes land as a poke would.
    std::span<uint8_t> Work_Ram() { return {ram_, sizeof ram_}; }
    uint8_t Open_Bus() const { return open_bus_; }

    // Run_Frame passes the repeats of an idle loop in one go (see
    // Loop_Back); off, every iteration runs. The result is the same.
    bool Skip_Idle_Loops = true;
    uint64_t Skipped_Cycles() const { return skipped_cycles_; }
    // Called by the CPU after each jump or branch back (public so the CPU's
    // check for it never depends on access rules).
    void Loop_Back();

    // Called before each instruction when set (traces, the debugger).
    std::function<void(const Console&)> Before_Instruction;

    // Save states: every unit's fields, with a version and the cartridge's CRC.
    void Save_State(std::vector<uint8_t>& out);
    bool Load_State(const std::vector<uint8_t>& data, std::string& error);

    // ---- Debugging (watch.h, console_debug.cpp) ----
    // The watches that see every access; each caller keeps its own alive and
    // removes it before it goes. Set_Watch makes one the only one (nullptr: none).
    void Add_Watch(Access_Watch* watch);
    void Remove_Watch(Access_Watch* watch);
    void Set_Watch(Access_Watch* watch);
    bool Watched_By(const Access_Watch* watch) const;
    bool Watched() const { return watch_ != nullptr; }
    // True when the last Run_Frame or Step_Instruction ended because a watch asked.
    bool Stopped_By_Watch() const { return stopped_by_watch_; }
    // The frame's event record: on, every register access ($2000-$3FFF,
    // $4000-$401F, writes to $4020-$5FFF and $8000-$FFFF), NMI, IRQ, the
    // sprite 0 hit and each DMA are kept with the beam's position. A frame
    // runs from line 0 to the end of the pre-render line.
    void Record_Events(bool on);
    bool Recording_Events() const { return record_events_; }
    const std::vector<Bus_Event>& Frame_Events() const { return frame_events_; }  // the last whole frame
    const std::vector<Bus_Event>& Events_So_Far() const { return events_; }       // the frame under way

    // Registers as a debugger sets them while the console stands still (P
    // keeps bit 5 set and bit 4 clear, as the CPU holds it).
    void Set_Registers(const Cpu_Registers& registers);
    // The memories without side effects: size (0 when the cartridge has
    // none), a byte, and an edit. CPU space edits reach RAM, PRG-RAM and
    // what a PRG window shows (ROM included); $2000-$5FFF are registers, so
    // an edit there is refused (false). PPU space edits reach CHR (ROM
    // too), the name tables and the palette.
    size_t Memory_Size(Memory_Space space) const;
    uint8_t Peek_Memory(Memory_Space space, uint32_t address) const;
    bool Poke_Memory(Memory_Space space, uint32_t address, uint8_t value);
    // The PRG-ROM byte a CPU read of `address` gives now, as its offset into
    // PRG-ROM: where the board maps a bank of it through a read window
    // ($6000-$FFFF). Nothing for RAM, registers, or a board that answers
    // those reads itself (then a debugger knows the CPU address alone).
    std::optional<uint32_t> Prg_Rom_Offset(uint16_t address) const;

private:
    friend class Cpu<Console>;
    friend struct Watch_Bus;
    // The CPU's bus (console_bus.h, console.cpp): one call is one CPU cycle.
    uint8_t Read(uint16_t address);
    void Write(uint16_t address, uint8_t value);
    uint8_t Read_Slow(uint16_t address);
    void Write_Slow(uint16_t address, uint8_t value);
    // A run of batched RAM and PRG cycles an opcode takes at once (cpu.h):
    // whether the batch holds the next `cycles`, and the count for the run,
    // `value` the last on the bus, the last write `last_write` cycles in.
    bool Batch_Room(int cycles) const { return cycle_counter_ + uint64_t(cycles) < batch_end_; }
    void Counted(int cycles, uint8_t value, int last_write);
    uint8_t Read_Io(uint16_t address);
    void Write_Io(uint16_t address, uint8_t value);
    // The lines as the CPU samples them at the end of a cycle: as they stood
    // after the last cycle run in full, which a batch of counted cycles
    // can't change (Plan_Batch).
    bool Nmi_Line() const { return lines_ & 1; }
    bool Irq_Line() const { return lines_ >> 1; }
    uint8_t Lines() const { return lines_; }
    bool Irq_Level() const { return apu_.irq_ || board_->irq_ || cycle_counter_ >= board_->irq_at_; }

    // PAL: the cycle that ends with a fourth dot (every fifth one); never on
    // the other consoles, so the bus only compares it with the count.
    void Extra_Dot();
    template <int Before> void Clock_Before_Access();
    template <int Before> void Clock_After_Access();
    uint8_t Decode_Read(uint16_t address);
    void Decode_Write(uint16_t address, uint8_t value);
    uint8_t Pad_Read(int port);
    void Run_Dma(uint16_t halted_address);
    void Run_Until(bool frame);
    void State(State_Io& io, uint32_t version);

    Ppu ppu_;
    Apu apu_;
    Cartridge_Image cartridge_;
    std::unique_ptr<nes::Board> board_;

    Cpu<Console> cpu_{*this};
    uint8_t ram_[0x800] = {};
    uint8_t open_bus_ = 0;          // the last value on the CPU's data bus
    uint64_t cycle_counter_ = 0;    // CPU cycles since power-up
    uint64_t run_breaks_ = 0;       // Run_Breaks()

    // The controller ports (ports_, at the end). A $4016 write reaches the
    // OUT pins only at the start of the next put cycle, so it waits in
    // strobe_latch_ until the cycle strobe_at_ (the count that cycle has);
    // the ports catch up on their next read, a change of input or a state
    // save.
    bool strobe_latch_ = false;
    static constexpr uint64_t No_Strobe_Change = ~uint64_t(0);
    uint64_t strobe_at_ = No_Strobe_Change;
    void Settle_Strobe(uint64_t cycle);

    // Idle loops: the registers where a jump back last landed and the cycle
    // it did, and the last cycle with a write, a DMA, or a read that may do
    // something (I/O registers, a board's own read).
    struct Loop_Mark {
        uint16_t Pc = 0;
        uint8_t A = 0, X = 0, Y = 0, P = 0, S = 0;
        bool Irq = false;  // the IRQ line
        bool operator==(const Loop_Mark&) const = default;
    };
    bool skip_loops_ = false;  // only inside Run_Frame
    Loop_Mark loop_mark_;
    uint64_t loop_mark_cycle_ = 0;
    uint64_t impure_cycle_ = 0;
    uint64_t skipped_cycles_ = 0;

    // OAM DMA requested by a $4014 write, carried out at the next read cycle.
    bool oam_dma_pending_ = false;
    uint8_t oam_dma_page_ = 0;

    nes::Region region_ = nes::Region::Ntsc;
    static constexpr uint64_t No_Extra_Dot = ~uint64_t(0);
    uint64_t extra_dot_cycle_ = No_Extra_Dot;  // the next cycle with four dots (PAL)
    int max_dots_per_cycle_ = 3;

    Input_Ports ports_;
    Beam Beam_Now();
public:
    // Cheats (nes/cheats.h, console_cheats.cpp), in force until replaced;
    // Load clears them. ROM cheats replace the CPU's reads of $8000-$FFFF
    // (DMA's too), RAM cheats are written at the start of every Run_Frame.
    // They are not part of a save state: a state loads the same with or
    // without them, and they stay on across it.
    void Set_Cheats(const std::vector<Cheat>& cheats);
    const std::vector<Cheat>& Cheats() const { return cheats_; }

private:
    // A ROM cheat's 8 KiB window is read from a patched copy of the bank the
    // board maps there, put in the board's read window in its place, so the
    // bus reads it as fast as the bank itself and a console without cheats
    // runs exactly as before. A bank switch puts the board's own bank back;
    // Sync_Cheat_Windows then copies and patches the new one (the codes'
    // compare values are checked against it), and a write into a window of
    // RAM goes into the copy too. A window the board reads through Cpu_Read
    // is patched in Decode_Read instead.
    struct Patched_Window {
        const uint8_t* Source = nullptr;  // the board's bank the copy was made from
        std::unique_ptr<uint8_t[]> Bytes;
    };
    void Sync_Cheat_Windows();
    void Cheat_Window_Written(uint16_t address);
    void Restore_Cheat_Windows();
    uint8_t Cheat_Read(uint16_t address, uint8_t value) const;
    void Hold_Cheat_Ram();
    std::vector<Cheat> cheats_;
    uint8_t cheat_windows_ = 0;  // bit w: a ROM cheat lies in window w ($8000 = 4)
    bool ram_cheats_ = false;
    Patched_Window patched_[4];

    // Watched runs (cpu_watched.cpp): the second CPU takes the registers for
    // the run (watch_running_), so Registers() reads it meanwhile.
    void Run_Watched(bool frame);
    void Watched_Cpu_To_Console();
    void Console_Cpu_To_Watched();
    void Note_Dma();
    void Note_Event(Bus_Event_Kind kind, uint16_t address, uint8_t value, int dots_ahead);
    void Watched_Read(uint16_t address, uint8_t value, uint16_t ppu_address);
    void Watched_Write(uint16_t address, uint8_t value, uint16_t ppu_address);
    Access_Watch* watch_ = nullptr;
    bool record_events_ = false;
    bool watch_running_ = false;
    bool stop_requested_ = false;
    bool stopped_by_watch_ = false;
    bool sprite_zero_seen_ = false;
    uint16_t vector_read_ = 0;  // the interrupt vector the watched step read
    uint64_t events_frame_ = 0;
    std::vector<Bus_Event> events_, frame_events_;
    Watch_Bus watch_bus_{*this};
    Cpu<Watch_Bus> watch_cpu_{watch_bus_};
    Watch_Fanout watches_;  // watch_ is the one watch, or this when there are more
    void Point_Watch();

    // Batched cycles (console_bus.h): RAM and PRG cycles before batch_end_
    // only count; the PPU and APU have run up to clocked_cycle_ and catch up
    // in Settle_Clock. Outside Run_Until everything is settled and every
    // cycle runs in full (batch_end_ 0), as it does for a watched run or
    // one with Before_Instruction.
    void Settle_Clock();
    void Plan_Batch();
    uint64_t batch_end_ = 0;
    uint64_t clocked_cycle_ = 0;
    bool batching_ = false;
    uint8_t lines_ = 0;  // bit 0 /NMI, bit 1 /IRQ asserted
    // What a batched read finds, in 2 KiB pages ($0000-$1FFF RAM, the
    // board's windows from $6000 as of the last Plan_Batch; null: not batched).
    const uint8_t* read_pages_[32] = {};
    const uint8_t* paged_windows_[5] = {};  // the windows read_pages_ holds
    void Page_Windows();
};

// The CPU's code for this bus is compiled once, in cpu_console.cpp.
extern template class Cpu<Console>;
extern template class Cpu<Watch_Bus>;

// One instruction at `address` as "LDA $0200,X" and its length in bytes.
std::string Disassemble(const Console& console, uint16_t address, int& length);
// The conventional CPU log line for the instruction about to run:
// "C000  4C F5 C5  JMP $C5F5      A:00 X:00 Y:00 P:24 SP:FD PPU:  0, 21 CYC:7"
std::string Trace_Line(const Console& console);

}  // namespace nes
