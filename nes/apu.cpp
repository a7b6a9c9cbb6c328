// Placeholder so the console links while the audio unit is written.
#include "nes/apu.h"

namespace nes {

Apu::Apu() = default;
void Apu::Reset(bool) {}
void Apu::Cpu_Cycle() {}
void Apu::Write(uint16_t, uint8_t) {}
uint8_t Apu::Read_Status() { return 0; }
uint8_t Apu::Peek_Status() const { return 0; }
void Apu::Dmc_Dma_Complete(uint8_t) { Dmc_Dma_Request = false; }
void Apu::State(State_Io&) {}

}  // namespace nes
