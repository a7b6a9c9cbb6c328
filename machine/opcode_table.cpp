// Opcode table: mnemonic, addressing mode and cycle charge of every opcode byte.
//
// The grid below is the table itself, laid out as a data sheet: rows by the high
// nibble of the opcode, columns by the low nibble. The cycle counts are this
// emulator's timing, not the data sheet's: every immediate form costs 3, the
// zero-page stores cost 2, and three entries (0x04, 0x0C TSB, 0x83 STA with a
// relative operand) exist that a plain NMOS 6502 table does not have.
#include <algorithm>
#include <string_view>

#include "machine/cpu6502.h"

namespace {

constexpr Cell ABX = Mode_Absolute_X;
constexpr Cell IMM = Mode_Immediate;
constexpr Cell REL = Mode_Relative;
constexpr Cell ABY = Mode_Absolute_Y;
constexpr Cell ABS = Mode_Absolute;
constexpr Cell ZPG = Mode_Zero_Page;
constexpr Cell ZPX = Mode_Zero_Page_X;
constexpr Cell ZPY = Mode_Zero_Page_Y;
constexpr Cell IMP = Mode_Implied;
constexpr Cell IZX = Mode_Indirect_X;
constexpr Cell IZY = Mode_Indirect_Y;
constexpr Cell IND = Mode_Indirect;
constexpr Cell UND = Mode_Undefined;

// clang-format off
constexpr Opcode_Info Grid[256] = {
    // 0              1              2              3              4              5              6              7              8              9              A              B              C              D              E              F
    {"BRK",IMP,7}, {"ORA",IZX,6}, {"---",UND,0}, {"---",UND,0}, {"TSB",ZPG,5}, {"ORA",ZPG,3}, {"ASL",ZPG,5}, {"---",UND,0}, {"PHP",IMP,3}, {"ORA",IMM,3}, {"ASL",IMP,2}, {"---",UND,0}, {"TSB",ABS,4}, {"ORA",ABS,4}, {"ASL",ABS,6}, {"---",UND,0},  // 0
    {"BPL",REL,2}, {"ORA",IZY,5}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"ORA",ZPX,4}, {"ASL",ZPX,6}, {"---",UND,0}, {"CLC",IMP,2}, {"ORA",ABY,4}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"ORA",ABX,4}, {"ASL",ABX,7}, {"---",UND,0},  // 1
    {"JSR",ABS,6}, {"AND",IZX,6}, {"---",UND,0}, {"---",UND,0}, {"BIT",ZPG,3}, {"AND",ZPG,3}, {"ROL",ZPG,5}, {"---",UND,0}, {"PLP",IMP,4}, {"AND",IMM,3}, {"ROL",IMP,2}, {"---",UND,0}, {"BIT",ABS,4}, {"AND",ABS,4}, {"ROL",ABS,6}, {"---",UND,0},  // 2
    {"BMI",REL,2}, {"AND",IZY,5}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"AND",ZPX,4}, {"ROL",ZPX,6}, {"---",UND,0}, {"SEC",IMP,2}, {"AND",ABY,4}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"AND",ABX,4}, {"ROL",ABX,7}, {"---",UND,0},  // 3
    {"RTI",IMP,6}, {"EOR",IZX,6}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"EOR",ZPG,3}, {"LSR",ZPG,5}, {"---",UND,0}, {"PHA",IMP,3}, {"EOR",IMM,3}, {"LSR",IMP,2}, {"---",UND,0}, {"JMP",ABS,3}, {"EOR",ABS,4}, {"LSR",ABS,6}, {"---",UND,0},  // 4
    {"BVC",REL,2}, {"EOR",IZY,5}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"EOR",ZPX,4}, {"LSR",ZPX,6}, {"---",UND,0}, {"CLI",IMP,2}, {"EOR",ABY,4}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"EOR",ABX,4}, {"LSR",ABX,7}, {"---",UND,0},  // 5
    {"RTS",IMP,6}, {"ADC",IZX,6}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"ADC",ZPG,3}, {"ROR",ZPG,5}, {"---",UND,0}, {"PLA",IMP,4}, {"ADC",IMM,3}, {"ROR",IMP,2}, {"---",UND,0}, {"JMP",IND,5}, {"ADC",ABS,4}, {"ROR",ABS,6}, {"---",UND,0},  // 6
    {"BVS",REL,2}, {"ADC",IZY,5}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"ADC",ZPX,4}, {"ROR",ZPX,6}, {"---",UND,0}, {"SEI",IMP,2}, {"ADC",ABY,4}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"ADC",ABX,4}, {"ROR",ABX,7}, {"---",UND,0},  // 7
    {"---",UND,0}, {"STA",IZX,6}, {"---",UND,0}, {"STA",REL,4}, {"STY",ZPG,2}, {"STA",ZPG,2}, {"STX",ZPG,2}, {"---",UND,0}, {"DEY",IMP,2}, {"---",UND,0}, {"TXA",IMP,2}, {"---",UND,0}, {"STY",ABS,4}, {"STA",ABS,4}, {"STX",ABS,4}, {"---",UND,0},  // 8
    {"BCC",REL,2}, {"STA",IZY,6}, {"---",UND,0}, {"---",UND,0}, {"STY",ZPX,4}, {"STA",ZPX,4}, {"STX",ZPY,4}, {"---",UND,0}, {"TYA",IMP,2}, {"STA",ABY,5}, {"TXS",IMP,2}, {"---",UND,0}, {"---",UND,0}, {"STA",ABX,5}, {"---",UND,0}, {"---",UND,0},  // 9
    {"LDY",IMM,3}, {"LDA",IZX,6}, {"LDX",IMM,3}, {"---",UND,0}, {"LDY",ZPG,3}, {"LDA",ZPG,3}, {"LDX",ZPG,3}, {"---",UND,0}, {"TAY",IMP,2}, {"LDA",IMM,3}, {"TAX",IMP,2}, {"---",UND,0}, {"LDY",ABS,4}, {"LDA",ABS,4}, {"LDX",ABS,4}, {"---",UND,0},  // A
    {"BCS",REL,2}, {"LDA",IZY,5}, {"---",UND,0}, {"---",UND,0}, {"LDY",ZPX,4}, {"LDA",ZPX,4}, {"LDX",ZPY,4}, {"---",UND,0}, {"CLV",IMP,2}, {"LDA",ABY,4}, {"TSX",IMP,2}, {"---",UND,0}, {"LDY",ABX,4}, {"LDA",ABX,4}, {"LDX",ABY,4}, {"---",UND,0},  // B
    {"CPY",IMM,3}, {"CMP",IZX,6}, {"---",UND,0}, {"---",UND,0}, {"CPY",ZPG,3}, {"CMP",ZPG,3}, {"DEC",ZPG,5}, {"---",UND,0}, {"INY",IMP,2}, {"CMP",IMM,3}, {"DEX",IMP,2}, {"---",UND,0}, {"CPY",ABS,4}, {"CMP",ABS,4}, {"DEC",ABS,6}, {"---",UND,0},  // C
    {"BNE",REL,2}, {"CMP",IZY,5}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"CMP",ZPX,4}, {"DEC",ZPX,6}, {"---",UND,0}, {"CLD",IMP,2}, {"CMP",ABY,4}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"CMP",ABX,4}, {"DEC",ABX,7}, {"---",UND,0},  // D
    {"CPX",IMM,3}, {"SBC",IZX,6}, {"---",UND,0}, {"---",UND,0}, {"CPX",ZPG,3}, {"SBC",ZPG,3}, {"INC",ZPG,5}, {"---",UND,0}, {"INX",IMP,2}, {"SBC",IMM,3}, {"NOP",IMP,2}, {"---",UND,0}, {"CPX",ABS,4}, {"SBC",ABS,4}, {"INC",ABS,6}, {"---",UND,0},  // E
    {"BEQ",REL,2}, {"SBC",IZY,5}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"SBC",ZPX,4}, {"INC",ZPX,6}, {"---",UND,0}, {"SED",IMP,2}, {"SBC",ABY,4}, {"---",UND,0}, {"---",UND,0}, {"---",UND,0}, {"SBC",ABX,4}, {"INC",ABX,7}, {"---",UND,0},  // F
};
// clang-format on

