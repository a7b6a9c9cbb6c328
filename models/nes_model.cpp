// The NES hardware model behind Machine_Model (see nes_model.h).
#include "models/nes_model.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "nes/palette.h"

void Nes_Picture_Rgb(const nes::Console& console, uint32_t* pixels) {
    nes::Picture_To_Rgb(console.Picture(), nes::Default_Palette(), pixels);
}

int Nes_Base_Name_Table(const nes::Console& console) {
    return console.Picture_Unit().Control() & 3;
}

bool Nes_Model::Load(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "The file " + path + " cannot be read.";
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return console_.Load(bytes, path, error);
}

const uint32_t* Nes_Model::Picture() {
    Nes_Picture_Rgb(console_, pixels_.data());
    return pixels_.data();
}

Machine_Registers Nes_Model::Registers() const {
    const nes::Cpu_Registers r = console_.Registers();
    Machine_Registers m;
    m.Pc = r.Pc;
    m.A = r.A;
    m.X = r.X;
    m.Y = r.Y;
    m.P = r.P;
    m.S = r.S;
    m.Cycles = console_.Cpu_Cycles();
    return m;
}

// Three lines like the classic debugger's: PC/SP, A/X/Y, flags.
std::string Nes_Model::Register_Text() const {
    const nes::Cpu_Registers r = console_.Registers();
    char text[160];
    std::snprintf(text, sizeof text, "PC=%04X  SP=%02X\r\nA=%02X  X=%02X  Y=%02X\r\nN%d V%d D%d I%d Z%d C%d  P=%02X",
                  r.Pc, r.S, r.A, r.X, r.Y, r.P >> 7 & 1, r.P >> 6 & 1, r.P >> 3 & 1, r.P >> 2 & 1, r.P >> 1 & 1,
                  r.P & 1, r.P);
    return text;
}

std::string Nes_Model::Disassemble(uint16_t address, int& length) const {
    return nes::Disassemble(console_, address, length);
}
