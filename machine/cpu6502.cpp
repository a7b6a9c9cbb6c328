// CPU6502: the instruction interpreter, reset and interrupts.
//
// Run_Cpu executes instructions until the cycles spent in the call exceed the
// budget. Each instruction is two lookups: its addressing mode and charge come
// from Opcode_Table and feed one switch over the modes; the operation is a
// second switch over the opcode (a table of plain functions instead measured
// about 10% slower). Every operation is written once, below, and the switch
// only pairs opcodes with it.
//
// Routing is part of the behaviour: the opcode, operand bytes, indirect
// pointers, the stack and the vectors come straight from Cpu_Memory; every
// access an instruction makes at Effective_Addr (the immediate operand
// included) goes through Bus_Read / Bus_Write.
//
// Reg_PC wraps to 16 bits whenever it advances or is loaded, so execution that
// runs past 0xFFFF or a branch across either end continues inside the address
// space; a value stored by Set_PC is masked when the next opcode is fetched.
//
// Inside the run loop the program counter, the cycle count and the working
// cells (Cur_Opcode, Effective_Addr, Operand_Value) are held in a local
// Loop_State, in machine registers rather than memory, and written back before
// anything outside the loop can look at them: the trace hook, the interrupt
// sequence of BRK, the fatal path and the return. Cycle_Count is also brought
// up to date around every bus write, since a DMA adds its cycles to it.
#include "machine/cpu6502.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "machine/machine_state.h"
#include "machine/nes_hardware.h"
#include "machine/services.h"

Cpu_Trace_Function Cpu_Trace_Hook = nullptr;

namespace {

constexpr int Nmi_Vector = 0xFFFA;
constexpr int Reset_Vector = 0xFFFC;
constexpr int Brk_Vector = 0xFFFE;

// The most one instruction can charge: INC abs,X (7) on 0x4014 plus a DMA.
constexpr int Longest_Instruction = 7 + 513;
// Budgets above this run as this, so Cycle_Count never leaves 16 bits.
constexpr int Largest_Budget = 32767 - Longest_Instruction;

// The two dispatch steps must be folded into the run loop; left to itself the
// compiler calls them as functions, which halves the speed.
#define VELNOR_HOT [[gnu::always_inline]] inline

// ---- Small pieces -------------------------------------------------------------

inline Flag As_Flag(bool set) { return set ? -1 : 0; }

inline void Set_NZ(int r) {
    Flag_N = As_Flag(r & 0x80);
    Flag_Z = As_Flag(r == 0);
}

inline int Carry() { return Flag_C ? 1 : 0; }

inline int Word_At(int address) {
    return Cpu_Memory[address] + 256 * Cpu_Memory[(address + 1) & 0xFFFF];
}

// The stack wraps inside page 0x01.
inline void Push(int value) {
    Cpu_Memory[0x100 + (Reg_S & 0xFF)] = static_cast<Cell>(value);
    Reg_S = static_cast<Cell>((Reg_S - 1) & 0xFF);
}

inline int Pull() {
    Reg_S = static_cast<Cell>((Reg_S + 1) & 0xFF);
    return Cpu_Memory[0x100 + Reg_S];
}

// Fatal conditions: message, then the end of the program. Kept out of the loop.
[[gnu::cold, gnu::noinline]] void Stop(const char* text, const char* title = "") { Fatal_Message(text, title); }

[[gnu::cold, gnu::noinline]] void Undefined_Opcode() {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(Cur_Opcode & 0xFF));
    Fatal_Message(std::string("Oh my god ! O opcode: ") + hex +
                  " was not yet emulated and doen't work with this version of Velnor 32 ...");
}

// Shared by BRK and the NMI; `brk` decides Flag_B, which travels in bit 4.
void Interrupt_Sequence(Flag brk, int vector) {
    const int pc = Reg_PC & 0xFFFF;
    Push(pc >> 8);
    Push(pc & 0xFF);
    Flag_B = brk;
    Push(Compose_Status());
    Flag_I = -1;
    Reg_PC = Cpu_Memory[vector] + 256 * Cpu_Memory[vector + 1];
}

// ---- Loop state -------------------------------------------------------------------

