// Mapper check and mounting: where PRG and CHR land, the folded mapper
// numbers, the refusals with their exact texts, and mounts whose header no
// longer matches the loaded image.
#include "cartridge/mapper.h"

#include <map>
#include <string>

#include "machine/machine_state.h"
#include "tests/cartridge/rom_files.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_services.h"

namespace {

constexpr Cell Sentinel = 0x5A;  // in cells a mount must not touch

class Mapper_Test : public Known_State_Test {
protected:
    void SetUp() override {
        Known_State_Test::SetUp();
        for (Cell& c : Cpu_Memory) c = Sentinel;
        for (Cell& c : Ppu_Memory) c = Sentinel;
        Cpu_Memory[0x10000] = 0;
        Ppu_Memory[0x10000] = 0;
    }

    // A loaded cartridge as the loader leaves it: header, sizes, image, mapper.
    void Prepare(int prg, int chr, int mapper) {
        const auto file = Make_Rom(prg, chr);
        Rom_Image.assign(file.begin() + 16, file.end());
        Rom_Header.Prg_Pages = static_cast<uint8_t>(prg);
        Rom_Header.Chr_Pages = static_cast<uint8_t>(chr);
        Rom_Info.Data_Size = static_cast<int32_t>(Rom_Image.size());
        Rom_Info.Mapper_Number = static_cast<int16_t>(mapper);
    }

    // Cells [address, address + count) hold image bytes from offset on.
    static ::testing::AssertionResult Holds_Image(const Cell* memory, int address, std::size_t offset,
                                                  int count) {
        for (int i = 0; i < count; ++i)
            if (memory[address + i] != Image_Byte(offset + i))
                return ::testing::AssertionFailure()
                       << "cell 0x" << std::hex << address + i << " holds " << memory[address + i]
                       << ", image byte 0x" << offset + i << " is " << int{Image_Byte(offset + i)};
        return ::testing::AssertionSuccess();
    }

    static ::testing::AssertionResult Untouched(const Cell* memory, int address, int count) {
        for (int i = 0; i < count; ++i)
            if (memory[address + i] != Sentinel)
                return ::testing::AssertionFailure() << "cell 0x" << std::hex << address + i << " changed";
        return ::testing::AssertionSuccess();
    }

    void Expect_Mounted() {
        EXPECT_EQ(Emu_Flags.Rom_Loaded, -1);
        EXPECT_TRUE(Fake.Messages.empty());
        EXPECT_EQ(Fake.Enabled, (std::map<Menu_Id, bool>{
                                    {Menu_Emu_Start, true}, {Menu_Emu_Pause, false}, {Menu_Emu_Reset, false}}));
        EXPECT_EQ(Fake.Checked, (std::map<Menu_Id, bool>{{Menu_Emu_Pause, false}}));
        // The CPU was reset from the vector just placed.
        EXPECT_EQ(Reg_S, 0xFF);
        EXPECT_EQ(Reg_PC, Cpu_Memory[0xFFFC] + 256 * Cpu_Memory[0xFFFD]);
        // RAM, the rest of the PPU space and the extra cells are never part of a mount.
        EXPECT_TRUE(Untouched(Cpu_Memory, 0x0000, 0x8000));
        EXPECT_TRUE(Untouched(Ppu_Memory, 0x2000, 0xE000));
        EXPECT_EQ(Cpu_Memory[0x10000], 0);
    }

