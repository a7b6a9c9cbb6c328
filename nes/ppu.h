// The 2C02 picture processor, advanced one dot at a time by the console
// (three dots per CPU cycle). It owns OAM, palette RAM, the scroll registers
// and the picture; pattern and name-table memory come from the board's
// Ppu_Memory_Map. Its /NMI output is a plain member the console samples.
#pragma once

#include <cstdint>

#include "nes/state.h"

namespace nes {

class Mapper;

class Ppu {
public:
    static constexpr int Width = 256;
    static constexpr int Height = 240;

    Ppu();

    void Attach(Mapper* mapper);
    // Power-up (true) or the reset button (false).
    void Reset(bool power_on);

    // One dot.
    void Tick();

    // $2000-$2007 as the CPU sees them; `reg` is the address's low three bits.
    uint8_t Cpu_Read(int reg);
    uint8_t Cpu_Peek(int reg) const;  // no side effects, for the debugger
    void Cpu_Write(int reg, uint8_t value);

    // Picture: 256 x 240 entries, bits 0-5 the palette colour, bits 6-8 the
    // emphasis bits ($2001 bits 5-7) in force when the dot was drawn.
    const uint16_t* Picture() const { return picture_; }

    int Scanline() const { return scanline_; }  // 0-239 visible, 240 post-render, 241-260 vblank, 261 pre-render
    int Dot() const { return dot_; }            // 0-340
    uint64_t Frame_Count() const { return frame_; }
    uint64_t Dot_Count() const { return dots_; }

    // Set when the dot at scanline 241, dot 1 has run (the picture is complete); the console clears it.
    bool Frame_Ready = false;
    // /NMI asserted (vblank flag and NMI enable both set).
    bool Nmi_Output = false;

    void State(State_Io& io);

private:
    Mapper* mapper_ = nullptr;
    int scanline_ = 0;
    int dot_ = 0;
    uint64_t frame_ = 0;
    uint64_t dots_ = 0;
    uint16_t picture_[Width * Height] = {};
};

}  // namespace nes
