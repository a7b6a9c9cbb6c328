// Machine state: the single definition of every program-wide record.
#include "machine/machine_state.h"

#include <algorithm>

// Provides the storage that the CPU, PPU, cartridge and control code share, converts between the
// seven flag cells and one status byte, and restores start values. Reset_Machine_State also zeroes
// Emu_Flags, so Set_Emu_Flags_Defaults has to run after it, not before.
Cell Cpu_Memory[Memory_Cells];

Cell Reg_A, Reg_X, Reg_Y, Reg_S;
// Wider than a Cell because addresses from 0x8000 up exceed the signed 16-bit maximum of 32767.
int32_t Reg_PC;
Flag Flag_N, Flag_V, Flag_B, Flag_D, Flag_I, Flag_Z, Flag_C;
Cell Cycle_Count;

Opcode_Info Opcode_Table[256];

Cell Cur_Opcode;
int32_t Effective_Addr;
Cell Operand_Value;

uint8_t Ppu_Ctrl, Ppu_Mask, Ppu_Status;
int32_t Vram_Addr;
Flag Vram_Read_Skip;
Cell Oam_Addr;
uint8_t Joypad_State;
int32_t Joypad_Shift;

Cell Ppu_Memory[Memory_Cells];
Cell Sprite_Memory[256];

Rom_Header_Record Rom_Header;
Rom_Info_Record Rom_Info;
std::vector<uint8_t> Rom_Image;

Emu_Flags_Record Emu_Flags;

// Any nonzero flag counts as set: N and C alone give 128 + 1 = 129.
int Compose_Status() {
    return (Flag_N ? 128 : 0) | (Flag_V ? 64 : 0) | (Flag_B ? 16 : 0) | (Flag_D ? 8 : 0) |
           (Flag_I ? 4 : 0) | (Flag_Z ? 2 : 0) | (Flag_C ? 1 : 0);
}

// Bits without a flag cell are dropped, so decomposing 0xFF and composing again yields 0xDF.
void Decompose_Status(int value) {
    Flag_N = (value & 128) ? -1 : 0;
    Flag_V = (value & 64) ? -1 : 0;
    Flag_B = (value & 16) ? -1 : 0;
    Flag_D = (value & 8) ? -1 : 0;
    Flag_I = (value & 4) ? -1 : 0;
    Flag_Z = (value & 2) ? -1 : 0;
    Flag_C = (value & 1) ? -1 : 0;
}

void Reset_Machine_State() {
    std::fill(std::begin(Cpu_Memory), std::end(Cpu_Memory), Cell{0});
    Reg_A = Reg_X = Reg_Y = Reg_S = 0;
    Reg_PC = 0;
    Flag_N = Flag_V = Flag_B = Flag_D = Flag_I = Flag_Z = Flag_C = 0;
    Cycle_Count = 0;
    // Erases mnemonics, modes and cycle counts, so Fill_Opcode_Table must run again before
    // instructions are executed or disassembled.
    std::fill(std::begin(Opcode_Table), std::end(Opcode_Table), Opcode_Info{});
    Cur_Opcode = 0;
    Effective_Addr = 0;
    Operand_Value = 0;
    Ppu_Ctrl = Ppu_Mask = Ppu_Status = 0;
    Vram_Addr = 0;
    Vram_Read_Skip = 0;
    Oam_Addr = 0;
    Joypad_State = 0;
    Joypad_Shift = 0;
    std::fill(std::begin(Ppu_Memory), std::end(Ppu_Memory), Cell{0});
    std::fill(std::begin(Sprite_Memory), std::end(Sprite_Memory), Cell{0});
    Rom_Header = Rom_Header_Record{};
    Rom_Info = Rom_Info_Record{};
    Rom_Image.clear();
    Emu_Flags = Emu_Flags_Record{};
}

// Pause_Flag, Loop_Running and Debug_Command are not written here and keep their current values.
void Set_Emu_Flags_Defaults() {
    Emu_Flags.Debug_Active = 0;
    Emu_Flags.Double_Buffer = -1;
    Emu_Flags.Mode_2X = -1;
    Emu_Flags.Use_Masks = -1;
    Emu_Flags.Dirty_Rect = -1;
    Emu_Flags.Cycles_Per_Line = 86;
    Emu_Flags.Frame_Skip = 1;
    Emu_Flags.Rom_Loaded = 0;
}
