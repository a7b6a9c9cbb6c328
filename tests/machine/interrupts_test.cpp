// Reset and the NMI: register start values, the stack image, the vectors.
#include "machine/cpu6502.h"
#include "machine/machine_state.h"
#include "tests/machine/cpu_test_support.h"

namespace {

class Interrupt_Test : public Cpu_Test {};

TEST_F(Interrupt_Test, ResetLoadsTheVectorAndKeepsB) {
    Cpu_Memory[0xFFFC] = 0x00;
    Cpu_Memory[0xFFFD] = 0x80;
    Reg_A = Reg_X = Reg_Y = 0x12;
    Reg_S = 0x34;
    Set_Flags("NVBDIZC");
    Cpu_Memory[0x0010] = 0x77;
    Ppu_Ctrl = 0x80;
    Cycle_Count = 9;
    Reset_Cpu();
    EXPECT_EQ(Reg_PC, 0x8000);
    EXPECT_EQ(Reg_S, 0xFF);
    EXPECT_EQ(Reg_A, 0);
    EXPECT_EQ(Reg_X, 0);
    EXPECT_EQ(Reg_Y, 0);
    EXPECT_EQ(Flags(), "B");
    EXPECT_EQ(Cpu_Memory[0x0010], 0x77);
    EXPECT_EQ(Ppu_Ctrl, 0x80);
    EXPECT_EQ(Cycle_Count, 9);
    EXPECT_EQ(Cpu_Memory[0x1FF], 0);  // nothing pushed
}

TEST_F(Interrupt_Test, NmiStackImage) {
    Cpu_Memory[0xFFFA] = 0x50;
    Cpu_Memory[0xFFFB] = 0xC0;
    Reg_PC = 0xC123;
    Set_Flags("ZCB");
    Cycle_Count = 9;
    Raise_Nmi();
    EXPECT_EQ(Cycle_Count, 9);  // the NMI charges nothing
    EXPECT_EQ(Cpu_Memory[0x1FF], 0xC1);
    EXPECT_EQ(Cpu_Memory[0x1FE], 0x23);
    EXPECT_EQ(Cpu_Memory[0x1FD], 0x03);  // B cleared before the status is composed
    EXPECT_EQ(Reg_S, 0xFC);
    EXPECT_EQ(Flags(), "IZC");
    EXPECT_EQ(Reg_PC, 0xC050);
}

TEST_F(Interrupt_Test, NmiStackWrapsAndIgnoresI) {
    Reg_S = 0x01;
    Reg_PC = 0x8234;
    Set_Flags("I");
    Raise_Nmi();
    EXPECT_EQ(Cpu_Memory[0x101], 0x82);
    EXPECT_EQ(Cpu_Memory[0x100], 0x34);
    EXPECT_EQ(Cpu_Memory[0x1FF], 0x04);
    EXPECT_EQ(Reg_S, 0xFE);
}

TEST_F(Interrupt_Test, NmiThenRtiResumes) {
    Cpu_Memory[0xFFFA] = 0x00;
    Cpu_Memory[0xFFFB] = 0x90;
    Cpu_Memory[0x9000] = 0x40;  // RTI
    Reg_PC = 0x8123;
    Set_Flags("NC");
    Raise_Nmi();
    EXPECT_EQ(Run_Cpu(1), 1 - 6);
    EXPECT_EQ(Reg_PC, 0x8123);
    EXPECT_EQ(Reg_S, 0xFF);
    EXPECT_EQ(Flags(), "NC");  // I came back clear with the status byte
}

TEST_F(Interrupt_Test, NmiPushesASixteenBitAddressWhateverPcHolds) {
    Set_PC(0x18123);
    Raise_Nmi();
    EXPECT_EQ(Cpu_Memory[0x1FF], 0x81);
    EXPECT_EQ(Cpu_Memory[0x1FE], 0x23);
}

}  // namespace
