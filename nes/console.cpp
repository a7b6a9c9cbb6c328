// The console's bus and its one clock. Every CPU cycle passes through Read or
// Write (console_bus.h), which only count a RAM or PRG cycle inside a batch,
// or Read_Slow / Write_Slow below, which bring the PPU and APU up to it and
// then advance the APU one cycle and the PPU three dots around the access
// (PAL: a fourth at the end of every fifth cycle), so a register read or
// write lands on the dot the hardware would see it. The memory map is one ordered chain in Decode_Read /
// Decode_Write; the DMA unit (OAM and DMC sample fetches) steals read cycles
// from the CPU in Run_Dma. The CPU and its instruction loop are compiled in
// cpu_console.cpp.
#include "nes/console.h"
#include "nes/console_bus.h"

#include <algorithm>
#include <cstring>

namespace nes {

namespace {
// Save-state header: magic, format version, the cartridge's CRC, then (from
// format 3) the region.
constexpr uint32_t State_Magic = 0x53454E56;  // "VNES" little-endian
// 2: the APU's output stage; 3: the region in the header and PAL's dot
// phase in the console's fields (a format 2 state is an NTSC console's);
// 4: a $4016 write still on its way to the OUT pins; 5: the DMC's last stop
// and a dropped or repeated fetch it asked for, what the controller ports
// hold, the PPU's record of the last time rendering went on (for its
// background shifters).
constexpr uint32_t State_Version = 5;
constexpr uint32_t Oldest_State_Version = 2;
}  // namespace

Console::Console() = default;

Console::~Console() = default;

bool Console::Load(const std::vector<uint8_t>& file, std::string& error) {
    Cartridge_Image image;
    if (!Parse_Cartridge(file, image, error)) return false;
    std::unique_ptr<nes::Board> board = Make_Board(image, error);
    if (!board) return false;
    cartridge_ = std::move(image);
    region_ = Header_Region(cartridge_);
    apu_.Attach_Expansion(board->Sound());  // while the old board's chip is still there
    Set_Cheats({});  // codes for the cartridge going out
    board_ = std::move(board);
    board_->Cpu_Cycle = &cycle_counter_;
    ppu_.Attach(board_.get());
    Power_On();
    return true;
}

std::span<uint8_t> Console::Battery_Ram() { return board_ ? board_->Battery_Ram() : std::span<uint8_t>(); }

bool Console::Loaded() const { return board_ != nullptr; }
const Cartridge_Image& Console::Cartridge() const { return cartridge_; }
Board* Console::Board() { return board_.get(); }

std::optional<Sound_Chip> Console::Cartridge_Chip() const {
    if (const Expansion_Sound* chip = apu_.Expansion()) return chip->Chip();
    return std::nullopt;
}

nes::Region Console::Header_Region(const Cartridge_Image& image) {
    switch (image.Timing) {
    case 1: return nes::Region::Pal;
    case 3: return nes::Region::Dendy;
    default: return nes::Region::Ntsc;  // 2: runs on both; NTSC's timing is the common one
    }
}

void Console::Set_Region(nes::Region region) {
    region_ = region;
    Power_On();
}

// RAM comes up as zeros here, the board's too (battery RAM aside); real
// consoles leave a pattern that varies, and programs must not rely on it.
// Fixed contents keep a run from power-up (a movie) independent of what ran before.
void Console::Power_On() {
    if (!board_) return;
    std::memset(ram_, 0, sizeof ram_);
    board_->Clear_Ram();
    open_bus_ = 0;
    cycle_counter_ = 0;
    clocked_cycle_ = 0;
    batching_ = false;
    for (int page = 0; page < 4; ++page) read_pages_[page] = ram_;  // mirrored
    // PAL: 16 master clocks a CPU cycle, 5 a dot, so 16 dots every 5 cycles.
    extra_dot_cycle_ = region_ == nes::Region::Pal ? 5 : No_Extra_Dot;
    max_dots_per_cycle_ = region_ == nes::Region::Pal ? 4 : 3;
    ppu_.Set_Region(region_);
    apu_.Set_Region(region_);
    ports_.Power_On();
    strobe_latch_ = false;
    strobe_at_ = No_Strobe_Change;
    oam_dma_pending_ = false;
    oam_dma_page_ = 0;
    ppu_.Reset(true);
    apu_.Reset(true);
    board_->Reset(true);
    Plan_Batch();  // the lines the CPU starts from
    cpu_.Power_On();
    Sync_Cheat_Windows();
    ++run_breaks_;
}

void Console::Reset() {
    if (!board_) return;
    oam_dma_pending_ = false;
    ppu_.Reset(false);
    apu_.Reset(false);
    board_->Reset(false);
    batching_ = false;
    Plan_Batch();
    cpu_.Reset();
    Sync_Cheat_Windows();
    ++run_breaks_;
}

void Console::Run_Frame() {
    if (ram_cheats_) [[unlikely]]
        Hold_Cheat_Ram();
    ppu_.frame_ready_ = false;
    skip_loops_ = Skip_Idle_Loops && !Before_Instruction;
    impure_cycle_ = cycle_counter_;  // no loop seen before counts
    Run_Until(true);
    skip_loops_ = false;
}

// The CPU has just jumped back. When it lands where the last jump back
// landed, with the same registers, and nothing in between wrote, read an
// I/O register or took a DMA or an interrupt, that pass of the loop only
// read memory that nothing else changes: each further pass is the same,
// cycle for cycle, until something outside the CPU happens. So whole passes
// are skipped up to the next such event: an APU event (frame counter, DMC,
// sound), a change of /NMI or the end of the frame, a fetch a watching board
// is told of. The IRQ line must be the same at both landings: it only goes
// low again through an access, so it stayed as it is all along. A board that
// counts CPU cycles names the cycle it raises it on (irq_at_), and no skip
// goes past that.
void Console::Loop_Back() {
    if (!skip_loops_ || ppu_.frame_ready_) return;  // the frame ended in this instruction
    const Loop_Mark here{cpu_.Pc, cpu_.A, cpu_.X, cpu_.Y, cpu_.P, cpu_.S, Irq_Level()};
    if (here == loop_mark_ && impure_cycle_ <= loop_mark_cycle_ && cpu_.Interrupts_Idle() &&
        !oam_dma_pending_ && !apu_.dmc_dma_request_) {
        Settle_Clock();
        const uint64_t period = cycle_counter_ - loop_mark_cycle_;
        uint64_t room = std::min<uint64_t>(apu_.Quiet_Cycles(), uint64_t(ppu_.Quiet_Dots()) / max_dots_per_cycle_);
        // A board's cycle counter that fires later: the line is still low after the skip.
        if (board_->irq_at_ != nes::Board::No_Irq_Cycle)
            room = std::min(room, board_->irq_at_ > cycle_counter_ ? board_->irq_at_ - cycle_counter_ - 1 : 0);
        const uint64_t cycles = room / period * period;
        if (cycles) {
            int dots = int(cycles * 3);
            if (extra_dot_cycle_ <= cycle_counter_ + cycles) {
                const uint64_t extra = (cycle_counter_ + cycles - extra_dot_cycle_) / 5 + 1;
                dots += int(extra);
                extra_dot_cycle_ += 5 * extra;
            }
            cycle_counter_ += cycles;
            apu_.Skip(cycles);
            ppu_.Advance(dots);
            skipped_cycles_ += cycles;
            clocked_cycle_ = cycle_counter_;
            Plan_Batch();
        }
    }
    loop_mark_ = here;
    loop_mark_cycle_ = cycle_counter_;
}

bool Console::Step_Instruction() {
    if (!board_ || cpu_.Halted) return false;
    Run_Until(false);
    return !cpu_.Halted;
}

bool Console::Halted() const { return cpu_.Halted; }
std::string Console::Halt_Message() const { return cpu_.Halted ? cpu_.Halt_Message() : std::string(); }

void Console::Set_Buttons(int pad, uint8_t buttons) {
    if (pad < 0 || pad >= Input_Ports::Pads) return;
    // A strobe that fell before now took the old buttons.
    Settle_Strobe(cycle_counter_);
    ports_.Set_Buttons(pad, buttons);
}

Input_Ports& Console::Ports() {
    Settle_Strobe(cycle_counter_);
    return ports_;
}

// For the Zapper: the PPU brought up to this cycle, and where its beam is.
Beam Console::Beam_Now() {
    if (ports_.Device(0) == Port_Device::Zapper || ports_.Device(1) == Port_Device::Zapper) ppu_.Sync();
    return Beam{ppu_.Scanline(), ppu_.Dot(), Lines_Per_Frame(region_), ppu_.Picture()};
}

Cpu_Registers Console::Registers() const {
    Cpu_Registers r;
    if (watch_running_) {  // a watch looking during a watched run
        r.Pc = watch_cpu_.Pc;
        r.A = watch_cpu_.A;
        r.X = watch_cpu_.X;
        r.Y = watch_cpu_.Y;
        r.P = watch_cpu_.P;
        r.S = watch_cpu_.S;
        return r;
    }
    r.Pc = cpu_.Pc;
    r.A = cpu_.A;
    r.X = cpu_.X;
    r.Y = cpu_.Y;
    r.P = cpu_.P;
    r.S = cpu_.S;
    return r;
}

void Console::Set_Pc(uint16_t pc) { cpu_.Pc = pc; }
uint64_t Console::Cpu_Cycles() const { return cycle_counter_; }

// ---- The clock ------------------------------------------------------------------
// Per CPU cycle: the cycle count, the PPU dots before the access, the access,
// the APU's cycle (it ends with the access, so a register write meets that
// cycle's frame-counter clock as on the chip), then the remaining dots. Reads
// and writes both land after the cycle's first dot; the PPU itself delays
// what the CPU sees of /NMI and what rendering sees of $2001 by a dot. With
// that, $2002 reads, $2000/$2001 writes and the vblank flag meet on the dots
// ppu_vbl_nmi checks.
constexpr int Read_Dots_Before = 1;
constexpr int Write_Dots_Before = 1;

template <int Before>
inline void Console::Clock_Before_Access() {
    ++cycle_counter_;
    ppu_.Tick(Before);
}

template <int Before>
inline void Console::Clock_After_Access() {
    apu_.Cpu_Cycle();
    ppu_.Tick(3 - Before);
    if (cycle_counter_ == extra_dot_cycle_) [[unlikely]]
        Extra_Dot();
}

[[gnu::noinline]] uint8_t Console::Read_Slow(uint16_t address) {
    Settle_Clock();
    if (oam_dma_pending_ | apu_.dmc_dma_request_) [[unlikely]]
        Run_Dma(address);
    const uint8_t* memory = nullptr;
    if (address < 0x2000) {
        memory = ram_ + (address & 0x7FF);
    } else if (address >= 0x6000) {
        const uint8_t* window = board_->cpu_read_window_[address >> 13];
        if (window) memory = window + (address & 0x1FFF);
    }
    uint8_t value;
    if (memory) {
        // RAM and PRG: nothing but the CPU sees the access, so all three dots follow it.
        ++cycle_counter_;
        value = open_bus_ = *memory;
        apu_.Cpu_Cycle();
        ppu_.Tick(3);
        if (cycle_counter_ == extra_dot_cycle_) [[unlikely]]
            Extra_Dot();
    } else {
        value = Read_Io(address);
    }
    clocked_cycle_ = cycle_counter_;
    Plan_Batch();
    return value;
}

[[gnu::noinline]] void Console::Write_Slow(uint16_t address, uint8_t value) {
    Settle_Clock();
    if (address >= 0x2000) {
        Write_Io(address, value);
    } else {
        ++cycle_counter_;
        impure_cycle_ = cycle_counter_;
        open_bus_ = value;
        ram_[address & 0x7FF] = value;
        apu_.Cpu_Cycle();
        ppu_.Tick(3);
        if (cycle_counter_ == extra_dot_cycle_) [[unlikely]]
            Extra_Dot();
    }
    clocked_cycle_ = cycle_counter_;
    Plan_Batch();
}

// The fourth dot comes last in its cycle, before the CPU samples /NMI.
[[gnu::noinline]] void Console::Extra_Dot() {
    ppu_.Tick(1);
    extra_dot_cycle_ += 5;
}

inline uint8_t Console::Read_Io(uint16_t address) {
    Clock_Before_Access<Read_Dots_Before>();
    const uint8_t value = Decode_Read(address);
    Clock_After_Access<Read_Dots_Before>();
    return value;
}

inline void Console::Write_Io(uint16_t address, uint8_t value) {
    Clock_Before_Access<Write_Dots_Before>();
    impure_cycle_ = cycle_counter_;
    Decode_Write(address, value);
    Clock_After_Access<Write_Dots_Before>();
}

// ---- The memory map -------------------------------------------------------------
inline uint8_t Console::Decode_Read(uint16_t address) {
    uint8_t value;
    if (address < 0x2000) {                 // 2 KiB RAM, mirrored to $1FFF
        value = ram_[address & 0x7FF];
    } else if (address < 0x4000) {          // PPU registers, mirrored every 8 bytes
        impure_cycle_ = cycle_counter_;
        value = ppu_.Cpu_Read(address & 7);
    } else if (address >= 0x4020) {         // the cartridge: PRG straight from its window
        const uint8_t* window = board_->cpu_read_window_[address >> 13];
        if (window) {
            value = window[address & 0x1FFF];
        } else {
            impure_cycle_ = cycle_counter_;
            value = board_->Cpu_Read(address, open_bus_);
            if (cheat_windows_) [[unlikely]] {
                if (cheat_windows_ >> (address >> 13) & 1) value = Cheat_Read(address, value);
                Sync_Cheat_Windows();
            }
        }
    } else {
        impure_cycle_ = cycle_counter_;
        if (address == 0x4015) {
            // Inside the 2A03: bit 5 is open bus, and the value never reaches the
            // external data bus, so the open-bus latch keeps its old value.
            return uint8_t((apu_.Read_Status() & ~0x20) | (open_bus_ & 0x20));
        } else if (address == 0x4016 || address == 0x4017) {
            // The ports drive bits 0-4 (a standard pad only bit 0); the top bits float.
            value = uint8_t((open_bus_ & 0xE0) | Pad_Read(address - 0x4016));
        } else {                            // write-only APU / DMA registers, test mode
            value = open_bus_;
        }
    }
    open_bus_ = value;
    return value;
}

inline void Console::Decode_Write(uint16_t address, uint8_t value) {
    open_bus_ = value;
    if (address < 0x2000) {
        ram_[address & 0x7FF] = value;
    } else if (address < 0x4000) {
        ppu_.Cpu_Write(address & 7, value);
    } else if (address >= 0x4020) {
        ppu_.Catch_Up_Here();  // the PPU may run behind; bank changes must not reach past dots
        board_->Cpu_Write(address, value);
        if (cheat_windows_) [[unlikely]] {
            Sync_Cheat_Windows();
            Cheat_Window_Written(address);
        }
    } else if (address == 0x4014) {
        oam_dma_pending_ = true;
        oam_dma_page_ = value;
    } else if (address == 0x4016) {
        // The 2A03 moves its latch to the OUT pins when a get cycle turns into
        // a put cycle (puts have even counts here, see Run_Dma): from the next
        // cycle after a write on a get, from the one after that on a put. A
        // value that never reaches a put boundary is never seen.
        Settle_Strobe(cycle_counter_);
        strobe_latch_ = value & 1;
        strobe_at_ = (cycle_counter_ | 1) + 1;
    } else if (address <= 0x4017) {
        apu_.Write(address, value);
    }
}

// OUT0 takes the pending latch from cycle strobe_at_ on. While it is high
// the 4021 keeps loading the buttons; when it falls the register holds them.
void Console::Settle_Strobe(uint64_t cycle) {
    if (cycle < strobe_at_) return;
    ports_.Out0(strobe_latch_, strobe_at_);
    strobe_at_ = No_Strobe_Change;
}

// A read's falling CLK edge samples the data lines, its rising edge at the
// end of the read shifts the registers (see input_ports.cpp).
uint8_t Console::Pad_Read(int port) {
    Settle_Strobe(cycle_counter_);
    return ports_.Read(port, cycle_counter_, Beam_Now());
}

uint8_t Console::Peek(uint16_t address) const {
    if (address < 0x2000) return ram_[address & 0x7FF];
    if (address < 0x4000) return ppu_.Cpu_Peek(address & 7);
    if (address >= 0x4020) {
        if (!board_) return open_bus_;
        // What the CPU would read under a cheat: the patched copy, or the
        // board's byte patched here when the board answers itself.
        if (cheat_windows_ >> (address >> 13) & 1) [[unlikely]] {
            const uint8_t* window = board_->cpu_read_window_[address >> 13];
            if (window && window == patched_[(address >> 13) - 4].Bytes.get()) return window[address & 0x1FFF];
            return Cheat_Read(address, board_->Cpu_Peek(address, open_bus_));
        }
        return board_->Cpu_Peek(address, open_bus_);
    }
    if (address == 0x4015) return uint8_t((apu_.Peek_Status() & ~0x20) | (open_bus_ & 0x20));
    if (address == 0x4016 || address == 0x4017) {
        // OUT0 as a read in the next cycle would find it.
        const bool out0 = cycle_counter_ + 1 >= strobe_at_ ? strobe_latch_ : ports_.Out0_High();
        const Beam beam{ppu_.Scanline(), ppu_.Dot(), Lines_Per_Frame(region_), ppu_.Picture()};
        return uint8_t((open_bus_ & 0xE0) | ports_.Peek(address - 0x4016, out0, cycle_counter_, beam));
    }
    return open_bus_;
}

// ---- DMA --------------------------------------------------------------------------
// The DMA unit halts the CPU on a read cycle (that read's value is dropped),
// then works on alternating get (read) and put (write) cycles; here get
// cycles are the odd-numbered CPU cycles since power-up. OAM DMA: halt,
// an alignment cycle when the first get would fall on a put, then 256 get/put
// pairs: 513 or 514 cycles. DMC: halt, one dummy cycle, alignment if needed,
// one get: 3 or 4 cycles; during an OAM DMA its halt and dummy cycles overlap
// OAM transfers and its get takes an OAM get cycle (usually 2 extra cycles).
// Idle cycles repeat the CPU's halted read, with its side effects ($2007
// advances, $2002 and $4015 clear their flags). A pad sees one read per run
// of back-to-back reads of its port: the halted read's run ends at the first
// DMA access, so the CPU's own read after the DMA is a second one (the bit
// read in between is lost).
//
// The 2A03 selects its registers from the core's address bits 15-5 and the
// bus's bits 4-0. While the halted core reads $4000-$401F, a DMA get also
// reads the register its low five bits name: $4015 then goes to the DMA in
// place of the bus's byte (and clears the frame flag), a pad port clocks that
// pad. At other times nothing answers a get of $4000-$401F (OAM DMA from page
// $40): it takes the open bus.
[[gnu::noinline]] void Console::Run_Dma(uint16_t halted_address) {
    const bool core_on_registers = (halted_address & 0xFFE0) == 0x4000;
    const int halted_pad = halted_address == 0x4016 ? 0 : halted_address == 0x4017 ? 1 : -1;
    bool pad_run = false;  // the halted pad read goes on from the last cycle; its clock is owed
    auto end_pad_run = [&] {
        if (pad_run) Pad_Read(halted_pad);  // the run's one clock; its bit is lost
        pad_run = false;
    };
    auto idle_cycle = [&] {
        Clock_Before_Access<Read_Dots_Before>();
        if (halted_pad < 0) Decode_Read(halted_address);
        else pad_run = true;
        Clock_After_Access<Read_Dots_Before>();
    };
    auto get = [&](uint16_t address) -> uint8_t {
        uint8_t value = (address & 0xFFE0) == 0x4000 ? open_bus_ : Decode_Read(address);
        bool continues_run = false;
        if (core_on_registers) [[unlikely]] {
            const int reg = address & 0x1F;
            if (reg == 0x15) {
                impure_cycle_ = cycle_counter_;
                value = uint8_t((apu_.Read_Status() & ~0x20) | (open_bus_ & 0x20));
            } else if (reg == 0x16 || reg == 0x17) {
                impure_cycle_ = cycle_counter_;
                if (reg - 0x16 == halted_pad && pad_run) continues_run = true;
                else Pad_Read(reg - 0x16);
            }
        }
        if (!continues_run) end_pad_run();
        return value;
    };

    bool oam = oam_dma_pending_;
    oam_dma_pending_ = false;
    int oam_index = 0;
    bool oam_holding = false;  // a byte was got and waits for its put
    uint8_t oam_byte = 0;
    bool dmc = apu_.dmc_dma_request_;
    if (dmc && apu_.dmc_dma_abort_) [[unlikely]] {
        // A DMA that starts and is dropped: its halt cycle only, and not even
        // that when a write cycle put the halt off.
        const bool halts_now = cycle_counter_ == apu_.dmc_abort_cycle_;
        apu_.dmc_dma_request_ = apu_.dmc_dma_abort_ = false;
        dmc = false;
        if (!oam) {
            if (halts_now) {
                idle_cycle();
                impure_cycle_ = cycle_counter_;
            }
            return;  // the CPU's read that follows continues a pad's run
        }
    }
    int dmc_wait = dmc ? 1 : 0;  // the dummy cycle after the halt

    idle_cycle();  // the halt cycle
    for (;;) {
        if (!dmc && apu_.dmc_dma_request_) {
            if (apu_.dmc_dma_abort_) {
                // Dropped after its halt cycle, which an OAM transfer overlaps.
                apu_.dmc_dma_request_ = apu_.dmc_dma_abort_ = false;
            } else {
                dmc = true;
                dmc_wait = 2;  // its halt and dummy cycles, overlapping OAM work
            }
        }
        if (!dmc && !oam) break;
        const bool get_cycle = (cycle_counter_ & 1) == 0;
        if (dmc && dmc_wait == 0 && get_cycle) {
            Clock_Before_Access<Read_Dots_Before>();
            // The byte is in the buffer before this cycle's DMC clock looks at it.
            apu_.Dmc_Dma_Complete(get(apu_.dmc_dma_address_));
            Clock_After_Access<Read_Dots_Before>();
            dmc = false;
            continue;
        }
        if (oam && get_cycle && !oam_holding) {
            Clock_Before_Access<Read_Dots_Before>();
            oam_byte = get(uint16_t(oam_dma_page_ << 8 | oam_index));
            Clock_After_Access<Read_Dots_Before>();
            oam_holding = true;
        } else if (oam && !get_cycle && oam_holding) {
            Clock_Before_Access<Write_Dots_Before>();
            end_pad_run();
            ppu_.Cpu_Write(4, oam_byte);
            Clock_After_Access<Write_Dots_Before>();
            oam_holding = false;
            if (++oam_index == 256) oam = false;
        } else {
            idle_cycle();
        }
        if (dmc_wait > 0) --dmc_wait;
    }
    // A run still open goes on into the CPU's read, which clocks the pad once.
    impure_cycle_ = cycle_counter_;  // stolen cycles: no loop pass around them repeats
}

// ---- Save states --------------------------------------------------------------------
// Every field after the header, for both directions.
void Console::State(State_Io& io, uint32_t version) {
    cpu_.State(io);
    io.Bytes(ram_, sizeof ram_);
    io(open_bus_);
    io(cycle_counter_);
    if (version >= 3) {
        io(extra_dot_cycle_);
        // The next four-dot cycle lies within five cycles ahead (PAL), or never.
        if (io.Loading())
            io.Require(region_ == nes::Region::Pal
                           ? extra_dot_cycle_ > cycle_counter_ && extra_dot_cycle_ <= cycle_counter_ + 5
                           : extra_dot_cycle_ == No_Extra_Dot);
    }
    ports_.Pad_State(io);
    if (version >= 4) {
        io(strobe_latch_);
        io(strobe_at_);
        // A write waits at most two cycles for its put boundary.
        if (io.Loading())
            io.Require(strobe_at_ == No_Strobe_Change ||
                       (strobe_at_ > cycle_counter_ && strobe_at_ <= cycle_counter_ + 2));
    } else if (io.Loading()) {
        strobe_latch_ = ports_.Out0_High();
        strobe_at_ = No_Strobe_Change;
    }
    // The DMC reader's last stop (5).
    if (version >= 5) {
        io(apu_.dmc_stop_cycle_);
        io(apu_.dmc_stop_by_fetch_);
        io(apu_.dmc_dma_abort_);
        io(apu_.dmc_refetch_);
        io(apu_.dmc_abort_cycle_);
    } else if (io.Loading()) {
        apu_.dmc_stop_cycle_ = nes::Apu::No_Cycle;
        apu_.dmc_stop_by_fetch_ = apu_.dmc_dma_abort_ = apu_.dmc_refetch_ = false;
    }
    // What is plugged in and the devices' registers; before, two pads.
    if (version >= 5) {
        ports_.Device_State(io);
    } else if (io.Loading()) {
        ports_.Set_Device(0, Port_Device::Pad);
        ports_.Set_Device(1, Port_Device::Pad);
        ports_.Set_Adapter(Pad_Adapter::None);
    }
    io(oam_dma_pending_);
    io(oam_dma_page_);
    ppu_.State(io, version);
    apu_.State(io);
    // A dropped or repeated fetch is one the DMC asked for.
    if (io.Loading())
        io.Require(!(apu_.dmc_dma_abort_ && apu_.dmc_refetch_) &&
                   (apu_.dmc_dma_request_ || (!apu_.dmc_dma_abort_ && !apu_.dmc_refetch_)));
    board_->State(io);
    // The board's sound chip has run exactly as far as the APU.
    if (io.Loading() && apu_.Expansion()) io.Require(apu_.Expansion()->Synced == apu_.Cycle());
}

void Console::Save_State(std::vector<uint8_t>& out) {
    out.clear();
    if (!board_) return;
    Watched_Cpu_To_Console();
    Settle_Strobe(cycle_counter_);  // a change already on the pins is no longer pending
    State_Io io(out);
    uint32_t magic = State_Magic, version = State_Version, crc = cartridge_.Crc32;
    uint8_t region = uint8_t(region_);
    io(magic);
    io(version);
    io(crc);
    io(region);
    State(io, State_Version);
}

bool Console::Load_State(const std::vector<uint8_t>& data, std::string& error) {
    if (!board_) {
        error = "No cartridge is loaded, so there is nothing to restore the state into.";
        return false;
    }
    State_Io io(data.data(), data.size());
    uint32_t magic = 0, version = 0, crc = 0;
    io(magic);
    io(version);
    io(crc);
    if (!io.Ok() || magic != State_Magic) {
        error = "This file is not a save state of the NES hardware machine.";
        return false;
    }
    if (version < Oldest_State_Version || version > State_Version) {
        error = std::string("This save state was written by ") + (version < State_Version ? "an older" : "a newer") +
                " Velnor 32 (console state format " + std::to_string(version) + "; this program reads format " +
                std::to_string(State_Version) + ").";
        return false;
    }
    if (crc != cartridge_.Crc32) {
        error = "This save state belongs to another cartridge.";
        return false;
    }
    uint8_t region = uint8_t(nes::Region::Ntsc);  // format 2: only NTSC consoles were
    if (version >= 3) io(region);
    if (!io.Ok() || region > uint8_t(nes::Region::Dendy)) {
        error = "This save state is damaged or incomplete.";
        return false;
    }
    if (nes::Region(region) != region_) {
        error = std::string("This save state was made on the ") + Region_Name(nes::Region(region)) +
                " console and the cartridge now runs on the " + Region_Name(region_) +
                " one: switch the region to " + Region_Name(nes::Region(region)) + " to load it.";
        return false;
    }
    // The running state is kept so that a damaged file changes nothing.
    std::vector<uint8_t> backup;
    Save_State(backup);
    State(io, version);
    if (version < 3) extra_dot_cycle_ = No_Extra_Dot;
    Sync_Cheat_Windows();  // the board mapped its banks anew
    clocked_cycle_ = cycle_counter_;  // the loaded units stand at the loaded count
    Plan_Batch();
    if (io.Ok() && io.At_End()) {
        Console_Cpu_To_Watched();
        ++run_breaks_;
        return true;
    }
    error = "This save state is damaged or incomplete.";
    State_Io restore(backup.data(), backup.size());
    restore(magic);
    restore(version);
    restore(crc);
    restore(region);
    State(restore, State_Version);
    Sync_Cheat_Windows();
    clocked_cycle_ = cycle_counter_;
    Plan_Batch();
    return false;
}

}  // namespace nes
