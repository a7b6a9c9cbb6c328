// Interpreter: operations and their flags, addressing modes, bus routing,
// budgets and cycle charges, stack and flow, fatal conditions, tracing, and
// the program counter wrapping at the ends of the address space.
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "machine/cpu6502.h"
#include "machine/machine_state.h"
#include "tests/machine/cpu_test_support.h"
#include "tests/support/case_name.h"

namespace {

using Memory_List = std::vector<std::pair<int, int>>;

// ---- Arithmetic and logic on an immediate operand ----------------------------------

struct Alu_Case {
    const char* Name;
    int Opcode;  // immediate form
    int A, M;
    const char* Flags_In;
    int A_Out;
    const char* Flags_Out;
};

const Alu_Case Alu_Cases[] = {
    {"ADC signed overflow", 0x69, 0x50, 0x50, "", 0xA0, "NV"},
    {"ADC carry out to zero", 0x69, 0xFF, 0x01, "", 0x00, "ZC"},
    {"ADC carry in", 0x69, 0x7F, 0x00, "C", 0x80, "NV"},
    {"ADC two negatives", 0x69, 0x80, 0x80, "", 0x00, "VZC"},
    {"ADC plain", 0x69, 0x12, 0x34, "NVZ", 0x46, ""},
    {"SBC borrow, no overflow", 0xE9, 0x50, 0xF0, "C", 0x60, ""},
    {"SBC borrow in", 0xE9, 0x00, 0x01, "", 0xFE, "N"},
    {"SBC signed overflow", 0xE9, 0x80, 0x01, "C", 0x7F, "VC"},
    {"SBC equal", 0xE9, 0x05, 0x05, "C", 0x00, "ZC"},
    {"AND", 0x29, 0xF0, 0x3C, "", 0x30, ""},
    {"AND to zero", 0x29, 0xF0, 0x0F, "N", 0x00, "Z"},
    {"ORA", 0x09, 0x80, 0x01, "Z", 0x81, "N"},
    {"EOR", 0x49, 0xFF, 0xFF, "C", 0x00, "ZC"},
    {"LDA negative", 0xA9, 0x00, 0x80, "Z", 0x80, "N"},
    {"LDA zero", 0xA9, 0x55, 0x00, "N", 0x00, "Z"},
};

class Alu_Test : public Cpu_Test, public ::testing::WithParamInterface<Alu_Case> {};

TEST_P(Alu_Test, ImmediateOperand) {
    const Alu_Case& c = GetParam();
    Program(0x8000, {c.Opcode, c.M});
    Reg_A = static_cast<Cell>(c.A);
    Set_Flags(c.Flags_In);
    EXPECT_EQ(Step(), 1 - 3);  // every immediate form costs 3
    EXPECT_EQ(Reg_A, c.A_Out);
    EXPECT_EQ(Flags(), c.Flags_Out);
    EXPECT_EQ(Reg_PC, 0x8002);
}

INSTANTIATE_TEST_SUITE_P(Cases, Alu_Test, ::testing::ValuesIn(Alu_Cases),
                         By_Case_Name());

// ---- Compares: unreduced difference in Operand_Value ----------------------------------

struct Compare_Case {
    int Opcode;
    int Reg, M;
    int Difference;
    const char* Flags_Out;
};

const Compare_Case Compare_Cases[] = {
    {0xC9, 0x10, 0x20, -16, "NV"},
    {0xC9, 0x42, 0x42, 0, "VZC"},
    {0xC9, 0xFF, 0x00, 255, "NVC"},  // bit 7 of 255
    {0xC9, 0x00, 0xFF, -255, "V"},   // ...FF01: bit 7 clear
    {0xE0, 0x30, 0x10, 0x20, "VC"},  // CPX
    {0xC0, 0x01, 0x02, -1, "NV"},    // CPY
};

class Compare_Test : public Cpu_Test, public ::testing::WithParamInterface<Compare_Case> {};

TEST_P(Compare_Test, FlagsAndDifference) {
    const Compare_Case& c = GetParam();
    Program(0x8000, {c.Opcode, c.M});
    Reg_A = Reg_X = Reg_Y = static_cast<Cell>(c.Reg);
    Set_Flags("V");  // V is not a compare's business
    EXPECT_EQ(Step(), 1 - 3);
    EXPECT_EQ(Operand_Value, c.Difference);
    EXPECT_EQ(Flags(), c.Flags_Out);
    EXPECT_EQ(Reg_A, c.Reg);  // register unchanged
}

INSTANTIATE_TEST_SUITE_P(Cases, Compare_Test, ::testing::ValuesIn(Compare_Cases),
                         [](const auto& info) {
                             const Compare_Case& c = info.param;
                             return Hex_Name(unsigned(c.Opcode)) + "_" + Hex_Name(unsigned(c.Reg)) + "_" +
                                    Hex_Name(unsigned(c.M));
                         });

// ---- BIT ------------------------------------------------------------------------------

TEST_F(Cpu_Test, BitTakesNAndVFromOperandAndZFromTheAnd) {
    struct {
        int A, M;
        const char* Flags_Out;
    } cases[] = {{0x0F, 0xF0, "NVZ"}, {0x01, 0x41, "V"}, {0xFF, 0x80, "N"}};
    for (auto& c : cases) {
        Program(0x8000, {0x24, 0x10});  // BIT $10
        Cpu_Memory[0x10] = static_cast<Cell>(c.M);
        Reg_A = static_cast<Cell>(c.A);
        Set_Flags("C");
        Step();
        EXPECT_EQ(Flags(), std::string(c.Flags_Out) + "C") << c.A << " " << c.M;
        EXPECT_EQ(Reg_A, c.A);
    }
}

TEST_F(Cpu_Test, BitOfPpuStatusClearsVerticalBlankThroughTheBus) {
    Program(0x8000, {0x2C, 0x02, 0x20});  // BIT $2002
    Ppu_Status = 0xC1;
    Reg_A = 0xFF;
    EXPECT_EQ(Step(), 1 - 4);
    EXPECT_EQ(Flags(), "NV");
    EXPECT_EQ(Ppu_Status, 0x01);
}

// ---- Shifts, rotates, increments and decrements ----------------------------------------

struct Modify_Case {
    const char* Name;
    std::vector<int> Bytes;  // at 0x8000; memory forms work on cell 0x0010
    int Value;               // A, X, Y or the cell, before
    const char* Flags_In;
    int Result;
    const char* Flags_Out;
};

const Modify_Case Modify_Cases[] = {
    {"ASL A", {0x0A}, 0x80, "", 0x00, "ZC"},
    {"ASL zp", {0x06, 0x10}, 0x41, "C", 0x82, "N"},
    {"LSR A to zero", {0x4A}, 0x01, "N", 0x00, "ZC"},
    {"LSR abs", {0x4E, 0x10, 0x00}, 0xFE, "C", 0x7F, ""},
    {"ROL A carry in", {0x2A}, 0x80, "C", 0x01, "C"},
    {"ROL zp,X", {0x36, 0x10}, 0x40, "", 0x80, "N"},
    {"ROR A carry in", {0x6A}, 0x01, "C", 0x80, "NC"},
    {"ROR abs,X", {0x7E, 0x10, 0x00}, 0x02, "", 0x01, ""},
    {"INC zp wraps", {0xE6, 0x10}, 0xFF, "C", 0x00, "ZC"},
    {"DEC zp wraps", {0xC6, 0x10}, 0x00, "", 0xFF, "N"},
    {"INX wraps", {0xE8}, 0xFF, "", 0x00, "Z"},
    {"INY", {0xC8}, 0x7F, "", 0x80, "N"},
    {"DEX", {0xCA}, 0x01, "N", 0x00, "Z"},
    {"DEY wraps", {0x88}, 0x00, "", 0xFF, "N"},
};

class Modify_Test : public Cpu_Test, public ::testing::WithParamInterface<Modify_Case> {};

TEST_P(Modify_Test, ResultAndFlags) {
    const Modify_Case& c = GetParam();
    Program(0x8000, {});
    for (size_t i = 0; i < c.Bytes.size(); ++i) Cpu_Memory[0x8000 + i] = static_cast<Cell>(c.Bytes[i]);
    const int op = c.Bytes[0];
    const bool memory = c.Bytes.size() > 1;
    Cell* reg = (op == 0xE8 || op == 0xCA) ? &Reg_X : (op == 0xC8 || op == 0x88) ? &Reg_Y : &Reg_A;
    if (memory) {
        Cpu_Memory[0x10] = static_cast<Cell>(c.Value);
        Reg_X = 0;  // the indexed forms address 0x10 + 0
    } else {
        *reg = static_cast<Cell>(c.Value);
    }
    Set_Flags(c.Flags_In);
    Step();
    if (memory) {
        EXPECT_EQ(Cpu_Memory[0x10], c.Result);
        EXPECT_EQ(Operand_Value, c.Result);  // the result is left in Operand_Value
    } else {
        EXPECT_EQ(*reg, c.Result);
    }
    EXPECT_EQ(Flags(), c.Flags_Out);
    EXPECT_EQ(Reg_PC, 0x8000 + static_cast<int>(c.Bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Modify_Test, ::testing::ValuesIn(Modify_Cases),
                         By_Case_Name());

TEST_F(Cpu_Test, ReadModifyWriteGoesThroughTheBusBothWays) {
    Program(0x8000, {0xEE, 0x10, 0x08});  // INC $0810: a RAM mirror of 0x0010
    Cpu_Memory[0x0010] = 0x41;
    Step();
    EXPECT_EQ(Cpu_Memory[0x0010], 0x42);
    EXPECT_EQ(Cpu_Memory[0x0810], 0);
}

// ---- Addressing modes (loads through the bus) ---------------------------------------

struct Mode_Case {
    const char* Name;
    std::vector<int> Bytes;  // at 0x8000
    int X, Y;
    Memory_List Memory;
    int A_Out;
    int Pc_Out;
    int Cycles;
};

const Mode_Case Mode_Cases[] = {
    {"zero page", {0xA5, 0x20}, 0, 0, {{0x20, 0x11}}, 0x11, 0x8002, 3},
    {"zero page,X wraps in page 0", {0xB5, 0xF0}, 0x20, 0, {{0x10, 0x22}, {0x110, 0x99}}, 0x22, 0x8002, 4},
    {"absolute", {0xAD, 0x34, 0x12}, 0, 0, {{0x1234, 0x33}, {0x0234, 0x44}}, 0x44, 0x8003, 4},  // via mirror
    {"absolute,X wraps at 0xFFFF", {0xBD, 0xF0, 0xFF}, 0x20, 0, {{0x0010, 0x55}}, 0x55, 0x8003, 4},
    {"absolute,Y", {0xB9, 0x00, 0x90}, 0, 0x05, {{0x9005, 0x66}}, 0x66, 0x8003, 4},
    {"(indirect,X)", {0xA1, 0x20}, 0x04, 0, {{0x24, 0x00}, {0x25, 0x90}, {0x9000, 0x77}}, 0x77, 0x8002, 6},
    {"(indirect,X) pointer at 0xFF", {0xA1, 0xFE}, 0x01, 0, {{0xFF, 0x10}, {0x100, 0x90}, {0x00, 0x80}, {0x9010, 0x78}}, 0x78, 0x8002, 6},
    // The index wraps in page 0: 0xF0 + 0x20 is 0x10, not 0x110.
    {"(indirect,X) index wraps past 0xFF", {0xA1, 0xF0}, 0x20, 0, {{0x10, 0x34}, {0x11, 0x90}, {0x110, 0x00}, {0x111, 0x80}, {0x9034, 0x79}}, 0x79, 0x8002, 6},
    {"(indirect),Y", {0xB1, 0x40}, 0, 0x10, {{0x40, 0xF8}, {0x41, 0x90}, {0x9108, 0x88}}, 0x88, 0x8002, 5},
    {"(indirect),Y pointer at 0xFF", {0xB1, 0xFF}, 0, 0x01, {{0xFF, 0x00}, {0x100, 0x90}, {0x00, 0x80}, {0x9001, 0x89}}, 0x89, 0x8002, 5},
    {"(indirect),Y wraps at 0xFFFF", {0xB1, 0x40}, 0, 0x20, {{0x40, 0xF0}, {0x41, 0xFF}, {0x0010, 0x8A}}, 0x8A, 0x8002, 5},
};

class Mode_Test : public Cpu_Test, public ::testing::WithParamInterface<Mode_Case> {};

TEST_P(Mode_Test, LoadsFromTheEffectiveAddress) {
    const Mode_Case& c = GetParam();
    Program(0x8000, {});
    for (size_t i = 0; i < c.Bytes.size(); ++i) Cpu_Memory[0x8000 + i] = static_cast<Cell>(c.Bytes[i]);
    for (auto [address, value] : c.Memory) Cpu_Memory[address] = static_cast<Cell>(value);
    Reg_X = static_cast<Cell>(c.X);
    Reg_Y = static_cast<Cell>(c.Y);
    EXPECT_EQ(Step(), 1 - c.Cycles);
    EXPECT_EQ(Reg_A, c.A_Out);
    EXPECT_EQ(Reg_PC, c.Pc_Out);
}

INSTANTIATE_TEST_SUITE_P(Cases, Mode_Test, ::testing::ValuesIn(Mode_Cases),
                         By_Case_Name());

TEST_F(Cpu_Test, LdxZeroPageYAndAbsoluteY) {
    Program(0x8000, {0xB6, 0xFF, 0xBE, 0x00, 0x90});  // LDX $FF,Y ; LDX $9000,Y
    Reg_Y = 0x02;
    Cpu_Memory[0x01] = 0x12;
    Cpu_Memory[0x9002] = 0x34;
    Step();
    EXPECT_EQ(Reg_X, 0x12);
    Step();
    EXPECT_EQ(Reg_X, 0x34);
}

TEST_F(Cpu_Test, StoresWriteThroughTheBus) {
    Program(0x8000, {0x85, 0x10, 0x96, 0x10, 0x8C, 0x00, 0x18, 0x8D, 0x00, 0x90});
    // STA $10 ; STX $10,Y ; STY $1800 (mirror of 0) ; STA $9000 (ROM: ignored)
    Reg_A = 0x11;
    Reg_X = 0x22;
    Reg_Y = 0x05;
    Cpu_Memory[0x9000] = 0xEE;
    EXPECT_EQ(Step(), 1 - 2);  // zero-page stores cost 2
    EXPECT_EQ(Step(), 1 - 4);
    EXPECT_EQ(Step(), 1 - 4);
    EXPECT_EQ(Step(), 1 - 4);
    EXPECT_EQ(Cpu_Memory[0x10], 0x11);
    EXPECT_EQ(Cpu_Memory[0x15], 0x22);
    EXPECT_EQ(Cpu_Memory[0x00], 0x05);
    EXPECT_EQ(Cpu_Memory[0x1800], 0);
    EXPECT_EQ(Cpu_Memory[0x9000], 0xEE);
}

TEST_F(Cpu_Test, ImmediateOperandIsReadThroughTheBusAtItsOwnAddress) {
    // LDA # at 0x0700: the operand cell 0x0701 is RAM, read through the bus.
    Program(0x0700, {0xA9, 0x5A});
    Step();
    EXPECT_EQ(Reg_A, 0x5A);

    // At 0x0F00 the opcode is fetched from the cell itself, but the operand
    // address 0x0F01 is a RAM mirror: the bus answers with cell 0x0701.
    Program(0x0F00, {0xA9, 0x11});
    Cpu_Memory[0x0701] = 0x22;
    Step();
    EXPECT_EQ(Reg_A, 0x22);

    // At 0x2001 the operand address is the PPU status register.
    Program(0x2001, {0xA9, 0x33});
    Ppu_Status = 0xC0;
    Step();
    EXPECT_EQ(Reg_A, 0xC0);
    EXPECT_EQ(Ppu_Status, 0x00);
}

TEST_F(Cpu_Test, IndirectPointersAndStackBypassTheBus) {
    // LDA ($10),Y with the pointer cells in RAM: the pointer is read directly,
    // so the PPU status cell at 0x2002 is never touched by the pointer fetch.
    Program(0x8000, {0xB1, 0x10});
    Cpu_Memory[0x10] = 0x02;
    Cpu_Memory[0x11] = 0x20;  // -> 0x2002, read through the bus
    Ppu_Status = 0x80;
    Step();
    EXPECT_EQ(Reg_A, 0x80);
    EXPECT_EQ(Ppu_Status, 0x00);
}

TEST_F(Cpu_Test, OpcodeAndOperandBytesComeFromTheCellsEvenInTheIoRange) {
    // LDA $0010 at 0x2000: through the bus the operand bytes would read the
    // mask (0) and the status register (clearing it); the cells give 0x0010.
    Program(0x2000, {0xAD, 0x10, 0x00});
    Cpu_Memory[0x10] = 0x77;
    Ppu_Status = 0xC0;
    EXPECT_EQ(Step(), 1 - 4);
    EXPECT_EQ(Reg_A, 0x77);
    EXPECT_EQ(Ppu_Status, 0xC0);
    EXPECT_EQ(Reg_PC, 0x2003);

    // A branch displacement in the joypad port's cell, likewise.
    Program(0x4015, {0xD0, 0x10});
    Joypad_Shift = 1;
    Set_Flags("");
    Step();
    EXPECT_EQ(Reg_PC, 0x4017 + 0x10);
    EXPECT_EQ(Joypad_Shift, 1);
}

TEST_F(Cpu_Test, Sta83StoresAtTheLeftOverEffectiveAddress) {
    Program(0x8000, {0xAD, 0x34, 0x02, 0x83, 0x05});  // LDA $0234 ; STA with a relative operand
    Cpu_Memory[0x0234] = 0x99;
    Step();
    Reg_A = 0x42;
    EXPECT_EQ(Step(), 1 - 4);
    EXPECT_EQ(Cpu_Memory[0x0234], 0x42);
    EXPECT_EQ(Reg_PC, 0x8005);
    EXPECT_EQ(Operand_Value, 5);
}

TEST_F(Cpu_Test, Sta83WithinOneCallUsesTheAddressOfThePreviousInstruction) {
    Program(0x8000, {0xA9, 0x66, 0xA6, 0x40, 0x83, 0x00});  // LDA #$66 ; LDX $40 ; STA (relative)
    Cpu_Memory[0x40] = 0x77;
    EXPECT_EQ(Run_Cpu(7), 7 - (3 + 3 + 4));
    EXPECT_EQ(Reg_X, 0x77);
    EXPECT_EQ(Cpu_Memory[0x40], 0x66);  // A went where LDX read from
    Program(0x8000, {0xA9, 0x66, 0xA6, 0x40, 0xA9, 0x11, 0x83, 0x00});  // ... LDA #$11 ; STA (relative)
    EXPECT_EQ(Run_Cpu(9), 9 - (3 + 3 + 3 + 4));
    // the immediate LDA left Effective_Addr at its own operand cell, 0x8005 (ROM: ignored)
    EXPECT_EQ(Effective_Addr, 0x8005);
    EXPECT_EQ(Cpu_Memory[0x8005], 0x11);
}

TEST_F(Cpu_Test, TsbReadsAndWritesBackTheSameValue) {
    Program(0x8000, {0x04, 0x10, 0x0C, 0x07, 0x20});  // TSB $10 ; TSB $2007
    Cpu_Memory[0x10] = 0x5A;
    Reg_A = 0x0F;
    Set_Flags("C");
    EXPECT_EQ(Step(), 1 - 5);
    EXPECT_EQ(Cpu_Memory[0x10], 0x5A);
    EXPECT_EQ(Operand_Value, 0x5A);
    EXPECT_EQ(Flags(), "C");
    EXPECT_EQ(Reg_A, 0x0F);

    // On 0x2007 both halves reach the port: the read steps the address, the
    // write stores the value read and steps again.
    Vram_Addr = 0x2000;
    Ppu_Memory[0x2000] = 0x77;
    EXPECT_EQ(Step(), 1 - 4);
    EXPECT_EQ(Ppu_Memory[0x2001], 0x77);
    EXPECT_EQ(Vram_Addr, 0x2002);
}

// ---- Budget and cycles ---------------------------------------------------------------

TEST_F(Cpu_Test, BudgetOverNopsRunsUntilItIsExceeded) {
    for (int a = 0x8000; a < 0x8400; ++a) Cpu_Memory[a] = 0xEA;
    Reg_PC = 0x8000;
    EXPECT_EQ(Run_Cpu(688), -2);
    EXPECT_EQ(Reg_PC, 0x8000 + 345);
    EXPECT_EQ(Cycle_Count, 690);
}

TEST_F(Cpu_Test, BudgetOneRunsExactlyOneInstruction) {
    Program(0x8000, {0xA9, 0x05, 0xA9, 0x06});
    EXPECT_EQ(Run_Cpu(1), -2);
    EXPECT_EQ(Reg_A, 5);
    EXPECT_EQ(Reg_PC, 0x8002);
}

TEST_F(Cpu_Test, NegativeBudgetRunsNothing) {
    Program(0x8000, {0xA9, 0x05});
    Cycle_Count = 77;
    EXPECT_EQ(Run_Cpu(-3), -3);
    EXPECT_EQ(Reg_PC, 0x8000);
    EXPECT_EQ(Reg_A, 0);
    EXPECT_EQ(Cycle_Count, 0);
}

TEST_F(Cpu_Test, LargestBudgetStopsInsteadOfOverflowingTheCount) {
    for (int a = 0x8000; a <= 0xFFFF; ++a) Cpu_Memory[a] = 0xEA;
    Reg_PC = 0x8000;
    // A 16-bit count cannot pass 32767, so such a budget runs as 32247 (the
    // most that leaves room for the longest instruction) and the call returns.
    const int result = Run_Cpu(32767);
    EXPECT_GT(Cycle_Count, 32247);
    EXPECT_EQ(result, 32767 - Cycle_Count);
}

struct Branch_Case {
    int Opcode;
    const char* Flags_In;
    bool Taken;
};

const Branch_Case Branch_Cases[] = {
    {0x10, "", true},  {0x10, "N", false}, {0x30, "N", true},  {0x30, "", false},
    {0x50, "", true},  {0x50, "V", false}, {0x70, "V", true},  {0x70, "", false},
    {0x90, "", true},  {0x90, "C", false}, {0xB0, "C", true},  {0xB0, "", false},
    {0xD0, "", true},  {0xD0, "Z", false}, {0xF0, "Z", true},  {0xF0, "", false},
};

class Branch_Test : public Cpu_Test, public ::testing::WithParamInterface<Branch_Case> {};

TEST_P(Branch_Test, TakenCostsOneMoreWhateverThePage) {
    const Branch_Case& c = GetParam();
    Program(0x80F0, {c.Opcode, 0x20});  // target 0x8112, on the next page
    Set_Flags(c.Flags_In);
    EXPECT_EQ(Step(), c.Taken ? 1 - 3 : 1 - 2);
    EXPECT_EQ(Reg_PC, c.Taken ? 0x8112 : 0x80F2);
    EXPECT_EQ(Flags(), c.Flags_In);
}

INSTANTIATE_TEST_SUITE_P(Cases, Branch_Test, ::testing::ValuesIn(Branch_Cases),
                         [](const auto& info) {
                             const Branch_Case& c = info.param;
                             return Hex_Name(unsigned(c.Opcode)) + (*c.Flags_In ? std::string("_") + c.Flags_In : "") +
                                    (c.Taken ? "_taken" : "_not_taken");
                         });

TEST_F(Cpu_Test, BranchBackwardsToItself) {
    Program(0xC010, {0xD0, 0xFE});
    EXPECT_EQ(Run_Cpu(5), 5 - 6);
    EXPECT_EQ(Reg_PC, 0xC010);
}

TEST_F(Cpu_Test, StaToDmaPortChargesTheCopyInsideTheCall) {
    for (int i = 0; i < 256; ++i) Cpu_Memory[0x200 + i] = static_cast<Cell>(i ^ 0x5A);
    Program(0x8000, {0xA9, 0x02, 0x8D, 0x14, 0x40, 0xEA});  // LDA #2 ; STA $4014 ; NOP
    EXPECT_EQ(Run_Cpu(4), 4 - (3 + 4 + 513));
    EXPECT_EQ(Cycle_Count, 3 + 4 + 513);
    EXPECT_EQ(Reg_PC, 0x8005);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Sprite_Memory[i], i ^ 0x5A) << i;
}

// ---- Stack and flow -------------------------------------------------------------------

TEST_F(Cpu_Test, JsrAndRtsAreSymmetric) {
    Program(0x8000, {0x20, 0x00, 0x90});  // JSR $9000
    Cpu_Memory[0x9000] = 0x60;           // RTS
    EXPECT_EQ(Step(), 1 - 6);
    EXPECT_EQ(Reg_PC, 0x9000);
    EXPECT_EQ(Cpu_Memory[0x1FF], 0x80);
    EXPECT_EQ(Cpu_Memory[0x1FE], 0x02);
    EXPECT_EQ(Reg_S, 0xFD);
    EXPECT_EQ(Step(), 1 - 6);
    EXPECT_EQ(Reg_PC, 0x8003);
    EXPECT_EQ(Reg_S, 0xFF);
}

TEST_F(Cpu_Test, StackWrapsInsidePageOne) {
    Program(0x8000, {0x48, 0x68});  // PHA ; PLA
    Reg_S = 0x00;
    Reg_A = 0x80;
    EXPECT_EQ(Step(), 1 - 3);
    EXPECT_EQ(Cpu_Memory[0x100], 0x80);
    EXPECT_EQ(Reg_S, 0xFF);
    Reg_A = 0;
    EXPECT_EQ(Step(), 1 - 4);
    EXPECT_EQ(Reg_A, 0x80);
    EXPECT_EQ(Reg_S, 0x00);
    EXPECT_EQ(Flags(), "N");
}

TEST_F(Cpu_Test, PlaSetsZeroAndNegative) {
    Program(0x8000, {0x68, 0x68});
    Reg_S = 0xFD;
    Cpu_Memory[0x1FE] = 0x00;
    Cpu_Memory[0x1FF] = 0x80;
    Step();
    EXPECT_EQ(Flags(), "Z");
    Step();
    EXPECT_EQ(Flags(), "N");
    EXPECT_EQ(Reg_S, 0xFF);
}

TEST_F(Cpu_Test, TxsLeavesFlagsTsxSetsThem) {
    Program(0x8000, {0x9A, 0xBA});  // TXS ; TSX
    Reg_X = 0;
    Set_Flags("N");
    Step();
    EXPECT_EQ(Reg_S, 0);
    EXPECT_EQ(Flags(), "N");
    Reg_X = 0x33;
    Step();
    EXPECT_EQ(Reg_X, 0);
    EXPECT_EQ(Flags(), "Z");
}

TEST_F(Cpu_Test, TransfersSetNZ) {
    Program(0x8000, {0xAA, 0xA8, 0x8A, 0x98});  // TAX ; TAY ; TXA ; TYA
    Reg_A = 0x80;
    Step();
    EXPECT_EQ(Reg_X, 0x80);
    EXPECT_EQ(Flags(), "N");
    Step();
    EXPECT_EQ(Reg_Y, 0x80);
    Reg_X = 0;
    Step();
    EXPECT_EQ(Reg_A, 0);
    EXPECT_EQ(Flags(), "Z");
    Step();
    EXPECT_EQ(Reg_A, 0x80);
}

TEST_F(Cpu_Test, PhpForcesBitTwoAndPlpLoadsEveryFlag) {
    Program(0x8000, {0x08, 0x28});  // PHP ; PLP
    Set_Flags("NC");
    Step();
    EXPECT_EQ(Cpu_Memory[0x1FF], 0x80 | 0x04 | 0x01);
    Cpu_Memory[0x1FF] = 0xFF;  // bit 5 ignored, bit 4 into Flag_B
    Step();
    EXPECT_EQ(Flags(), "NVBDIZC");
    Program(0x8002, {0x28});
    Reg_S = 0xFE;
    Cpu_Memory[0x1FF] = 0x20;
    Step();
    EXPECT_EQ(Flags(), "");
}

TEST_F(Cpu_Test, BrkIsOneByteAndRtiReturnsAfterIt) {
    Program(0x8000, {0x00, 0xEA});
    Cpu_Memory[0xFFFE] = 0x00;
    Cpu_Memory[0xFFFF] = 0x90;
    Cpu_Memory[0x9000] = 0x40;  // RTI
    EXPECT_EQ(Step(), 1 - 7);
    EXPECT_EQ(Cpu_Memory[0x1FF], 0x80);
    EXPECT_EQ(Cpu_Memory[0x1FE], 0x01);
    EXPECT_EQ(Cpu_Memory[0x1FD], 0x10);
    EXPECT_EQ(Reg_S, 0xFC);
    EXPECT_EQ(Reg_PC, 0x9000);
    EXPECT_EQ(Flags(), "BI");
    EXPECT_EQ(Step(), 1 - 6);
    EXPECT_EQ(Reg_PC, 0x8001);
    EXPECT_EQ(Reg_S, 0xFF);
    EXPECT_EQ(Flags(), "B");  // the pushed byte had I clear and B set
}

TEST_F(Cpu_Test, JumpsAbsoluteAndIndirect) {
    struct {
        std::vector<int> Bytes;
        Memory_List Memory;
        int Pc_Out;
        int Cycles;
    } cases[] = {
        {{0x4C, 0x34, 0x92}, {}, 0x9234, 3},
        {{0x6C, 0x00, 0x03}, {{0x300, 0x78}, {0x301, 0x96}}, 0x9678, 5},
        {{0x6C, 0xFF, 0x02}, {{0x2FF, 0x34}, {0x300, 0x12}, {0x200, 0x99}}, 0x1234, 5},  // no page wrap
        {{0x6C, 0xFF, 0xFF}, {{0xFFFF, 0x56}, {0x0000, 0x99}}, 0x0056, 5},  // high byte from the extra cell
    };
    for (auto& c : cases) {
        Reset_Machine_State();
        Fill_Opcode_Table();
        for (auto [address, value] : c.Memory) Cpu_Memory[address] = static_cast<Cell>(value);
        Reg_PC = 0x8000;
        for (size_t i = 0; i < c.Bytes.size(); ++i) Cpu_Memory[0x8000 + i] = static_cast<Cell>(c.Bytes[i]);
        EXPECT_EQ(Step(), 1 - c.Cycles);
        EXPECT_EQ(Reg_PC, c.Pc_Out);
    }
}

TEST_F(Cpu_Test, FlagInstructions) {
    struct {
        int Opcode;
        const char* Flags_In;
        const char* Flags_Out;
    } cases[] = {
        {0x18, "NC", "N"}, {0x38, "", "C"}, {0x58, "IZ", "Z"}, {0x78, "", "I"},
        {0xB8, "VC", "C"}, {0xD8, "DN", "N"}, {0xF8, "", "D"}, {0xEA, "NVZC", "NVZC"},
    };
    for (auto& c : cases) {
        Program(0x8000, {c.Opcode});
        Set_Flags(c.Flags_In);
        EXPECT_EQ(Step(), 1 - 2);
        EXPECT_EQ(Flags(), c.Flags_Out) << c.Opcode;
    }
}

// ---- Fatal conditions ------------------------------------------------------------------

TEST_F(Cpu_Test, UndefinedOpcodesEndTheProgramWithTheirNumber) {
    struct {
        int Opcode;
        const char* Hex;
    } cases[] = {{0x02, "2"}, {0x92, "92"}, {0xFF, "FF"}};
    for (auto& c : cases) {
        Fake.Messages.clear();
        Program(0x8000, {c.Opcode});
        EXPECT_THROW(Run_Cpu(688), Program_Ended);
        ASSERT_EQ(Fake.Messages.size(), 1u);
        EXPECT_EQ(Fake.Messages[0].Text, std::string("Oh my god ! O opcode: ") + c.Hex +
                                             " was not yet emulated and doen't work with this version of Velnor 32 ...");
        EXPECT_EQ(Fake.Messages[0].Title, "");
        EXPECT_EQ(Fake.Messages[0].Icon, Icon_None);
    }
    EXPECT_EQ(Fake.Ends, 3);
}

TEST_F(Cpu_Test, DecimalArithmeticEndsTheProgramBeforeTheOperandIsRead) {
    struct {
        int Opcode;
        const char* Text;
        const char* Title;
    } cases[] = {
        {0x6D, "ADC in decimal mode not implemented yet", ""},
        {0xED, "SBC em modo decimal não implementado (ainda)", ""},
        {0x0C, "TSB Opcode, not fully implemented", "Sorry !"},
    };
    for (auto& c : cases) {
        Fake.Messages.clear();
        Program(0x8000, {c.Opcode, 0x02, 0x20});  // operand at 0x2002
        Ppu_Status = 0xC0;
        Reg_A = 0x10;
        Set_Flags("D");
        EXPECT_THROW(Run_Cpu(688), Program_Ended);
        ASSERT_EQ(Fake.Messages.size(), 1u);
        EXPECT_EQ(Fake.Messages[0].Text, c.Text);
        EXPECT_EQ(Fake.Messages[0].Title, c.Title);
        EXPECT_EQ(Fake.Messages[0].Icon, Icon_None);
        EXPECT_EQ(Ppu_Status, 0xC0);  // the status register was not read
        EXPECT_EQ(Reg_A, 0x10);
    }
}

// A window system whose end of program comes back: the interpreter must stop.
struct Returning_End : Fake_Services {
    void End_Program() override { ++Ends; }
};

TEST_F(Cpu_Test, StopsWhenEndProgramReturns) {
    Returning_End services;
    Services = &services;
    Program(0x8000, {0x02, 0xA9, 0x07});
    EXPECT_EQ(Run_Cpu(688), 688);  // undefined opcodes charge nothing
    EXPECT_EQ(services.Ends, 1);
    EXPECT_EQ(Reg_PC, 0x8001);
    EXPECT_EQ(Reg_A, 0);

    Program(0x8000, {0x69, 0x01, 0xA9, 0x07});  // ADC #1 in decimal mode
    Set_Flags("D");
    EXPECT_EQ(Run_Cpu(688), 688 - 3);
    EXPECT_EQ(services.Ends, 2);
    EXPECT_EQ(Reg_A, 0);
    EXPECT_EQ(Reg_PC, 0x8002);
    Services = &Fake;
}

// ---- Tracing --------------------------------------------------------------------------

std::vector<int> Traced_Pcs;
void Record_Pc() { Traced_Pcs.push_back(Reg_PC); }

TEST_F(Cpu_Test, TraceHookRunsBeforeEveryInstruction) {
    Program(0x8000, {0xA9, 0x01, 0xEA, 0xD0, 0xFD});  // LDA #1 ; NOP ; BNE -3
    Traced_Pcs.clear();
    Cpu_Trace_Hook = Record_Pc;
    const int result = Run_Cpu(10);
    Cpu_Trace_Hook = nullptr;
    EXPECT_EQ(result, 10 - (3 + 2 + 3 + 2 + 3));
    EXPECT_EQ(Traced_Pcs, (std::vector<int>{0x8000, 0x8002, 0x8003, 0x8002, 0x8003}));
    Traced_Pcs.clear();
    Program(0x8000, {0xEA});
    Run_Cpu(1);
    EXPECT_TRUE(Traced_Pcs.empty());
}

// ---- The program counter at the ends of the address space ---------------------------

TEST_F(Cpu_Test, ExecutionPastTheTopContinuesAtZero) {
    Program(0xFFFF, {0xEA});
    Step();
    EXPECT_EQ(Reg_PC, 0x0000);

    Program(0xFFFF, {0xA9});  // the operand byte comes from 0x0000
    Cpu_Memory[0x0000] = 0x44;
    Step();
    EXPECT_EQ(Reg_A, 0x44);
    EXPECT_EQ(Reg_PC, 0x0001);

    Program(0xFFFE, {0x4C, 0x12});  // JMP with its high byte at 0x0000
    Cpu_Memory[0x0000] = 0x03;
    Step();
    EXPECT_EQ(Reg_PC, 0x0312);
}

TEST_F(Cpu_Test, BranchesAcrossEitherEndWrap) {
    Program(0xFFF0, {0xD0, 0x20});
    Step();
    EXPECT_EQ(Reg_PC, 0x0012);
    Program(0x0000, {0xD0, 0x80});
    Step();
    EXPECT_EQ(Reg_PC, 0xFF82);
}

TEST_F(Cpu_Test, ReturnAddressesWrap) {
    Program(0x8000, {0x60});  // RTS to 0xFFFF + 1
    Reg_S = 0xFD;
    Cpu_Memory[0x1FE] = 0xFF;
    Cpu_Memory[0x1FF] = 0xFF;
    Step();
    EXPECT_EQ(Reg_PC, 0x0000);

    Program(0x0000, {0x20, 0x00, 0x90});  // JSR at 0: pushes 0x0002
    Step();
    EXPECT_EQ(Cpu_Memory[0x1FF], 0x00);
    EXPECT_EQ(Cpu_Memory[0x1FE], 0x02);
}

TEST_F(Cpu_Test, OutOfRangeProgramCounterIsMaskedAtTheFetch) {
    Cpu_Memory[0x2345] = 0xE8;  // INX
    Set_PC(0x12345);
    EXPECT_EQ(Get_PC(), 0x12345);
    Step();
    EXPECT_EQ(Reg_X, 1);
    EXPECT_EQ(Reg_PC, 0x2346);

    Cpu_Memory[0xFFFF] = 0xE8;
    Set_PC(-1);
    Step();
    EXPECT_EQ(Reg_X, 2);
    EXPECT_EQ(Reg_PC, 0x0000);
}

}  // namespace

namespace {

// Every defined opcode, placed so that its bytes straddle the top of memory,
// runs to completion without a message and leaves Reg_PC inside 16 bits. Under
// the address sanitizer this also proves that no access leaves the arrays.
TEST_F(Cpu_Test, EveryDefinedOpcodeStaysInsideTheAddressSpace) {
    for (int op = 0; op < 256; ++op) {
        if (Opcode_Table[op].Mode == Mode_Undefined) continue;
        for (int pc : {0xFFFD, 0xFFFE, 0xFFFF}) {
            for (int operand : {0x00, 0x7F, 0xFF}) {
                for (int a = 0xFFF0; a <= 0xFFFF; ++a) Cpu_Memory[a] = static_cast<Cell>(operand);
                Cpu_Memory[0x0000] = Cpu_Memory[0x0001] = static_cast<Cell>(operand);
                Cpu_Memory[0x00FF] = Cpu_Memory[0x0100] = static_cast<Cell>(operand);
                Cpu_Memory[pc] = static_cast<Cell>(op);
                Reg_PC = pc;
                Reg_X = Reg_Y = 0xFF;
                Set_Flags("");
                Run_Cpu(1);
                ASSERT_TRUE(Fake.Messages.empty()) << op;
                ASSERT_GE(Reg_PC, 0) << op;
                ASSERT_LE(Reg_PC, 0xFFFF) << op;
                ASSERT_GE(Reg_S, 0);
                ASSERT_LE(Reg_S, 0xFF);
            }
        }
    }
}

}  // namespace

namespace {

// ---- Every opcode that addresses memory reaches its own operation ---------------------
// The operand byte is 0x26 and cell 0x26 holds 0x26 with 0x00 after it, so that
// every addressing mode lands on cell 0x26 with the index registers at 0: the
// direct modes address it, the pointer modes find it through cells 0x26 / 0x27,
// and the immediate operand is the byte 0x26 itself. The register the
// instruction names holds 0x33 (A) or 0x05 (X, Y); the other index is 0.

struct Expected_Effect {
    int A = 0x33, X = 0, Y = 0;
    int Cell_26 = 0x26;
    int Operand = 0x26;
};

Expected_Effect Effect_Of(const std::string& mnemonic, int x, int y) {
    Expected_Effect e;
    e.X = x;
    e.Y = y;
    // A = 0x33, M = 0x26, carry set on entry
    if (mnemonic == "LDA") e.A = 0x26;
    else if (mnemonic == "LDX") e.X = 0x26;
    else if (mnemonic == "LDY") e.Y = 0x26;
    else if (mnemonic == "AND") e.A = 0x22;
    else if (mnemonic == "ORA") e.A = 0x37;
    else if (mnemonic == "EOR") e.A = 0x15;
    else if (mnemonic == "ADC") e.A = 0x5A;
    else if (mnemonic == "SBC") e.A = 0x0D;
    else if (mnemonic == "CMP") e.Operand = 0x33 - 0x26;
    else if (mnemonic == "CPX") e.Operand = x - 0x26;
    else if (mnemonic == "CPY") e.Operand = y - 0x26;
    else if (mnemonic == "STA") e.Cell_26 = 0x33;
    else if (mnemonic == "STX") e.Cell_26 = x;
    else if (mnemonic == "STY") e.Cell_26 = y;
    else if (mnemonic == "ASL") e.Cell_26 = e.Operand = 0x4C;
    else if (mnemonic == "ROL") e.Cell_26 = e.Operand = 0x4D;
    else if (mnemonic == "LSR") e.Cell_26 = e.Operand = 0x13;
    else if (mnemonic == "ROR") e.Cell_26 = e.Operand = 0x93;
    else if (mnemonic == "INC") e.Cell_26 = e.Operand = 0x27;
    else if (mnemonic == "DEC") e.Cell_26 = e.Operand = 0x25;
    // BIT and TSB leave everything but the flags as it was
    return e;
}

TEST_F(Cpu_Test, EveryMemoryOpcodeDoesItsMnemonicsOperationAtItsAddress) {
    int checked = 0;
    for (int op = 0; op < 256; ++op) {
        const Opcode_Info& info = Opcode_Table[op];
        const std::string mnemonic = info.Mnemonic;
        const int mode = info.Mode;
        if (mode == Mode_Relative || mode == Mode_Implied || mode == Mode_Indirect || mode == Mode_Undefined) continue;
        if (mnemonic == "JMP" || mnemonic == "JSR") continue;
        SCOPED_TRACE(mnemonic + " " + std::to_string(op));
        const bool uses_x = mnemonic[2] == 'X', uses_y = mnemonic[2] == 'Y';
        const int x = uses_x ? 0x05 : 0, y = uses_y ? 0x05 : 0;
        const bool two_bytes = mode == Mode_Absolute || mode == Mode_Absolute_X || mode == Mode_Absolute_Y;
        Program(0x8000, {op, 0x26, 0x00});
        Cpu_Memory[0x26] = 0x26;
        Cpu_Memory[0x27] = 0x00;
        Reg_A = 0x33;
        Reg_X = static_cast<Cell>(x);
        Reg_Y = static_cast<Cell>(y);
        Operand_Value = 0x26;
        Set_Flags("C");
        EXPECT_EQ(Step(), 1 - info.Cycles);
        const Expected_Effect e = Effect_Of(mnemonic, x, y);
        EXPECT_EQ(Reg_A, e.A);
        EXPECT_EQ(Reg_X, e.X);
        EXPECT_EQ(Reg_Y, e.Y);
        EXPECT_EQ(Cpu_Memory[0x26], e.Cell_26);
        EXPECT_EQ(Operand_Value, e.Operand);
        EXPECT_EQ(Effective_Addr, mode == Mode_Immediate ? 0x8001 : 0x26);
        EXPECT_EQ(Reg_PC, two_bytes ? 0x8003 : 0x8002);
        Flags();  // each flag exactly 0 or -1
        ++checked;
    }
    EXPECT_EQ(checked, 113);  // every opcode with an operand address but JMP and JSR
}

// ---- What the outside sees while the run loop keeps registers to itself ---------------

// A window system that notes the machine state when the fatal message shows
// and whose end of program returns, so the call's result can be checked too.
struct State_At_Message : Fake_Services {
    int Pc = -1, A = -1, X = -1, Cycles = -1, Opcode = -1;
    std::string Flag_Letters;
    void Message_Box(const std::string& text, const std::string& title, Msg_Icon icon) override {
        Fake_Services::Message_Box(text, title, icon);
        Pc = Reg_PC;
        A = Reg_A;
        X = Reg_X;
        Cycles = Cycle_Count;
        Opcode = Cur_Opcode;
        Flag_Letters = Cpu_Test_Flags();
    }
    void End_Program() override { ++Ends; }
    static std::string Cpu_Test_Flags();
};

struct Flag_Reader : Cpu_Test {
    using Cpu_Test::Flags;
};
std::string State_At_Message::Cpu_Test_Flags() { return Flag_Reader::Flags(); }

struct Fatal_Case {
    const char* Name;
    std::vector<int> Bytes;  // at 0x8000
    int Pc, A, X, Cycles, Opcode;
    const char* Flags;
    const char* Text;
};

const Fatal_Case Fatal_Cases[] = {
    {"undefined", {0x38, 0xA9, 0x80, 0x02, 0xEA}, 0x8004, 0x80, 0, 2 + 3, 0x02, "NC",
     "Oh my god ! O opcode: 2 was not yet emulated and doen't work with this version of Velnor 32 ..."},
    {"ADC", {0xF8, 0x38, 0xA9, 0x00, 0x69, 0x01, 0xEA}, 0x8006, 0x00, 0, 2 + 2 + 3 + 3, 0x69, "DZC",
     "ADC in decimal mode not implemented yet"},
    {"SBC", {0xF8, 0xA2, 0x80, 0xED, 0x00, 0x02, 0xEA}, 0x8006, 0x00, 0x80, 2 + 3 + 4, 0xED, "ND",
     "SBC em modo decimal não implementado (ainda)"},
    {"TSB", {0xF8, 0xA9, 0x00, 0x04, 0x10, 0xEA}, 0x8005, 0x00, 0, 2 + 3 + 5, 0x04, "DZ",
     "TSB Opcode, not fully implemented"},
};

class Fatal_State_Test : public Cpu_Test, public ::testing::WithParamInterface<std::tuple<Fatal_Case, bool>> {};

void No_Trace() {}

TEST_P(Fatal_State_Test, RegistersAreInTheirCellsWhenTheMessageShowsAndAtTheReturn) {
    const auto& [c, traced] = GetParam();
    State_At_Message services;
    Services = &services;
    Cpu_Trace_Hook = traced ? No_Trace : nullptr;
    Program(0x8000, {});
    for (size_t i = 0; i < c.Bytes.size(); ++i) Cpu_Memory[0x8000 + i] = static_cast<Cell>(c.Bytes[i]);
    Cpu_Memory[0x10] = 0x44;
    const int result = Run_Cpu(100);
    Cpu_Trace_Hook = nullptr;
    Services = &Fake;
    ASSERT_EQ(services.Messages.size(), 1u);
    EXPECT_EQ(services.Messages[0].Text, c.Text);
    EXPECT_EQ(services.Ends, 1);
    EXPECT_EQ(services.Pc, c.Pc);
    EXPECT_EQ(services.A, c.A);
    EXPECT_EQ(services.X, c.X);
    EXPECT_EQ(services.Cycles, c.Cycles);
    EXPECT_EQ(services.Opcode, c.Opcode);
    EXPECT_EQ(services.Flag_Letters, c.Flags);
    // nothing ran after the message: the call returns with the same state
    EXPECT_EQ(result, 100 - c.Cycles);
    EXPECT_EQ(Reg_PC, c.Pc);
    EXPECT_EQ(Cycle_Count, c.Cycles);
    EXPECT_EQ(Cpu_Memory[0x10], 0x44);
}

INSTANTIATE_TEST_SUITE_P(Cases, Fatal_State_Test,
                         ::testing::Combine(::testing::ValuesIn(Fatal_Cases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).Name) +
                                    (std::get<1>(info.param) ? "_traced" : "");
                         });

// The trace hook sees the state left by the instructions before it, with the
// flags as 0 / -1 and the cycles spent so far; what it changes, the loop follows.
struct Trace_Record {
    int Pc, A, Cycles, Opcode, Address;
    std::string Flag_Letters;
    bool operator==(const Trace_Record&) const = default;
};
std::vector<Trace_Record> Trace_Records;

void Record_State() {
    Trace_Records.push_back({Reg_PC, Reg_A, Cycle_Count, Cur_Opcode, Effective_Addr, Flag_Reader::Flags()});
    if (Trace_Records.size() == 3) {  // as the debugger's look-ahead would
        Effective_Addr = 0x0055;
        Reg_A = 0x99;
    }
}

TEST_F(Cpu_Test, TraceHookSeesAndChangesTheStateBetweenInstructions) {
    // LDA $10 ; SEC ; STA with a relative operand ; LDX #1
    Program(0x8000, {0xA5, 0x10, 0x38, 0x83, 0x00, 0xA2, 0x01});
    Cpu_Memory[0x10] = 0x80;
    Trace_Records.clear();
    Cpu_Trace_Hook = Record_State;
    const int result = Run_Cpu(10);
    Cpu_Trace_Hook = nullptr;
    EXPECT_EQ(result, 10 - (3 + 2 + 4 + 3));
    const std::vector<Trace_Record> expected = {
        {0x8000, 0x00, 0, 0, 0, ""},
        {0x8002, 0x80, 3, 0xA5, 0x10, "N"},
        {0x8003, 0x80, 5, 0x38, 0x10, "NC"},
        {0x8005, 0x99, 9, 0x83, 0x55, "NC"},
    };
    EXPECT_EQ(Trace_Records, expected);
    EXPECT_EQ(Cpu_Memory[0x55], 0x99);  // 0x83 stored A where the hook left Effective_Addr
    EXPECT_EQ(Cpu_Memory[0x10], 0x80);
    EXPECT_EQ(Reg_X, 1);
    EXPECT_EQ(Flags(), "C");
}

// A DMA started by the longest instruction (INC abs,X on the port) is charged
// on top of the cycles already spent in the call, traced or not.
class Dma_Charge_Test : public Cpu_Test, public ::testing::WithParamInterface<bool> {};

TEST_P(Dma_Charge_Test, DmaCyclesReachTheCountAndTheOverrun) {
    Cpu_Trace_Hook = GetParam() ? No_Trace : nullptr;
    for (int i = 0; i < 256; ++i) Cpu_Memory[0x100 + i] = static_cast<Cell>(i);
    // SEC ; LDX #$04 ; INC $4010,X (reads 0 from the port, writes 1: page 1) ; NOP
    Program(0x8000, {0x38, 0xA2, 0x04, 0xFE, 0x10, 0x40, 0xEA});
    const int result = Run_Cpu(6);
    Cpu_Trace_Hook = nullptr;
    EXPECT_EQ(result, 6 - (2 + 3 + 7 + 513));
    EXPECT_EQ(Cycle_Count, 2 + 3 + 7 + 513);
    EXPECT_EQ(Reg_PC, 0x8006);
    EXPECT_EQ(Reg_X, 4);
    EXPECT_EQ(Operand_Value, 1);
    EXPECT_EQ(Flags(), "C");
    for (int i = 0; i < 256; ++i) ASSERT_EQ(Sprite_Memory[i], i) << i;

    // The next call starts its count afresh.
    EXPECT_EQ(Run_Cpu(1), 1 - 2);
    EXPECT_EQ(Cycle_Count, 2);
}

INSTANTIATE_TEST_SUITE_P(Traced, Dma_Charge_Test, ::testing::Bool(),
                         ::testing::PrintToStringParamName());

}  // namespace
