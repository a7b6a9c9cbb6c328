// The console's bus cycles for RAM and PRG, the ones nothing but the CPU
// sees: inlined into the CPU's instruction code. While no other part of the
// machine can act (Plan_Batch: no APU event, no PPU stop, no fourth dot, no
// board's cycle IRQ, no DMA waiting, the /NMI and /IRQ lines settled), such
// a cycle only counts, and the PPU and APU are run over the whole stretch at
// once when something next looks (Settle_Clock): the same dots and cycles,
// in the same order against everything that can see them. Every other
// cycle goes out of line (Read_Slow, Write_Slow in console.cpp). Only the
// console's own files include this: cpu_console.cpp, where Cpu<Console> is
// instantiated, cpu_watched.cpp, and console.cpp, for the few CPU calls
// (power-up, reset) a compiler may inline there.
#pragma once

#include <algorithm>
#include <cstring>

#include "nes/console.h"

namespace nes {

// The cycles batched since the last one run in full: no stop of the PPU,
// no APU event and no fourth dot lies among them (Plan_Batch), so their dots
// and APU cycles pass in one go, as they would have one cycle at a time.
VELNOR_FORCE_INLINE void Console::Settle_Clock() {
    const uint64_t cycles = cycle_counter_ - clocked_cycle_;
    if (!cycles) return;
    apu_.Skip(cycles);
    // Ppu::Advance over dots that reach no stop: only the counters move.
    const int dots = int(cycles * 3);
    ppu_.dot_ += dots;
    ppu_.dots_ += uint64_t(dots);
    ppu_.nmi_output_ = ppu_.nmi_level_;
    clocked_cycle_ = cycle_counter_;
}

// After a cycle run in full: the lines the CPU samples, and how far cycles
// may be only counted. Up to the cycle before the APU's next event, the last
// one whose three dots reach no stop of the PPU, the cycle before a fourth
// dot (PAL) and before a board's cycle counter raises /IRQ; none while a DMA
// waits for a read, or while the CPU has yet to see the PPU's new /NMI (a
// stop on the cycle's last dot changed it).
VELNOR_FORCE_INLINE void Console::Plan_Batch() {
    lines_ = uint8_t(ppu_.nmi_output_ | Irq_Level() << 1);
    if (ppu_.frame_ready_) cpu_.Look_Again();  // the frame may end after this instruction
    if (!batching_ || oam_dma_pending_ || apu_.dmc_dma_request_ || ppu_.nmi_output_ != ppu_.nmi_level_) {
        batch_end_ = 0;
        return;
    }
    // The APU's count may stand apart from the console's (a state made by
    // hand): its event is the cycle whose APU cycle is next_event_, and one
    // it has passed never comes.
    uint64_t end = ~uint64_t(0);
    if (apu_.next_event_ >= apu_.cycle_) {
        const uint64_t quiet = apu_.next_event_ - apu_.cycle_;
        if (quiet < end - cycle_counter_ - 1) end = cycle_counter_ + 1 + quiet;
    }
    const int quiet_dots = ppu_.quiet_until_ - ppu_.dot_ - 1;
    end = std::min(end, cycle_counter_ + 1 + uint64_t(quiet_dots > 0 ? quiet_dots / 3 : 0));
    end = std::min(end, extra_dot_cycle_);
    if (board_->irq_at_ > cycle_counter_) end = std::min(end, board_->irq_at_);
    batch_end_ = end;
    // The board's read windows as they stand: nothing in a batch calls the
    // board, so none changes before the next cycle run in full.
    if (std::memcmp(paged_windows_, board_->cpu_read_window_ + 3, sizeof paged_windows_) != 0) [[unlikely]]
        Page_Windows();
}

// read_pages_ from $6000 on, from the board's windows.
inline void Console::Page_Windows() {
    for (int window = 3; window < 8; ++window) {
        const uint8_t* bytes = paged_windows_[window - 3] = board_->cpu_read_window_[window];
        for (int page = 0; page < 4; ++page) read_pages_[window * 4 + page] = bytes ? bytes + page * 0x800 : nullptr;
    }
}

VELNOR_FORCE_INLINE uint8_t Console::Read(uint16_t address) {
    const uint8_t* page = read_pages_[address >> 11];
    const uint64_t cycle = cycle_counter_ + 1;
    if (page && cycle < batch_end_) [[likely]] {
        cycle_counter_ = cycle;
        return open_bus_ = page[address & 0x7FF];
    }
    return Read_Slow(address);
}

VELNOR_FORCE_INLINE void Console::Write(uint16_t address, uint8_t value) {
    const uint64_t cycle = cycle_counter_ + 1;
    if (address < 0x2000 && cycle < batch_end_) [[likely]] {
        cycle_counter_ = cycle;
        impure_cycle_ = cycle;
        open_bus_ = value;
        ram_[address & 0x7FF] = value;
        return;
    }
    Write_Slow(address, value);
}

VELNOR_FORCE_INLINE void Console::Counted(int cycles, uint8_t value, int last_write) {
    if (last_write) impure_cycle_ = cycle_counter_ + uint64_t(last_write);
    cycle_counter_ += uint64_t(cycles);
    open_bus_ = value;
}

}  // namespace nes
