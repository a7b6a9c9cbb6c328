// The classic model behind Machine_Model: a thin face over the program-wide
// records of machine/, cartridge/ and video/, which stay exactly as they are.
// Those records exist once per program, so every Classic_Model is a view of
// the same machine. The window keeps doing the classic start-up it always
// did (Reset_Machine_State, Fill_Opcode_Table, Services, ...); Load goes
// through Open_Rom, which reports its own problems through Services.
//
// The classic machine has one pad port and no halting CPU (its interpreter
// ends the program through Services instead), so Set_Buttons ignores port 1
// and Halted is always false.
#pragma once

#include "models/machine_model.h"

class Classic_Model final : public Machine_Model {
public:
    Machine_Kind Kind() const override { return Machine_Kind::Classic; }
    bool Load(const std::string& path, std::string& error) override;
    bool Loaded() const override;
    std::string Rom_Path() const override;
    void Power_On() override;
    void Reset() override;
    // 32 slices of the classic frame loop, through the loop itself (it starts,
    // runs and returns when paused, menus and all).
    void Run_Frame() override;
    bool Owns_Frame_Loop() const override { return true; }
    void Run_Loop() override;
    int Picture_Width() const override;
    int Picture_Height() const override;
    int Picture_Stride() const override;
    const uint32_t* Picture() override;
    void Set_Buttons(int port, uint8_t buttons) override;
    Machine_Registers Registers() const override;
    std::string Register_Text() const override;
    uint8_t Peek(uint16_t address) const override;
    std::string Disassemble(uint16_t address, int& length) const override;
    void Set_Pc(uint16_t pc) override;
    bool Step_Instruction() override;
    bool Halted() const override { return false; }
    std::string Halt_Message() const override { return {}; }
};
