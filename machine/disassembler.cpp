// CPU6502, debugger side: the disassembly line of the instruction at Reg_PC and
// the three-line register display.
//
// The disassembler reads Cpu_Memory directly, never through the bus, so looking
// ahead touches no I/O register. It follows the interpreter's view of the
// address space: the cursor and the operand bytes wrap at 0xFFFF, so the line
// shows what would execute, and no read can leave Cpu_Memory whatever Reg_PC
// holds. A relative target past either end is shown wrapped to 16 bits.
#include <cstdio>
#include <string>

#include "machine/cpu6502.h"
#include "machine/machine_state.h"

namespace {

int Instruction_Length(Cell mode) {
    switch (mode) {
    case Mode_Absolute_X:
    case Mode_Absolute_Y:
    case Mode_Absolute:
    case Mode_Indirect:
        return 3;
    case Mode_Immediate:
    case Mode_Relative:
    case Mode_Zero_Page:
    case Mode_Zero_Page_X:
    case Mode_Zero_Page_Y:
    case Mode_Indirect_X:
    case Mode_Indirect_Y:
        return 2;
    default:
        return 1;  // implied, accumulator, undefined
    }
}

std::string Operand_Text(Cell mode, int address, int lo, int hi) {
    char text[24];
    const int word = lo + 256 * hi;
    switch (mode) {
    case Mode_Absolute_X: std::snprintf(text, sizeof text, "$%X,X", word); break;
    case Mode_Immediate: std::snprintf(text, sizeof text, "#$%X", lo); break;
    case Mode_Relative: {
        const int displacement = (lo & 0x80) ? lo - 256 : lo;
        std::snprintf(text, sizeof text, "$%X", (address + 2 + displacement) & 0xFFFF);
        break;
    }
    case Mode_Absolute_Y: std::snprintf(text, sizeof text, "$%X,Y", word); break;
    case Mode_Absolute: std::snprintf(text, sizeof text, "$%X", word); break;
    case Mode_Zero_Page: std::snprintf(text, sizeof text, "$%X", lo); break;
    case Mode_Zero_Page_X: std::snprintf(text, sizeof text, "$%X,X", lo); break;
    case Mode_Zero_Page_Y: std::snprintf(text, sizeof text, "$%X,Y", lo); break;
    case Mode_Indirect_X: std::snprintf(text, sizeof text, "($%X,X)", lo); break;
    case Mode_Indirect_Y: std::snprintf(text, sizeof text, "($%X),Y", lo); break;
    case Mode_Indirect: std::snprintf(text, sizeof text, "($%X)", word); break;
    default: text[0] = '\0'; break;
    }
    return text;
}

}  // namespace

// Columns: 1-4 address, 6-13 up to three bytes, 15 ":", 17-19 mnemonic, 21 on operand.
std::string Disassemble_Next() {
    const int address = Reg_PC & 0xFFFF;
    int bytes[3];
    for (int i = 0; i < 3; ++i) bytes[i] = Cpu_Memory[(address + i) & 0xFFFF] & 0xFF;
    const Opcode_Info& info = Opcode_Table[bytes[0]];

    char start[8];
    std::snprintf(start, sizeof start, "%04X", address);
    std::string line = std::string(start) + std::string(10, ' ') + ": " + info.Mnemonic + " " +
                       Operand_Text(info.Mode, address, bytes[1], bytes[2]);

    const int length = Instruction_Length(info.Mode);
    for (int i = 0; i < length; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        line[5 + 3 * i] = hex[0];
        line[6 + 3 * i] = hex[1];
    }
    Reg_PC = (address + length) & 0xFFFF;
    return line;
}

std::string Register_Text() {
    char text[96];
    auto letter = [](Flag f, char set) { return f ? set : static_cast<char>(set - 'A' + 'a'); };
    std::snprintf(text, sizeof text,
                  "PC=$%04X    SP=$%04X\r\nAC=$%02X XR=$%02X YR=$%02X\r\n   flags= %c%c-%c%c%c%c%c",
                  static_cast<unsigned>(Reg_PC & 0xFFFF), static_cast<unsigned>((Reg_S + 256) & 0xFFFF),
                  static_cast<unsigned>(Reg_A & 0xFF), static_cast<unsigned>(Reg_X & 0xFF),
                  static_cast<unsigned>(Reg_Y & 0xFF), letter(Flag_N, 'N'), letter(Flag_V, 'V'),
                  letter(Flag_B, 'B'), letter(Flag_D, 'D'), letter(Flag_I, 'I'), letter(Flag_Z, 'Z'),
                  letter(Flag_C, 'C'));
    return text;
}
