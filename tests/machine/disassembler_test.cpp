// Disassembly lines and register text, character for character.
#include <string>
#include <vector>

#include "machine/cpu6502.h"
#include "machine/machine_state.h"
#include "tests/machine/cpu_test_support.h"
#include "tests/support/case_name.h"

namespace {

class Disassembler_Test : public Cpu_Test {};

struct Line_Case {
    std::vector<int> Bytes;
    int Address;
    const char* Line;
};

const Line_Case Line_Cases[] = {
    {{0xB5, 0x4F}, 0xC123, "C123 B5 4F    : LDA $4F,X"},
    {{0x8D, 0x05, 0x20}, 0x8000, "8000 8D 05 20 : STA $2005"},
    {{0xA9, 0x05}, 0xC000, "C000 A9 05    : LDA #$5"},
    {{0xD0, 0xFA}, 0xC010, "C010 D0 FA    : BNE $C00C"},
    {{0xBD, 0x00, 0x02}, 0xC200, "C200 BD 00 02 : LDA $200,X"},
    {{0xE8}, 0xC125, "C125 E8       : INX "},
    {{0x02}, 0x00F0, "00F0 02       : --- "},
    // one line per remaining mode
    {{0xB9, 0x34, 0x12}, 0x8000, "8000 B9 34 12 : LDA $1234,Y"},
    {{0xA5, 0x0A}, 0x8000, "8000 A5 0A    : LDA $A"},
    {{0xB6, 0x10}, 0x8000, "8000 B6 10    : LDX $10,Y"},
    {{0xA1, 0x20}, 0x8000, "8000 A1 20    : LDA ($20,X)"},
    {{0xB1, 0x0F}, 0x8000, "8000 B1 0F    : LDA ($F),Y"},
    {{0x6C, 0xFC, 0xFF}, 0x8000, "8000 6C FC FF : JMP ($FFFC)"},
    {{0x0A}, 0x8000, "8000 0A       : ASL "},
    {{0xBD, 0xF0, 0xFF}, 0x8000, "8000 BD F0 FF : LDA $FFF0,X"},  // base shown whatever X holds
    {{0x10, 0x7F}, 0x8000, "8000 10 7F    : BPL $8081"},
    {{0x83, 0x10}, 0x8000, "8000 83 10    : STA $8012"},
    // relative targets past either end are shown wrapped
    {{0xD0, 0x20}, 0xFFF0, "FFF0 D0 20    : BNE $12"},
    {{0xD0, 0x80}, 0x0000, "0000 D0 80    : BNE $FF82"},
};

class Line_Test : public Disassembler_Test, public ::testing::WithParamInterface<Line_Case> {};

TEST_P(Line_Test, ExactText) {
    const Line_Case& c = GetParam();
    for (size_t i = 0; i < c.Bytes.size(); ++i) Cpu_Memory[c.Address + i] = static_cast<Cell>(c.Bytes[i]);
    Reg_PC = c.Address;
    Reg_X = 0x20;
    EXPECT_EQ(Disassemble_Next(), c.Line);
    EXPECT_EQ(Reg_PC, (c.Address + static_cast<int>(c.Bytes.size())) & 0xFFFF);
}

INSTANTIATE_TEST_SUITE_P(Cases, Line_Test, ::testing::ValuesIn(Line_Cases),
                         [](const auto& info) {
                             // The instruction's text, after the address and bytes.
                             const std::string_view line = info.param.Line;
                             return Case_Name(line.substr(line.find(": ") + 2));
                         });

TEST_F(Disassembler_Test, ChangesNothingButTheCursorAndTouchesNoPort) {
    Program(0x8000, {0xAD, 0x02, 0x20});  // LDA $2002
    Ppu_Status = 0xC0;
    Reg_A = 1;
    Reg_S = 0xFD;
    Set_Flags("NZ");
    const std::vector<Cell> memory(Cpu_Memory, Cpu_Memory + Memory_Cells);
    Disassemble_Next();
    EXPECT_EQ(std::vector<Cell>(Cpu_Memory, Cpu_Memory + Memory_Cells), memory);
    EXPECT_EQ(Reg_PC, 0x8003);
    EXPECT_EQ(Ppu_Status, 0xC0);
    EXPECT_EQ(Reg_A, 1);
    EXPECT_EQ(Reg_S, 0xFD);
    EXPECT_EQ(Flags(), "NZ");
    EXPECT_EQ(Cycle_Count, 0);
}

TEST_F(Disassembler_Test, TopOfMemoryReadsWrapLikeExecution) {
    // A three-byte instruction at 0xFFFE takes its last byte from 0x0000, as the
    // interpreter does; the cursor continues at the bottom.
    Cpu_Memory[0xFFFE] = 0xAD;
    Cpu_Memory[0xFFFF] = 0x34;
    Cpu_Memory[0x0000] = 0x12;
    Cpu_Memory[0x10000] = 0x99;  // the extra cell is not an instruction byte
    Reg_PC = 0xFFFE;
    EXPECT_EQ(Disassemble_Next(), "FFFE AD 34 12 : LDA $1234");
    EXPECT_EQ(Reg_PC, 0x0001);

    // Cursors outside the 16-bit space are read masked.
    Cpu_Memory[0x0005] = 0xE8;
    for (int pc : {0x10005, -0xFFFB, 0x7FFF0005}) {
        Reg_PC = pc;
        EXPECT_EQ(Disassemble_Next(), "0005 E8       : INX ") << pc;
        EXPECT_EQ(Reg_PC, 0x0006);
    }
}

TEST_F(Disassembler_Test, EveryOpcodeAtTheTopGivesAFullLine) {
    for (int op = 0; op < 256; ++op) {
        for (int pc : {0xFFFE, 0xFFFF, 0x10000, -1}) {
            Cpu_Memory[pc & 0xFFFF] = static_cast<Cell>(op);
            Reg_PC = pc;
            const std::string line = Disassemble_Next();
            ASSERT_GE(line.size(), 20u) << op;
            ASSERT_EQ(line.substr(14, 2), ": ") << op;
            ASSERT_GE(Reg_PC, 0);
            ASSERT_LE(Reg_PC, 0xFFFF);
        }
    }
}

TEST_F(Disassembler_Test, RegisterTextExample) {
    Reg_PC = 0xC123;
    Reg_S = 0xFD;
    Reg_A = 0x05;
    Reg_X = 0;
    Reg_Y = 0x10;
    Set_Flags("VIZ");
    EXPECT_EQ(Register_Text(), "PC=$C123    SP=$01FD\r\nAC=$05 XR=$00 YR=$10\r\n   flags= nV-bdIZc");
}

TEST_F(Disassembler_Test, RegisterTextFlagLettersAndStackPage) {
    Reg_S = 0xFF;
    Reg_PC = 0x0012;
    Set_Flags("");
    EXPECT_EQ(Register_Text(), "PC=$0012    SP=$01FF\r\nAC=$00 XR=$00 YR=$00\r\n   flags= nv-bdizc");
    Set_Flags("NVBDIZC");
    Reg_S = 0x00;
    Reg_A = 0xFF;
    EXPECT_EQ(Register_Text(), "PC=$0012    SP=$0100\r\nAC=$FF XR=$00 YR=$00\r\n   flags= NV-BDIZC");
}

}  // namespace
