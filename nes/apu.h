// The 2A03's audio unit, advanced one CPU cycle at a time by the console:
// pulse, triangle, noise and DMC channels, the frame counter with its IRQ,
// and the DMC's sample fetches, which the console carries out (stalling the
// CPU) when Dmc_Dma_Request is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nes/state.h"

namespace nes {

class Apu {
public:
    Apu();

    // Power-up (true) or the reset button (false): a reset silences the
    // channels ($4015 = 0) and keeps the frame counter mode as the hardware does.
    void Reset(bool power_on);

    // One CPU cycle.
    void Cpu_Cycle();

    // $4000-$4013, $4015, $4017.
    void Write(uint16_t address, uint8_t value);
    // $4015: reading clears the frame interrupt flag.
    uint8_t Read_Status();
    uint8_t Peek_Status() const;

    // Frame or DMC interrupt pending (level).
    bool Irq = false;

    // The DMC wants the byte at Dmc_Dma_Address; the console fetches it
    // (stalling the CPU) and hands it over with Dmc_Dma_Complete.
    bool Dmc_Dma_Request = false;
    uint16_t Dmc_Dma_Address = 0;
    void Dmc_Dma_Complete(uint8_t value);

    void State(State_Io& io);
};

}  // namespace nes
