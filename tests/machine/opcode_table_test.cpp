// Opcode table: sample entries, the undefined entries, and the charges that
// differ from the data sheet.
#include <string>

#include "machine/cpu6502.h"
#include "machine/machine_state.h"
#include "tests/support/fake_services.h"

namespace {

class Opcode_Table_Test : public Known_State_Test {
protected:
    void SetUp() override {
        Known_State_Test::SetUp();
        Fill_Opcode_Table();
    }
    static void Expect_Entry(int opcode, const char* mnemonic, int mode, int cycles) {
        EXPECT_EQ(std::string(Opcode_Table[opcode].Mnemonic), mnemonic) << opcode;
        EXPECT_EQ(Opcode_Table[opcode].Mode, mode) << opcode;
        EXPECT_EQ(Opcode_Table[opcode].Cycles, cycles) << opcode;
    }
};

TEST_F(Opcode_Table_Test, SampleEntries) {
    Expect_Entry(0x02, "---", 13, 0);
    Expect_Entry(0xEA, "NOP", 9, 2);
    Expect_Entry(0x6C, "JMP", 12, 5);
    Expect_Entry(0x00, "BRK", 9, 7);
    Expect_Entry(0x9D, "STA", 1, 5);
    Expect_Entry(0xBE, "LDX", 4, 4);
    Expect_Entry(0xB6, "LDX", 8, 4);
    Expect_Entry(0x91, "STA", 11, 6);
    Expect_Entry(0x2C, "BIT", 5, 4);
    Expect_Entry(0xFF, "---", 13, 0);
}

TEST_F(Opcode_Table_Test, UndefinedEntries) {
    int defined = 0;
    for (int op = 0; op < 256; ++op) {
        const Opcode_Info& e = Opcode_Table[op];
        const bool undefined = std::string(e.Mnemonic) == "---";
        defined += undefined ? 0 : 1;
        EXPECT_EQ(undefined, e.Mode == 13) << op;
        if (undefined) {
            EXPECT_EQ(e.Cycles, 0) << op;
        }
    }
    EXPECT_EQ(defined, 154);
}

TEST_F(Opcode_Table_Test, ChargesThatDifferFromTheDataSheet) {
    for (int op : {0x09, 0x29, 0x49, 0x69, 0xA0, 0xA2, 0xA9, 0xC0, 0xC9, 0xE0, 0xE9}) {
        EXPECT_EQ(Opcode_Table[op].Mode, 2) << op;
        EXPECT_EQ(Opcode_Table[op].Cycles, 3) << op;
    }
    Expect_Entry(0x84, "STY", 6, 2);
    Expect_Entry(0x85, "STA", 6, 2);
    Expect_Entry(0x86, "STX", 6, 2);
    Expect_Entry(0x04, "TSB", 6, 5);
    Expect_Entry(0x0C, "TSB", 5, 4);
    Expect_Entry(0x83, "STA", 3, 4);
}

TEST_F(Opcode_Table_Test, SecondFillGivesTheSameTable) {
    Opcode_Info first[256];
    std::copy(std::begin(Opcode_Table), std::end(Opcode_Table), first);
    Opcode_Table[0xEA].Cycles = 99;
    Fill_Opcode_Table();
    for (int op = 0; op < 256; ++op) {
        EXPECT_EQ(std::string(Opcode_Table[op].Mnemonic), first[op].Mnemonic);
        EXPECT_EQ(Opcode_Table[op].Mode, first[op].Mode);
        EXPECT_EQ(Opcode_Table[op].Cycles, first[op].Cycles);
    }
}

}  // namespace
