// NES_Hardware: the CPU bus. Each operation is one ordered chain of address
// ranges, read top to bottom like the memory map. Only the interpreter calls
// Bus_Read / Bus_Write; reset, NMI, DMA, mounting and the debugger go straight
// to Cpu_Memory.
//
// Deliberate differences from the real PPU, kept as this emulator's behaviour:
// no write toggle on 0x2006 (each write shifts the low byte up), a read-skip
// instead of the read buffer on 0x2007, Vram_Addr wrapping at 0x8000, and
// Oam_Addr sticking at 255 instead of wrapping.
#include "machine/nes_hardware.h"

namespace {

constexpr int Oam_Last = 255;

void Oam_Step() {
    if (++Oam_Addr > Oam_Last) Oam_Addr = Oam_Last;  // clamps, does not wrap
}

void Vram_Step() {
    Vram_Addr += (Ppu_Ctrl & 0x04) ? 32 : 1;
    if (Vram_Addr > 0x7FFF) Vram_Addr -= 0x8000;  // wraps at 0x8000, once
}

// Copies one page straight from the cells (no mirroring, no decoding).
void Sprite_Dma(Cell page) {
    const int base = (page & 0xFF) * 256;
    for (int i = 0; i < 256; ++i) Sprite_Memory[i] = Cpu_Memory[base + i];
    Cycle_Count = static_cast<Cell>(Cycle_Count + 513);
}

void Ppu_Register_Write(int32_t address, Cell value) {
    switch (address & 7) {
    case 0: Ppu_Ctrl = static_cast<uint8_t>(value); break;
    case 1: Ppu_Mask = static_cast<uint8_t>(value); break;
    case 3: Oam_Addr = static_cast<Cell>(value & 0xFF); break;
    case 4:
        Sprite_Memory[Oam_Addr] = value;
        Oam_Step();
        break;
    case 6:  // no toggle: the previous low byte moves up
        Vram_Addr = (Vram_Addr & 0xFF) * 256 + (value & 0xFF);
        Vram_Read_Skip = -1;
        break;
    case 7:
        Ppu_Memory[Vram_Addr] = value;
        Vram_Step();
        break;
    default: break;  // 2 status, 5 scroll: ignored
    }
}

Cell Ppu_Register_Read(int32_t address) {
    switch (address & 7) {
    case 2: {
        const Cell status = Ppu_Status;
        Ppu_Status &= 0x3F;  // vertical blank and sprite 0 hit clear on read
        return status;
    }
    case 4: {
        const Cell value = Sprite_Memory[Oam_Addr];
        Oam_Step();
        return value;
    }
    case 7: {
        if (Vram_Read_Skip) {  // first read after setting the address gives 0
            Vram_Read_Skip = 0;
            return 0;
        }
        const Cell value = Ppu_Memory[Vram_Addr];
        Vram_Step();
        return value;
    }
    default: return 0;
    }
}

Cell Joypad_Read() {
    const Cell result = ((Joypad_Shift & 0xFF) & Joypad_State) ? 0x41 : 0x40;
    Joypad_Shift *= 2;
    if (Joypad_Shift > 0x200) Joypad_Shift = 0x200;
    return result;
}

}  // namespace

void Bus_Write(int32_t address, Cell value) {
    if (address < 0) return;
    if (address <= 0x1FFF) {
        Cpu_Memory[address & 0x7FF] = value;  // 2 KiB RAM, mirrored four times
    } else if (address <= 0x3FFF) {
        Ppu_Register_Write(address, value);  // eight registers, mirrored every 8 bytes
    } else if (address == 0x4014) {
        Sprite_Dma(value);
    } else if (address == 0x4016) {
        Joypad_Shift = 1;  // strobe, whatever the value
    }
    // sound registers, 0x4017, cartridge space and ROM: ignored
}

Cell Bus_Read(int32_t address) {
    if (address < 0) return 0;
    if (address <= 0x1FFF) return Cpu_Memory[address & 0x7FF];
    if (address <= 0x3FFF) return Ppu_Register_Read(address);
    if (address <= 0x4015) return 0;
    if (address == 0x4016) return Joypad_Read();
    if (address <= 0x4FFF) return 0;
    if (address <= 0xFFFF) return Cpu_Memory[address];  // never-written cells below 0x8000, PRG ROM above
    return 0;
}