struct Loop_State {
    int Pc = Reg_PC;
    int Cycles = 0;
    int Opcode = Cur_Opcode;
    int Ea = Effective_Addr;
    int Value = Operand_Value;
    void Write_Back() const {
        Reg_PC = Pc;
        Cycle_Count = static_cast<Cell>(Cycles);
        Cur_Opcode = static_cast<Cell>(Opcode);
        Effective_Addr = Ea;
        Operand_Value = static_cast<Cell>(Value);
    }
    void Reload() {
        Pc = Reg_PC;
        Cycles = Cycle_Count;
        Opcode = Cur_Opcode;
        Ea = Effective_Addr;
        Value = Operand_Value;
    }
};

inline int Read_Operand(Loop_State& st) {
    st.Value = Bus_Read(st.Ea);
    return st.Value;
}

// Every write an instruction makes goes through here: the bus may start a DMA,
// which charges its cycles to Cycle_Count.
VELNOR_HOT void Write(int address, int value, Loop_State& st) {
    Cycle_Count = static_cast<Cell>(st.Cycles);
    Bus_Write(address, static_cast<Cell>(value));
    st.Cycles = Cycle_Count;
}

// ---- Addressing step -------------------------------------------------------------
// st.Pc points at the first operand byte. Returns false when the program was
// told to end (an undefined opcode).

VELNOR_HOT bool Address_Step(Cell mode, Loop_State& st) {
    const int pc = st.Pc;
    switch (mode) {
    case Mode_Absolute_X:
        st.Ea = (Word_At(pc) + Reg_X) & 0xFFFF;
        st.Pc = (pc + 2) & 0xFFFF;
        return true;
    case Mode_Immediate:  // the operand is read through the bus at its own address
        st.Ea = pc;
        st.Pc = (pc + 1) & 0xFFFF;
        return true;
    case Mode_Relative: {  // only the displacement; Effective_Addr is left alone
        const int lo = Cpu_Memory[pc];
        st.Value = (lo & 0x80) ? lo - 256 : lo;
        st.Pc = (pc + 1) & 0xFFFF;
        return true;
    }
    case Mode_Absolute_Y:
        st.Ea = (Word_At(pc) + Reg_Y) & 0xFFFF;
        st.Pc = (pc + 2) & 0xFFFF;
        return true;
    case Mode_Absolute:
        st.Ea = Word_At(pc);
        st.Pc = (pc + 2) & 0xFFFF;
        return true;
    case Mode_Zero_Page:
        st.Ea = Cpu_Memory[pc];
        st.Pc = (pc + 1) & 0xFFFF;
        return true;
    case Mode_Zero_Page_X:
        st.Ea = (Cpu_Memory[pc] + Reg_X) & 0xFF;
        st.Pc = (pc + 1) & 0xFFFF;
        return true;
    case Mode_Zero_Page_Y:
        st.Ea = (Cpu_Memory[pc] + Reg_Y) & 0xFF;
        st.Pc = (pc + 1) & 0xFFFF;
        return true;
    case Mode_Implied:
        return true;
    case Mode_Indirect_X: {  // pointer high byte from p + 1, no zero-page wrap
        const int p = (Cpu_Memory[pc] + Reg_X) & 0xFF;
        st.Ea = Cpu_Memory[p] + 256 * Cpu_Memory[p + 1];
        st.Pc = (pc + 1) & 0xFFFF;
        return true;
    }
    case Mode_Indirect_Y: {  // pointer high byte from p + 1, no zero-page wrap
        const int p = Cpu_Memory[pc];
        st.Ea = (Cpu_Memory[p] + 256 * Cpu_Memory[p + 1] + Reg_Y) & 0xFFFF;
        st.Pc = (pc + 1) & 0xFFFF;
        return true;
    }
    case Mode_Indirect: {  // high byte from q + 1, no page wrap; 0xFFFF takes it from the extra cell
        const int q = Word_At(pc) & 0xFFFF;
        st.Ea = Cpu_Memory[q] + 256 * Cpu_Memory[q + 1];
        st.Pc = (pc + 2) & 0xFFFF;
        return true;
    }
    default:
        st.Write_Back();
        Undefined_Opcode();
        return false;
    }
}

// ---- Operations, each written once ----------------------------------------------------

inline void Load(Cell& reg, Loop_State& st) {
    reg = static_cast<Cell>(Read_Operand(st));
    Set_NZ(reg);
}

inline void Store(Cell reg, Loop_State& st) { Write(st.Ea, reg, st); }

inline void Transfer(Cell& destination, Cell source) {
    destination = source;
    Set_NZ(source);
}

inline void And(Loop_State& st) {
    Reg_A = static_cast<Cell>(Reg_A & Read_Operand(st));
    Set_NZ(Reg_A);
}

