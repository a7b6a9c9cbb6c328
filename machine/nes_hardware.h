// NES_Hardware: what a CPU read or write of one address means (RAM mirrors,
// PPU registers, sprite DMA, joypad port, cartridge ROM). Only the interpreter
// calls these; everything else touches Cpu_Memory directly.
//
// Bus_Read and Bus_Write are one ordered chain of address ranges each, read top
// to bottom like the memory map. They live here, inline, because the
// interpreter sends every operand through them and RAM / ROM must cost no
// call; the I/O registers behind them are in nes_hardware.cpp.
#pragma once

#include <cstdint>

#include "machine/machine_state.h"

// The I/O registers (nes_hardware.cpp). Addresses are already decoded to their range.
void Ppu_Register_Write(int32_t address, Cell value);  // 0x2000-0x3FFF
Cell Ppu_Register_Read(int32_t address);               // 0x2000-0x3FFF
void Sprite_Dma(Cell page);                            // 0x4014
void Joypad_Strobe();                                  // 0x4016 write
Cell Joypad_Read();                                    // 0x4016 read

inline void Bus_Write(int32_t address, Cell value) {
    if (address < 0) return;                       // not decoded
    if (address <= 0x1FFF) {                       // 2 KiB RAM, mirrored four times
        Cpu_Memory[address & 0x7FF] = value;
    } else if (address <= 0x3FFF) {                // eight PPU registers, mirrored every 8 bytes
        Ppu_Register_Write(address, value);
    } else if (address == 0x4014) {                // sprite DMA
        Sprite_Dma(value);
    } else if (address == 0x4016) {                // joypad strobe
        Joypad_Strobe();
    }
    // sound registers, 0x4015, 0x4017, cartridge space and ROM: ignored
}

inline Cell Bus_Read(int32_t address) {
    if (address < 0) return 0;                               // not decoded
    if (address <= 0x1FFF) return Cpu_Memory[address & 0x7FF];  // RAM and its mirrors
    if (address <= 0x3FFF) return Ppu_Register_Read(address);  // PPU registers
    if (address <= 0x4015) return 0;                         // sound, DMA port
    if (address == 0x4016) return Joypad_Read();             // joypad 1
    if (address <= 0x4FFF) return 0;                         // 0x4017, expansion
    if (address <= 0xFFFF) return Cpu_Memory[address];      // never-written cells below 0x8000, PRG ROM above
    return 0;                                                // above the 16-bit space
}
