// Machine state: the program-wide records of the emulated NES and of the
// emulator's own control flags. One instance of each, read and written by name
// from every subsystem; there are no accessor layers on purpose.
//
// Value conventions: a cell is a signed 16-bit integer; memory cells and 8-bit
// registers hold 0..255; a flag holds 0 (clear) or -1 (set) and is tested for
// nonzero. Cpu_Memory and Ppu_Memory have one extra cell (0x10000) so that a
// 16-bit value whose low byte sits at 0xFFFF can take its high byte from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Cell = int16_t;
using Flag = int16_t;

constexpr int Memory_Cells = 0x10001;

// ---- CPU memory ------------------------------------------------------------
// 0x0000-0x07FF RAM, 0x8000-0xFFFF PRG ROM, 0x10000 the extra cell (always 0).
extern Cell Cpu_Memory[Memory_Cells];

// ---- CPU registers and flags -------------------------------------------------
extern Cell Reg_A;
extern Cell Reg_X;
extern Cell Reg_Y;
extern Cell Reg_S;      // low byte of the stack address (page 0x01)
extern int32_t Reg_PC;  // index into Cpu_Memory

extern Flag Flag_N;
extern Flag Flag_V;
extern Flag Flag_B;  // its own cell: set by BRK, cleared by the NMI
extern Flag Flag_D;
extern Flag Flag_I;  // nothing tests it: there is no IRQ source
extern Flag Flag_Z;
extern Flag Flag_C;

// Cycles spent inside the current Run_Cpu call.
extern Cell Cycle_Count;

// Status byte N V 0 B D I Z C; bit 5 is never set by composition.
int Compose_Status();
void Decompose_Status(int value);

// ---- Opcode table ------------------------------------------------------------
struct Opcode_Info {
    char Mnemonic[4] = {0, 0, 0, 0};  // exactly 3 characters and a terminator
    Cell Mode = 0;                    // addressing mode 1..13
    Cell Cycles = 0;                  // cycles charged each time it executes
};

extern Opcode_Info Opcode_Table[256];

// ---- Instruction working cells -------------------------------------------------
extern Cell Cur_Opcode;
extern int32_t Effective_Addr;  // keeps its value from one instruction to the next
extern Cell Operand_Value;

// ---- PPU and I/O registers -------------------------------------------------------
extern uint8_t Ppu_Ctrl;
extern uint8_t Ppu_Mask;
extern uint8_t Ppu_Status;
extern int32_t Vram_Addr;
extern Flag Vram_Read_Skip;
extern Cell Oam_Addr;
extern uint8_t Joypad_State;  // bit 0 A, 1 B, 2 Select, 3 Start, 4 Up, 5 Down, 6 Left, 7 Right
extern int32_t Joypad_Shift;

// ---- PPU memory and sprite memory -------------------------------------------------
extern Cell Ppu_Memory[Memory_Cells];
extern Cell Sprite_Memory[256];

// ---- Cartridge records ---------------------------------------------------------------
struct Rom_Header_Record {
    std::string Magic;  // the first three bytes as text
    uint8_t Magic_Byte = 0;
    uint8_t Prg_Pages = 0;
    uint8_t Chr_Pages = 0;
    uint8_t Flags_6 = 0;
    uint8_t Flags_7 = 0;
    uint8_t Reserved[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

struct Rom_Info_Record {
    int32_t Data_Size = 0;
    int32_t Real_Size = 0;
    std::string Internal_Name;
    int16_t Mapper_Number = 0;
    uint8_t Mirror_Vertical = 0;
    uint8_t Battery = 0;
    uint8_t Trainer = 0;
    uint8_t Four_Screen = 0;
    Flag Valid = 0;
    std::string Directory;  // folder of the file, ending in the path separator
    std::string File_Name;  // name without folder, as listed
};

extern Rom_Header_Record Rom_Header;
extern Rom_Info_Record Rom_Info;
extern std::vector<uint8_t> Rom_Image;

// ---- Emulator flags -------------------------------------------------------------------
struct Emu_Flags_Record {
    Cell Cycles_Per_Line = 0;
    Cell Frame_Skip = 0;
    Flag Pause_Flag = 0;
    Flag Loop_Running = 0;
    Flag Rom_Loaded = 0;
    Flag Debug_Active = 0;
    Flag Double_Buffer = 0;
    Flag Mode_2X = 0;
    Flag Use_Masks = 0;
    Cell Debug_Command = 0;  // 0 wait, 1 step, 2 run, 3 run with refresh, 4 close
    Flag Dirty_Rect = 0;
};

extern Emu_Flags_Record Emu_Flags;

// Puts every record above back to its program-start value (all zero, empty
// table). Tests call it so that no test leaks state into the next.
void Reset_Machine_State();

// What the main window's load stores into Emu_Flags (86 cycles per line,
// frame skip 1, the four video flags on, debugger off, no cartridge).
void Set_Emu_Flags_Defaults();
