// The NES hardware model behind Machine_Model: an nes::Console, its file
// loading and the picture turned into 0xFFRRGGBB pixels. The console itself
// is reachable for what only this model has (save states, PPU viewer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "models/machine_model.h"
#include "nes/console.h"

// 256 x 240 pixels of the console's last picture, through the NTSC palette.
void Nes_Picture_Rgb(const nes::Console& console, uint32_t* pixels);
// Which of the four name tables the picture starts at (PPUCTRL bits 0-1).
int Nes_Base_Name_Table(const nes::Console& console);

class Nes_Model final : public Machine_Model {
public:
    Machine_Kind Kind() const override { return Machine_Kind::Nes; }
    bool Load(const std::string& path, std::string& error) override;
    bool Loaded() const override { return console_.Loaded(); }
    std::string Rom_Path() const override { return console_.Rom_Path(); }
    void Power_On() override { console_.Power_On(); }
    void Reset() override { console_.Reset(); }
    void Run_Frame() override { console_.Run_Frame(); }
    int Picture_Width() const override { return nes::Ppu::Width; }
    int Picture_Height() const override { return nes::Ppu::Height; }
    int Picture_Stride() const override { return nes::Ppu::Width; }
    const uint32_t* Picture() override;
    void Set_Buttons(int port, uint8_t buttons) override { console_.Set_Buttons(port, buttons); }
    Machine_Registers Registers() const override;
    std::string Register_Text() const override;
    uint8_t Peek(uint16_t address) const override { return console_.Peek(address); }
    std::string Disassemble(uint16_t address, int& length) const override;
    void Set_Pc(uint16_t pc) override { console_.Set_Pc(pc); }
    bool Step_Instruction() override { return console_.Step_Instruction(); }
    bool Halted() const override { return console_.Halted(); }
    std::string Halt_Message() const override { return console_.Halt_Message(); }

    nes::Console& Console() { return console_; }

private:
    nes::Console console_;
    std::vector<uint32_t> pixels_ = std::vector<uint32_t>(nes::Ppu::Width * nes::Ppu::Height, 0xFF000000u);
};
