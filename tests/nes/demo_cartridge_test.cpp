// The bundled demo cartridge on the console: its two screens live in two
// name tables, so they must be apart (vertical mirroring) for Start to switch
// between them on the real machine.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "nes/console.h"

namespace {

std::vector<uint8_t> Demo_Bytes() {
    std::ifstream in(VELNOR_DEMO_ROM, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The title band of screen 1 spans x 56-199 at y 16-23; screen 2's band only x 80-175.
bool Shows_Screen_One(const nes::Console& console) {
    const uint16_t* picture = console.Picture();
    const auto at = [&](int x, int y) { return picture[y * nes::Ppu::Width + x]; };
    return at(60, 19) == at(120, 19);
}

TEST(NesDemoCartridge, StartSwitchesBetweenItsTwoScreens) {
    nes::Console console;
    std::string error;
    ASSERT_TRUE(console.Load(Demo_Bytes(), error)) << error;
    for (int i = 0; i < 30; ++i) console.Run_Frame();
    EXPECT_TRUE(Shows_Screen_One(console));

    console.Set_Buttons(0, nes::Button_Start);
    console.Run_Frame();
    console.Run_Frame();
    console.Set_Buttons(0, 0);
    for (int i = 0; i < 3; ++i) console.Run_Frame();
    EXPECT_FALSE(Shows_Screen_One(console));
}

}  // namespace
