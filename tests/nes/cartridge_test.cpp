// Cartridge header decoding and the board it mounts as.
#include <gtest/gtest.h>

#include "nes/cartridge.h"
#include "nes/mapper.h"

namespace {

std::vector<uint8_t> Ines(uint8_t prg16, uint8_t chr8, uint8_t flags6, uint8_t flags7 = 0) {
    std::vector<uint8_t> file = {'N', 'E', 'S', 0x1A, prg16, chr8, flags6, flags7, 0, 0, 0, 0, 0, 0, 0, 0};
    const size_t body = size_t(prg16) * 0x4000 + size_t(chr8) * 0x2000 + ((flags6 & 4) ? 512 : 0);
    for (size_t i = 0; i < body; ++i) file.push_back(uint8_t(i * 7 + (i >> 13)));
    return file;
}

TEST(NesCartridge, NromSixteenKibAppearsTwiceAndRamAtSixThousand) {
    nes::Cartridge_Image image;
    std::string error;
    ASSERT_TRUE(nes::Parse_Cartridge(Ines(1, 1, 0x01), image, error)) << error;
    EXPECT_EQ(image.Mirror, nes::Mirroring::Vertical);
    auto board = nes::Make_Mapper(image, error);
    ASSERT_TRUE(board) << error;
    EXPECT_EQ(board->Cpu_Read(0x8123, 0), board->Cpu_Read(0xC123, 0));
    EXPECT_EQ(board->Cpu_Read(0x8123, 0), image.Prg[0x123]);
    board->Cpu_Write(0x6001, 0xB0);
    EXPECT_EQ(board->Cpu_Read(0x6001, 0x55), 0xB0);
    EXPECT_EQ(board->Cpu_Read(0x5000, 0x55), 0x55);  // nothing drives the bus there
    EXPECT_EQ(board->Map.Name_Table[0], board->Map.Name_Table[2]);
    EXPECT_NE(board->Map.Name_Table[0], board->Map.Name_Table[1]);
}

TEST(NesCartridge, RefusesWhatItCannotRun) {
    struct Case { std::vector<uint8_t> file; const char* words; };
    auto short_file = Ines(2, 1, 0);
    short_file.resize(short_file.size() - 1);
    const Case cases[] = {
        {{'N', 'E', 'S'}, "not an iNES"},
        {short_file, "shorter"},
        {Ines(1, 1, 0xF0, 0xF0), "Mapper 255"},
    };
    for (const auto& c : cases) {
        nes::Cartridge_Image image;
        std::string error;
        const bool parsed = nes::Parse_Cartridge(c.file, image, error);
        if (parsed) EXPECT_FALSE(nes::Make_Mapper(image, error));
        EXPECT_NE(error.find(c.words), std::string::npos) << error;
    }
}

}  // namespace
