#include "machine/machine_state.h"

#include "tests/support/fake_services.h"

namespace {

class Machine_State_Test : public Known_State_Test {};

TEST_F(Machine_State_Test, StatusByteComposition) {
    EXPECT_EQ(Compose_Status(), 0x00);
    Flag_N = Flag_V = Flag_B = Flag_D = Flag_I = Flag_Z = Flag_C = -1;
    EXPECT_EQ(Compose_Status(), 0xDF);  // bit 5 is never composed
}

TEST_F(Machine_State_Test, StatusByteDecomposition) {
    Decompose_Status(0xFF);
    for (Flag f : {Flag_N, Flag_V, Flag_B, Flag_D, Flag_I, Flag_Z, Flag_C}) EXPECT_EQ(f, -1);
    Decompose_Status(0x20);
    for (Flag f : {Flag_N, Flag_V, Flag_B, Flag_D, Flag_I, Flag_Z, Flag_C}) EXPECT_EQ(f, 0);
}

TEST_F(Machine_State_Test, ResetPutsEveryRecordBack) {
    Cpu_Memory[0x10000] = 5;
    Reg_PC = 0x1234;
    Emu_Flags.Frame_Skip = 7;
    Rom_Image.assign(10, 1);
    Reset_Machine_State();
    EXPECT_EQ(Cpu_Memory[0x10000], 0);
    EXPECT_EQ(Reg_PC, 0);
    EXPECT_EQ(Emu_Flags.Frame_Skip, 0);
    EXPECT_TRUE(Rom_Image.empty());
}

}  // namespace