inline void Ora(Loop_State& st) {
    Reg_A = static_cast<Cell>(Reg_A | Read_Operand(st));
    Set_NZ(Reg_A);
}

inline void Eor(Loop_State& st) {
    Reg_A = static_cast<Cell>(Reg_A ^ Read_Operand(st));
    Set_NZ(Reg_A);
}

inline int Signed_Byte(int v) { return (v & 0x80) ? v - 256 : v; }

// Binary only: decimal mode ends the program before the operand is read.
inline bool Adc(Loop_State& st) {
    if (Flag_D) {
        st.Write_Back();
        Stop("ADC in decimal mode not implemented yet");
        return false;
    }
    const int m = Read_Operand(st);
    const int s = Reg_A + m + Carry();
    const int signed_sum = Signed_Byte(Reg_A) + Signed_Byte(m) + Carry();
    Flag_C = As_Flag(s & 0x100);
    Flag_V = As_Flag(signed_sum < -128 || signed_sum > 127);
    Reg_A = static_cast<Cell>(s & 0xFF);
    Set_NZ(Reg_A);
    return true;
}

inline bool Sbc(Loop_State& st) {
    if (Flag_D) {
        st.Write_Back();
        Stop("SBC em modo decimal não implementado (ainda)");
        return false;
    }
    const int m = Read_Operand(st);
    const int borrow = 1 - Carry();
    const int s = Reg_A - m - borrow;
    const int signed_difference = Signed_Byte(Reg_A) - Signed_Byte(m) - borrow;
    Flag_C = As_Flag(s >= 0);
    Flag_V = As_Flag(signed_difference < -128 || signed_difference > 127);
    Reg_A = static_cast<Cell>(s & 0xFF);
    Set_NZ(Reg_A);
    return true;
}

// The unreduced difference is left in Operand_Value.
inline void Compare(Cell reg, Loop_State& st) {
    const int d = reg - Bus_Read(st.Ea);
    st.Value = d;
    Flag_C = As_Flag(d >= 0);
    Flag_Z = As_Flag(d == 0);
    Flag_N = As_Flag(d & 0x80);
}

inline void Bit(Loop_State& st) {
    const int m = Read_Operand(st);
    Flag_N = As_Flag(m & 0x80);
    Flag_V = As_Flag(m & 0x40);
    Flag_Z = As_Flag((Reg_A & m) == 0);
}

// Shifts, rotates, increments and decrements compute on a value; the memory
// and register forms below only say where the value comes from and goes to.
inline int Asl(int v) {
    Flag_C = As_Flag(v & 0x80);
    const int r = (v * 2) & 0xFF;
    Set_NZ(r);
    return r;
}

inline int Lsr(int v) {
    Flag_C = As_Flag(v & 0x01);
    const int r = v / 2;
    Flag_Z = As_Flag(r == 0);
    Flag_N = 0;
    return r;
}

inline int Rol(int v) {
    const int r = (v * 2 + Carry()) & 0xFF;
    Flag_C = As_Flag(v & 0x80);
    Set_NZ(r);
    return r;
}

inline int Ror(int v) {
    const int r = (v + 256 * Carry()) / 2;
    Flag_C = As_Flag(v & 0x01);
    Set_NZ(r);
    return r;
}

inline int Inc(int v) {
    const int r = (v + 1) & 0xFF;
    Set_NZ(r);
    return r;
}

inline int Dec(int v) {
    const int r = (v - 1) & 0xFF;
    Set_NZ(r);
    return r;
}

// Read through the bus, compute, write back through the bus to the same address.
template <int (*Compute)(int)>
inline void Modify_Memory(Loop_State& st) {
    st.Value = Compute(Bus_Read(st.Ea));
    Write(st.Ea, st.Value, st);
}

template <int (*Compute)(int)>
inline void Modify_Register(Cell& reg) {
    reg = static_cast<Cell>(Compute(reg));
}

// A taken branch costs one cycle more, whatever page the target is on.
inline void Branch(bool condition, Loop_State& st) {
    if (condition) {
        st.Pc = (st.Pc + st.Value) & 0xFFFF;
        st.Cycles += 1;
    }
}

inline void Jsr(Loop_State& st) {
    const int last_byte = (st.Pc - 1) & 0xFFFF;  // JSR at a pushes a + 2
    Push(last_byte >> 8);
    Push(last_byte & 0xFF);
    st.Pc = st.Ea & 0xFFFF;
}

