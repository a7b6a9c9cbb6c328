// Machine_Model over both machines: the classic model drives the unchanged
// classic records (one frame = 32 slices of its own loop, a look-ahead that
// leaves the registers alone), and the NES model loads, runs and refuses a
// file with a reason. The demo cartridge runs on both.
#include <gtest/gtest.h>

#include <fstream>

#include "machine/cpu6502.h"
#include "machine/machine_state.h"
#include "models/machine_model.h"
#include "tests/support/fake_services.h"
#include "tests/support/temp_folder.h"
#include "video/frame_loop.h"
#include "video/screens.h"

namespace {

class Machine_Model_Test : public Known_State_Test {
protected:
    void SetUp() override {
        Known_State_Test::SetUp();
        Reset_Video_State();
        Set_Emu_Flags_Defaults();
        Fill_Opcode_Table();
    }
};

TEST_F(Machine_Model_Test, NamesRoundTrip) {
    for (Machine_Kind kind : {Machine_Kind::Classic, Machine_Kind::Nes}) {
        Machine_Kind back = Machine_Kind::Classic;
        ASSERT_TRUE(Machine_Kind_From_Name(Machine_Kind_Name(kind), back));
        EXPECT_EQ(back, kind);
        EXPECT_EQ(Make_Machine_Model(kind)->Kind(), kind);
    }
    Machine_Kind kind;
    EXPECT_FALSE(Machine_Kind_From_Name("amiga", kind));
}

TEST_F(Machine_Model_Test, ClassicFrameIsThirtyTwoSlicesOfItsOwnLoop) {
    auto model = Make_Machine_Model(Machine_Kind::Classic);
    std::string error;
    ASSERT_TRUE(model->Load(VELNOR_DEMO_ROM, error)) << error;
    EXPECT_TRUE(model->Owns_Frame_Loop());
    const int64_t slices = Slices_Run;
    model->Run_Frame();
    EXPECT_EQ(Slices_Run - slices, 32);
    model->Run_Frame();
    EXPECT_EQ(Slices_Run - slices, 64);
    EXPECT_EQ(Services, &Fake);  // the window's services are back in place
    EXPECT_GT(Fake.Yields, 64);  // and saw every slice's yield
    EXPECT_EQ(model->Picture_Width(), Pant[Emu_Flags.Double_Buffer ? 1 : 0].Width);
}

TEST_F(Machine_Model_Test, ClassicDisassemblyLeavesTheRegistersAlone) {
    auto model = Make_Machine_Model(Machine_Kind::Classic);
    std::string error;
    ASSERT_TRUE(model->Load(VELNOR_DEMO_ROM, error)) << error;
    const Machine_Registers before = model->Registers();
    int length = 0;
    const std::string line = model->Disassemble(before.Pc, length);
    EXPECT_FALSE(line.empty());
    EXPECT_GE(length, 1);
    EXPECT_LE(length, 3);
    EXPECT_EQ(model->Registers().Pc, before.Pc);
    EXPECT_TRUE(model->Step_Instruction());
    EXPECT_NE(model->Registers().Pc, before.Pc);
}

TEST_F(Machine_Model_Test, NesModelRunsTheDemoAndRefusesBadFiles) {
    auto model = Make_Machine_Model(Machine_Kind::Nes);
    std::string error;
    EXPECT_FALSE(model->Load("/nonexistent/x.nes", error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
    EXPECT_FALSE(model->Loaded());
    ASSERT_TRUE(model->Load(VELNOR_DEMO_ROM, error)) << error;
    const uint64_t cycles = model->Registers().Cycles;
    model->Run_Frame();
    EXPECT_GT(model->Registers().Cycles, cycles + 27000);
    EXPECT_EQ(model->Picture_Width(), 256);
    EXPECT_EQ(model->Picture_Height(), 240);
    EXPECT_EQ(model->Picture()[0] >> 24, 0xFFu);  // opaque pixels
    EXPECT_EQ(model->Peek(0xFFFC), model->Peek(0xFFFC));
    int length = 0;
    EXPECT_FALSE(model->Disassemble(model->Registers().Pc, length).empty());
    EXPECT_FALSE(model->Halted());
}

}  // namespace