constexpr bool Is_Undefined(const Opcode_Info& e) {
    return std::string_view(e.Mnemonic) == "---";
}

constexpr int Count_Defined() {
    int n = 0;
    for (const Opcode_Info& e : Grid) n += Is_Undefined(e) ? 0 : 1;
    return n;
}

// Mode 13 and "---" go together, always with no charge; every other mode is 1..12.
constexpr bool Undefined_Entries_Consistent() {
    for (const Opcode_Info& e : Grid) {
        if ((e.Mode == UND) != Is_Undefined(e)) return false;
        if (e.Mode == UND && e.Cycles != 0) return false;
        if (e.Mode < 1 || e.Mode > UND) return false;
        if (e.Mode != UND && e.Cycles < 2) return false;  // one-instruction debugger steps rely on it
    }
    return true;
}

// Every immediate form is charged 3 cycles in this emulator.
constexpr bool Immediate_Costs_Three() {
    for (const Opcode_Info& e : Grid)
        if (e.Mode == IMM && e.Cycles != 3) return false;
    return true;
}

constexpr bool Entry_Is(int opcode, std::string_view mnemonic, Cell mode, Cell cycles) {
    return std::string_view(Grid[opcode].Mnemonic) == mnemonic && Grid[opcode].Mode == mode &&
           Grid[opcode].Cycles == cycles;
}

static_assert(Count_Defined() == 154, "151 documented opcodes plus 0x04, 0x0C and 0x83");
static_assert(Undefined_Entries_Consistent());
static_assert(Immediate_Costs_Three());
static_assert(Entry_Is(0x04, "TSB", ZPG, 5) && Entry_Is(0x0C, "TSB", ABS, 4));
static_assert(Entry_Is(0x83, "STA", REL, 4));
static_assert(Entry_Is(0x84, "STY", ZPG, 2) && Entry_Is(0x85, "STA", ZPG, 2) && Entry_Is(0x86, "STX", ZPG, 2));
static_assert(Entry_Is(0x00, "BRK", IMP, 7) && Entry_Is(0xEA, "NOP", IMP, 2) && Entry_Is(0x6C, "JMP", IND, 5));

}  // namespace

void Fill_Opcode_Table() {
    std::copy(std::begin(Grid), std::end(Grid), std::begin(Opcode_Table));
}
