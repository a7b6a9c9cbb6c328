// The CPU's side of the console: Cpu<Console> is instantiated here and only
// here (console.h declares it extern), with the bus cycles its opcodes inline
// (console_bus.h) and the instruction loop that steps it. So an edit to the
// rest of the bus, the DMA or the save states (console.cpp) leaves the 256
// opcode bodies alone.
#include "nes/console.h"
#include "nes/console_bus.h"

namespace nes {

template class Cpu<Console>;

void Console::Run_Until(bool frame) {
    if (!board_) return;
    stopped_by_watch_ = false;
    // Batched cycles only where nothing looks between instructions.
    batching_ = !(watch_ || record_events_ || Before_Instruction);
    clocked_cycle_ = cycle_counter_;  // settled whenever no run is under way
    Plan_Batch();
    if (watch_ || record_events_) [[unlikely]] {
        Run_Watched(frame);
        return;
    }
    if (Before_Instruction) {
        do {
            if (cpu_.Halted) break;
            if (!cpu_.Interrupt_Pending()) Before_Instruction(*this);
            cpu_.Step();
        } while (frame && !ppu_.frame_ready_);
    } else if (frame) {
        cpu_.Run([this] { return ppu_.frame_ready_; });
    } else {
        cpu_.Step();
    }
    Settle_Clock();
    batching_ = false;
    batch_end_ = 0;
}

}  // namespace nes