inline void Rts(Loop_State& st) {
    const int lo = Pull();
    const int hi = Pull();
    st.Pc = (lo + 256 * hi + 1) & 0xFFFF;
}

inline void Rti(Loop_State& st) {
    Decompose_Status(Pull());
    const int lo = Pull();
    const int hi = Pull();
    st.Pc = lo + 256 * hi;
}

// PHP pushes bit 2 as 1 whatever Flag_I holds; bit 4 is Flag_B.
inline void Php() { Push(Compose_Status() | 0x04); }

inline void Pla() {
    Reg_A = static_cast<Cell>(Pull());
    Set_NZ(Reg_A);
}

// BRK is one byte long here: it pushes the address of the byte after the opcode.
inline void Brk(Loop_State& st) {
    st.Write_Back();
    Interrupt_Sequence(-1, Brk_Vector);
    st.Reload();
}

// Reads the operand and writes the same value back; nothing else changes.
inline bool Tsb(Loop_State& st) {
    if (Flag_D) {
        st.Write_Back();
        Stop("TSB Opcode, not fully implemented", "Sorry !");
        return false;
    }
    Read_Operand(st);
    Write(st.Ea, st.Value, st);
    return true;
}

// ---- Operation dispatch ---------------------------------------------------------
// Returns false when the program was told to end.

VELNOR_HOT bool Operate(int opcode, Loop_State& st) {
    switch (opcode) {
    case 0xA9: case 0xA5: case 0xB5: case 0xAD: case 0xBD: case 0xB9: case 0xA1: case 0xB1: Load(Reg_A, st); break;
    case 0xA2: case 0xA6: case 0xB6: case 0xAE: case 0xBE: Load(Reg_X, st); break;
    case 0xA0: case 0xA4: case 0xB4: case 0xAC: case 0xBC: Load(Reg_Y, st); break;
    // 0x83 stores at whatever Effective_Addr still holds: its operand is a displacement
    case 0x85: case 0x95: case 0x8D: case 0x9D: case 0x99: case 0x81: case 0x91: case 0x83: Store(Reg_A, st); break;
    case 0x86: case 0x96: case 0x8E: Store(Reg_X, st); break;
    case 0x84: case 0x94: case 0x8C: Store(Reg_Y, st); break;
    case 0xAA: Transfer(Reg_X, Reg_A); break;
    case 0xA8: Transfer(Reg_Y, Reg_A); break;
    case 0x8A: Transfer(Reg_A, Reg_X); break;
    case 0x98: Transfer(Reg_A, Reg_Y); break;
    case 0xBA: Transfer(Reg_X, Reg_S); break;
    case 0x9A: Reg_S = Reg_X; break;  // TXS leaves the flags alone

    case 0x29: case 0x25: case 0x35: case 0x2D: case 0x3D: case 0x39: case 0x21: case 0x31: And(st); break;
    case 0x09: case 0x05: case 0x15: case 0x0D: case 0x1D: case 0x19: case 0x01: case 0x11: Ora(st); break;
    case 0x49: case 0x45: case 0x55: case 0x4D: case 0x5D: case 0x59: case 0x41: case 0x51: Eor(st); break;
    case 0x69: case 0x65: case 0x75: case 0x6D: case 0x7D: case 0x79: case 0x61: case 0x71: return Adc(st);
    case 0xE9: case 0xE5: case 0xF5: case 0xED: case 0xFD: case 0xF9: case 0xE1: case 0xF1: return Sbc(st);
    case 0xC9: case 0xC5: case 0xD5: case 0xCD: case 0xDD: case 0xD9: case 0xC1: case 0xD1: Compare(Reg_A, st); break;
    case 0xE0: case 0xE4: case 0xEC: Compare(Reg_X, st); break;
    case 0xC0: case 0xC4: case 0xCC: Compare(Reg_Y, st); break;
    case 0x24: case 0x2C: Bit(st); break;

    case 0x06: case 0x16: case 0x0E: case 0x1E: Modify_Memory<Asl>(st); break;
    case 0x46: case 0x56: case 0x4E: case 0x5E: Modify_Memory<Lsr>(st); break;
    case 0x26: case 0x36: case 0x2E: case 0x3E: Modify_Memory<Rol>(st); break;
    case 0x66: case 0x76: case 0x6E: case 0x7E: Modify_Memory<Ror>(st); break;
    case 0xE6: case 0xF6: case 0xEE: case 0xFE: Modify_Memory<Inc>(st); break;
    case 0xC6: case 0xD6: case 0xCE: case 0xDE: Modify_Memory<Dec>(st); break;
    case 0x0A: Modify_Register<Asl>(Reg_A); break;
    case 0x4A: Modify_Register<Lsr>(Reg_A); break;
    case 0x2A: Modify_Register<Rol>(Reg_A); break;
    case 0x6A: Modify_Register<Ror>(Reg_A); break;
    case 0xE8: Modify_Register<Inc>(Reg_X); break;
    case 0xC8: Modify_Register<Inc>(Reg_Y); break;
    case 0xCA: Modify_Register<Dec>(Reg_X); break;
    case 0x88: Modify_Register<Dec>(Reg_Y); break;

    case 0x48: Push(Reg_A); break;
    case 0x68: Pla(); break;
    case 0x08: Php(); break;
    case 0x28: Decompose_Status(Pull()); break;
    case 0x20: Jsr(st); break;
    case 0x60: Rts(st); break;
    case 0x40: Rti(st); break;
    case 0x4C: case 0x6C: st.Pc = st.Ea & 0xFFFF; break;
    case 0x00: Brk(st); break;
    case 0x10: Branch(!Flag_N, st); break;
    case 0x30: Branch(Flag_N, st); break;
    case 0x50: Branch(!Flag_V, st); break;
    case 0x70: Branch(Flag_V, st); break;
    case 0x90: Branch(!Flag_C, st); break;
    case 0xB0: Branch(Flag_C, st); break;
    case 0xD0: Branch(!Flag_Z, st); break;
    case 0xF0: Branch(Flag_Z, st); break;
    case 0x18: Flag_C = 0; break;
    case 0x38: Flag_C = -1; break;
    case 0x58: Flag_I = 0; break;
    case 0x78: Flag_I = -1; break;
    case 0xB8: Flag_V = 0; break;
    case 0xD8: Flag_D = 0; break;
    case 0xF8: Flag_D = -1; break;
    case 0xEA: break;  // NOP
    case 0x04: case 0x0C: return Tsb(st);
    default: break;  // undefined opcodes never get here: the addressing step ended the program
    }
    return true;
}

