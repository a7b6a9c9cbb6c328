// Shared by the save-state, rewind and movie tests: consoles running
// pad_echo.nes (a program that folds both pads into RAM and battery RAM on
// every pass), a fixed pattern of buttons per frame, and what "the same
// machine" means: the whole state, the 2 KiB of RAM and the picture.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nes/console.h"

namespace comfort {

inline std::vector<uint8_t> Read_Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string Pad_Echo_Path() { return std::string(VELNOR_NES_TEST_ROM_DIR) + "/pad_echo.nes"; }

inline void Load_Pad_Echo(nes::Console& console) {
    std::string error;
    const std::vector<uint8_t> file = Read_Bytes(Pad_Echo_Path());
    ASSERT_FALSE(file.empty()) << Pad_Echo_Path();
    ASSERT_TRUE(console.Load(file, error)) << error;
}

// Buttons that change often and differ between the ports.
inline uint8_t Pattern(int port, int frame) {
    const uint32_t x = uint32_t(frame) * 2654435761u + uint32_t(port) * 40503u;
    return uint8_t(x >> 13);
}

inline void Run_Frames(nes::Console& console, int from, int count) {
    for (int f = from; f < from + count; ++f) {
        console.Set_Buttons(0, Pattern(0, f));
        console.Set_Buttons(1, Pattern(1, f));
        console.Run_Frame();
    }
}

inline std::vector<uint8_t> Ram(const nes::Console& console) {
    std::vector<uint8_t> ram(0x800);
    for (uint16_t a = 0; a < 0x800; ++a) ram[a] = console.Peek(a);
    return ram;
}

inline std::vector<uint16_t> Picture(const nes::Console& console) {
    const uint16_t* p = console.Picture();
    return {p, p + nes::Ppu::Width * nes::Ppu::Height};
}

inline std::vector<uint8_t> State(nes::Console& console) {
    std::vector<uint8_t> s;
    console.Save_State(s);
    return s;
}

// RAM, picture and the whole state alike.
inline void Expect_Same_Machine(nes::Console& a, nes::Console& b, const std::string& why) {
    EXPECT_EQ(Ram(a), Ram(b)) << why << ": RAM";
    EXPECT_EQ(Picture(a), Picture(b)) << why << ": picture";
    EXPECT_EQ(State(a), State(b)) << why << ": state";
    EXPECT_EQ(a.Cpu_Cycles(), b.Cpu_Cycles()) << why << ": CPU cycles";
}

}  // namespace comfort
