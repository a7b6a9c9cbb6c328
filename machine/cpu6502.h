// CPU6502: the opcode table, the interpreter, reset and interrupts, and the two
// text builders of the debugger (disassembly line and register display).
#pragma once

#include <cstdint>
#include <string>

#include "machine/machine_state.h"

// Addressing modes, the numbers stored in Opcode_Info::Mode.
enum Address_Mode : Cell {
    Mode_Absolute_X = 1,
    Mode_Immediate = 2,
    Mode_Relative = 3,
    Mode_Absolute_Y = 4,
    Mode_Absolute = 5,
    Mode_Zero_Page = 6,
    Mode_Zero_Page_X = 7,
    Mode_Zero_Page_Y = 8,
    Mode_Implied = 9,  // also the accumulator forms of ASL, LSR, ROL, ROR
    Mode_Indirect_X = 10,
    Mode_Indirect_Y = 11,
    Mode_Indirect = 12,  // JMP only
    Mode_Undefined = 13,
};

// Writes the 256 entries of Opcode_Table. Called once when the main window loads.
void Fill_Opcode_Table();

// Runs instructions until the cycles spent in this call exceed budget; returns
// budget - Cycle_Count (negative when at least one instruction ran).
int16_t Run_Cpu(int16_t budget);

void Reset_Cpu();
void Raise_Nmi();
int32_t Get_PC();
void Set_PC(int32_t value);

// Called before every instruction while set (the runner's --trace). Run_Cpu
// looks at it once per call, so an untraced run pays nothing per instruction.
using Cpu_Trace_Function = void (*)();
extern Cpu_Trace_Function Cpu_Trace_Hook;

// Text line of the instruction at Reg_PC; advances Reg_PC past it.
std::string Disassemble_Next();
// Three lines separated by CR LF: PC/SP, A/X/Y, flags.
std::string Register_Text();