// One instruction: fetch, charge, address, operate. False when the program was
// told to end, so that nothing further is touched if End_Program returns.
VELNOR_HOT bool Execute_Instruction(Loop_State& st) {
    const int pc = st.Pc & 0xFFFF;
    const int opcode = Cpu_Memory[pc] & 0xFF;
    st.Opcode = opcode;
    st.Pc = (pc + 1) & 0xFFFF;
    const Opcode_Info& info = Opcode_Table[opcode];
    st.Cycles += info.Cycles;
    if (!Address_Step(info.Mode, st)) return false;
    return Operate(opcode, st);
}

template <bool Traced>
int16_t Run_Loop(int16_t budget, Cpu_Trace_Function hook) {
    const int limit = std::min<int>(budget, Largest_Budget);
    Loop_State st;
    while (st.Cycles <= limit) {
        if constexpr (Traced) {
            st.Write_Back();
            hook();
            st.Reload();
        }
        if (!Execute_Instruction(st)) return static_cast<int16_t>(budget - Cycle_Count);
    }
    st.Write_Back();
    return static_cast<int16_t>(budget - st.Cycles);
}

}  // namespace

int16_t Run_Cpu(int16_t budget) {
    const Cpu_Trace_Function hook = Cpu_Trace_Hook;  // looked at once per call
    return hook ? Run_Loop<true>(budget, hook) : Run_Loop<false>(budget, nullptr);
}

// S starts at 0xFF and I clear; Flag_B, RAM and the I/O registers keep their values.
void Reset_Cpu() {
    Reg_S = 0xFF;
    Reg_A = Reg_X = Reg_Y = 0;
    Flag_N = Flag_C = Flag_V = Flag_D = Flag_I = Flag_Z = 0;
    Reg_PC = Cpu_Memory[Reset_Vector] + 256 * Cpu_Memory[Reset_Vector + 1];
}

// Not blocked by Flag_I: whether to raise it is the frame loop's decision.
void Raise_Nmi() { Interrupt_Sequence(0, Nmi_Vector); }

int32_t Get_PC() { return Reg_PC; }

void Set_PC(int32_t value) { Reg_PC = value; }