    void Expect_Nothing_Mounted() {
        EXPECT_TRUE(Untouched(Cpu_Memory, 0x0000, 0x10000));
        EXPECT_TRUE(Untouched(Ppu_Memory, 0x0000, 0x10000));
        EXPECT_EQ(Emu_Flags.Rom_Loaded, 0);
        EXPECT_EQ(Reg_S, 0);
        EXPECT_EQ(Reg_PC, 0);
        EXPECT_TRUE(Fake.Enabled.empty());
        EXPECT_TRUE(Fake.Checked.empty());
    }
};

TEST_F(Mapper_Test, MountingAgainCopiesAgain) {
    Prepare(1, 1, 0);
    Rcheck_Mapper();
    Cpu_Memory[0x8123] = 0;
    Ppu_Memory[0x0123] = 0;
    Rcheck_Mapper();
    EXPECT_TRUE(Holds_Image(Cpu_Memory, 0x8000, 0, 16384));
    EXPECT_TRUE(Holds_Image(Ppu_Memory, 0x0000, 16384, 8192));
}

struct Fold_Case {
    int Mapper;
    int Prg;
    int Becomes;
};

class Mapper_Fold_Test : public Mapper_Test, public ::testing::WithParamInterface<Fold_Case> {};

// Four PRG pages tell the two mounts apart: mapper 3 takes them, mapper 0 does not.
TEST_P(Mapper_Fold_Test, FoldedNumbersMountAsTheirMapper) {
    const Fold_Case& c = GetParam();
    Prepare(c.Prg, 1, c.Mapper);
    Rcheck_Mapper();
    EXPECT_EQ(Rom_Info.Mapper_Number, c.Becomes);
    if (c.Becomes == 3) {
        Expect_Mounted();
    } else {
        ASSERT_EQ(Fake.Messages.size(), 1u);
        EXPECT_EQ(Fake.Messages[0].Title, "God Damn !...");
    }
}

INSTANTIATE_TEST_SUITE_P(Folds, Mapper_Fold_Test,
                         ::testing::Values(Fold_Case{64, 4, 0}, Fold_Case{65, 4, 0}, Fold_Case{112, 4, 3},
                                           Fold_Case{113, 4, 3}, Fold_Case{3, 4, 3}, Fold_Case{0, 4, 0}),
                         [](const auto& info) { return "Mapper" + std::to_string(info.param.Mapper); });

TEST_F(Mapper_Test, Mapper65MountsAsMapper0) {
    Prepare(1, 1, 65);
    Rcheck_Mapper();
    EXPECT_EQ(Rom_Info.Mapper_Number, 0);
    EXPECT_TRUE(Holds_Image(Cpu_Memory, 0xC000, 0, 16384));
    Expect_Mounted();
}

class Unsupported_Mapper_Test : public Mapper_Test, public ::testing::WithParamInterface<int> {};

TEST_P(Unsupported_Mapper_Test, RefusedWithItsNumber) {
    const int mapper = GetParam();
    Prepare(1, 1, mapper);
    Rcheck_Mapper();
    ASSERT_EQ(Fake.Messages.size(), 1u);
    EXPECT_EQ(Fake.Messages[0].Text,
              "Sorry, but this version don't support Mapper # " + std::to_string(mapper) +
                  " please e-mail us, telling which game you tried to load with Velnor, and we maybe will make "
                  "support for it first. E-mail: " VELNOR_UNSUPPORTED_ROM_ADDRESS ",");
    EXPECT_EQ(Fake.Messages[0].Title, "This game will not run yet ;(");
    EXPECT_EQ(Fake.Messages[0].Icon, Icon_None);
    EXPECT_EQ(Rom_Info.Mapper_Number, mapper);
    Expect_Nothing_Mounted();
}

INSTANTIATE_TEST_SUITE_P(Numbers, Unsupported_Mapper_Test,
                         ::testing::Values(1, 2, 4, 66, 15, 63, 67, 111, 114, 495),
                         ::testing::PrintToStringParamName());

TEST_F(Mapper_Test, AddressIsTheBuildSetting) {
    EXPECT_STREQ(Unsupported_Rom_Address, VELNOR_UNSUPPORTED_ROM_ADDRESS);
}

struct Page_Case {
    int Mapper, Prg, Chr;
    const char* Text;
    const char* Title;
};

class Page_Count_Test : public Mapper_Test, public ::testing::WithParamInterface<Page_Case> {};

TEST_P(Page_Count_Test, RefusedBeforeAnyCopy) {
    const Page_Case& c = GetParam();
    Prepare(c.Prg, c.Chr, c.Mapper);
    Rcheck_Mapper();
    ASSERT_EQ(Fake.Messages.size(), 1u);
    EXPECT_EQ(Fake.Messages[0].Text, c.Text);
    EXPECT_EQ(Fake.Messages[0].Title, c.Title);
    EXPECT_EQ(Fake.Messages[0].Icon, Icon_Error);
    Expect_Nothing_Mounted();
}

INSTANTIATE_TEST_SUITE_P(
    Counts, Page_Count_Test,
    ::testing::Values(
        Page_Case{0, 3, 1, "Velnor 32 don't know how to handle ROMs of Mapper 0 with 3 PRG pages !", "God Damn !..."},
        Page_Case{0, 0, 1, "Velnor 32 don't know how to handle ROMs of Mapper 0 with 0 PRG pages !", "God Damn !..."},
        Page_Case{0, 3, 0, "Velnor 32 don't know how to handle ROMs of Mapper 0 with 3 PRG pages !", "God Damn !..."},
        Page_Case{0, 1, 0, "Velnor 32 don't know how to handle ROMs of Mapper 0 with 0 CHR pages !", "Ó Fezes !"},
        Page_Case{0, 2, 3, "Velnor 32 don't know how to handle ROMs of Mapper 0 with 3 CHR pages !", "Ó Fezes !"},
        Page_Case{3, 9, 1, "Velnor 32 não sabe como lidar com ROMs com 9 páginas de PRG !", "Ah não..."},
        Page_Case{3, 0, 9, "Velnor 32 não sabe como lidar com ROMs com 0 páginas de PRG !", "Ah não..."},
        Page_Case{3, 1, 9, "Velnor 32 não sabe como lidar com ROMs com 9 páginas de CHR !", "Puta merda !"},
        Page_Case{3, 8, 0, "Velnor 32 não sabe como lidar com ROMs com 0 páginas de CHR !", "Puta merda !"},
        Page_Case{113, 1, 12, "Velnor 32 não sabe como lidar com ROMs com 12 páginas de CHR !", "Puta merda !"}),
    [](const auto& info) {
        const Page_Case& c = info.param;
        return "Mapper" + std::to_string(c.Mapper) + "_" + std::to_string(c.Prg) + "_Prg_" + std::to_string(c.Chr) +
               "_Chr";
    });

struct Placement_Case {
    int Mapper, Prg, Chr;
    std::size_t Upper_Page;  // image page at 0xC000
    std::size_t Chr_Offset;  // image offset of the bank at PPU 0x0000
};

class Placement_Test : public Mapper_Test, public ::testing::WithParamInterface<Placement_Case> {};

TEST_P(Placement_Test, FirstAndLastPrgPageAndOneChrBank) {
    const Placement_Case& c = GetParam();
    Prepare(c.Prg, c.Chr, c.Mapper);
    Rcheck_Mapper();
    EXPECT_TRUE(Holds_Image(Cpu_Memory, 0x8000, 0, 16384));
    EXPECT_TRUE(Holds_Image(Cpu_Memory, 0xC000, c.Upper_Page * 16384, 16384));
    EXPECT_TRUE(Holds_Image(Ppu_Memory, 0x0000, c.Chr_Offset, 8192));
    EXPECT_EQ(Rom_Info.Mapper_Number, c.Mapper);
    Expect_Mounted();  // also: name tables at PPU 0x2000-0x3FFF untouched, four pages included
}

INSTANTIATE_TEST_SUITE_P(Pages, Placement_Test,
                         ::testing::Values(Placement_Case{0, 1, 1, 0, 16384},         // mirrored page
                                           Placement_Case{0, 2, 1, 1, 32768},         // one 32 KiB block
                                           Placement_Case{0, 2, 2, 1, 32768 + 8192},  // last of two banks
                                           Placement_Case{3, 1, 1, 0, 16384},         // mirrored page
                                           Placement_Case{3, 1, 2, 0, 16384 + 8192},  // last of two banks
                                           Placement_Case{3, 2, 1, 1, 32768},         // one 32 KiB block
                                           Placement_Case{3, 2, 2, 1, 32768 + 8192},  //
                                           Placement_Case{3, 4, 1, 3, 65536},         // first and last page
                                           Placement_Case{3, 8, 2, 7, 131072 + 8192}, //
                                           Placement_Case{3, 2, 3, 1, 32768},         // first of three banks
                                           Placement_Case{3, 2, 4, 1, 32768},         // first of four
                                           Placement_Case{3, 8, 8, 7, 131072},        //
                                           Placement_Case{3, 3, 5, 2, 49152}),
                         [](const auto& info) {
                             const Placement_Case& c = info.param;
                             return "Mapper" + std::to_string(c.Mapper) + "_" + std::to_string(c.Prg) + "_Prg_" +
                                    std::to_string(c.Chr) + "_Chr";
                         });

// The browser examined a bigger cartridge after this image was loaded: only
// the bytes the image holds are copied.
TEST_F(Mapper_Test, HeaderBiggerThanImageCopiesWhatExists) {
    Prepare(1, 1, 0);  // 24576 bytes
    Rom_Header.Prg_Pages = 2;
    Rom_Header.Chr_Pages = 2;
    Rom_Info.Data_Size = 49152;
    Rcheck_Mapper();
    EXPECT_TRUE(Holds_Image(Cpu_Memory, 0x8000, 0, 24576));
    EXPECT_TRUE(Untouched(Cpu_Memory, 0x8000 + 24576, 32768 - 24576));
    EXPECT_TRUE(Untouched(Ppu_Memory, 0x0000, 0x2000));  // the last bank lies past the image
    EXPECT_EQ(Emu_Flags.Rom_Loaded, -1);
}

TEST_F(Mapper_Test, SmallerHeaderThanImageStillReadsInside) {
    Prepare(2, 2, 3);  // 49152 bytes
    Rom_Header.Prg_Pages = 1;
    Rom_Header.Chr_Pages = 1;
    Rom_Info.Data_Size = 24576;
    Rcheck_Mapper();
    EXPECT_TRUE(Holds_Image(Cpu_Memory, 0xC000, 0, 16384));
    EXPECT_TRUE(Holds_Image(Ppu_Memory, 0x0000, 16384, 8192));
}

TEST_F(Mapper_Test, EmptyImageCopiesNothing) {
    Prepare(1, 1, 3);
    Rom_Image.clear();
    Rom_Header.Prg_Pages = 8;
    Rom_Header.Chr_Pages = 8;
    Rom_Info.Data_Size = 196608;
    Rcheck_Mapper();
    EXPECT_TRUE(Untouched(Cpu_Memory, 0x0000, 0x10000));
    EXPECT_TRUE(Untouched(Ppu_Memory, 0x0000, 0x10000));
    EXPECT_EQ(Emu_Flags.Rom_Loaded, -1);
}

// The last 8 KiB would start before the image: only the part inside it is
// placed, at its own place in the bank.
TEST_F(Mapper_Test, DataSizeBelowOneBankReadsNothingBeforeTheImage) {
    Prepare(1, 1, 0);
    Rom_Info.Data_Size = 4096;
    Rcheck_Mapper();
    EXPECT_TRUE(Untouched(Ppu_Memory, 0x0000, 0x1000));
    EXPECT_TRUE(Holds_Image(Ppu_Memory, 0x1000, 0, 4096));
}

}  // namespace
