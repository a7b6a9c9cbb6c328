// Placeholder timing only (dot counter, frame flag) so the console links
// while the picture processor is written.
#include "nes/ppu.h"

namespace nes {

Ppu::Ppu() = default;
void Ppu::Attach(Mapper* mapper) { mapper_ = mapper; }
void Ppu::Reset(bool) { scanline_ = 0; dot_ = 0; }

void Ppu::Tick() {
    ++dots_;
    if (++dot_ == 341) {
        dot_ = 0;
        if (++scanline_ == 262) { scanline_ = 0; ++frame_; }
    }
    if (scanline_ == 241 && dot_ == 1) Frame_Ready = true;
}

uint8_t Ppu::Cpu_Read(int) { return 0; }
uint8_t Ppu::Cpu_Peek(int) const { return 0; }
void Ppu::Cpu_Write(int, uint8_t) {}
void Ppu::State(State_Io& io) { io(scanline_); io(dot_); io(frame_); io(dots_); }

}  // namespace nes
