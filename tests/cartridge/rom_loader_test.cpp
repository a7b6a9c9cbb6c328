// The iNES loader: sizes, internal name, flag bytes, mapper number, validity,
// which fields an invalid header leaves alone, and the read failures.
#include "cartridge/rom_loader.h"

#include <unistd.h>

#include <filesystem>

#include "tests/cartridge/rom_files.h"
#include "tests/support/case_name.h"
#include "tests/support/fake_services.h"
#include "tests/support/unprivileged.h"

namespace {

const char* const Fault_Text = "There is some fault trying to open the ROM";

class Rom_Loader_Test : public Known_State_Test {
protected:
    Temp_Folder Folder;

    // Writes bytes as name and loads it the way the browser and the open flow do.
    Flag Load(const std::vector<uint8_t>& bytes, Flag read_data, const std::string& name = "GAME.NES") {
        Folder.Write(name, bytes);
        Rom_Info.Directory = Folder.Path() + "/";
        Rom_Info.File_Name = name;
        return Load_Rom_File(read_data);
    }

    void Expect_Fault_Message() {
        ASSERT_EQ(Fake.Messages.size(), 1u);
        EXPECT_EQ(Fake.Messages[0].Text, Fault_Text);
        EXPECT_EQ(Fake.Messages[0].Title, "Sorry");
        EXPECT_EQ(Fake.Messages[0].Icon, Icon_Error);
    }
};

std::vector<uint8_t> With_Name(std::vector<uint8_t> file, const std::vector<uint8_t>& name_bytes,
                               std::size_t total = 128) {
    std::vector<uint8_t> tail(total, 0);
    for (std::size_t i = 0; i < name_bytes.size() && i < total; ++i) tail[i] = name_bytes[i];
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

TEST_F(Rom_Loader_Test, PlainImageOneAndOne) {
    const auto file = Make_Rom(1, 1);
    ASSERT_EQ(file.size(), 24592u);
    EXPECT_EQ(Load(file, -1), -1);
    EXPECT_EQ(Rom_Info.Data_Size, 24576);
    EXPECT_EQ(Rom_Info.Real_Size, 24576);
    EXPECT_EQ(Rom_Info.Mapper_Number, 0);
    EXPECT_EQ(Rom_Info.Mirror_Vertical, 0);
    EXPECT_EQ(Rom_Info.Battery, 0);
    EXPECT_EQ(Rom_Info.Trainer, 0);
    EXPECT_EQ(Rom_Info.Four_Screen, 0);
    EXPECT_EQ(Rom_Info.Internal_Name, "---");
    EXPECT_EQ(Rom_Info.Valid, -1);
    EXPECT_EQ(Rom_Header.Magic, "NES");
    EXPECT_EQ(Rom_Header.Magic_Byte, 26);
    EXPECT_EQ(Rom_Header.Prg_Pages, 1);
    EXPECT_EQ(Rom_Header.Chr_Pages, 1);
    EXPECT_EQ(Rom_Image, std::vector<uint8_t>(file.begin() + 16, file.end()));
    EXPECT_TRUE(Fake.Messages.empty());
}

TEST_F(Rom_Loader_Test, HeaderOnlyExaminationLeavesTheImage) {
    ASSERT_EQ(Load(Make_Rom(1, 1), -1), -1);
    const auto before = Rom_Image;
    EXPECT_EQ(Load(Make_Rom(2, 2, 0x30), 0, "OTHER.NES"), -1);
    EXPECT_EQ(Rom_Info.Data_Size, 49152);
    EXPECT_EQ(Rom_Info.Mapper_Number, 3);
    EXPECT_EQ(Rom_Image, before);
}

TEST_F(Rom_Loader_Test, ReservedBytesAreKept) {
    auto file = Make_Rom(1, 1);
    for (int i = 8; i < 16; ++i) file[i] = static_cast<uint8_t>(0xA0 + i);
    ASSERT_EQ(Load(file, 0), -1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Rom_Header.Reserved[i], 0xA8 + i);
}

struct Name_Case {
    const char* What;
    std::vector<uint8_t> Bytes;  // start of the name; the rest of 128 bytes is 0
    std::size_t Tail;            // bytes after the data
    const char* Expected;
};

class Internal_Name_Test : public Rom_Loader_Test, public ::testing::WithParamInterface<Name_Case> {};

TEST_P(Internal_Name_Test, CleanedName) {
    const Name_Case& c = GetParam();
    ASSERT_EQ(Load(With_Name(Make_Rom(1, 1), c.Bytes, c.Tail), 0), -1);
    EXPECT_EQ(Rom_Info.Internal_Name, c.Expected);
    EXPECT_EQ(Rom_Info.Real_Size, static_cast<int32_t>(24576 + c.Tail));
}

INSTANTIATE_TEST_SUITE_P(
    Names, Internal_Name_Test,
    ::testing::Values(
        Name_Case{"Abc", {'A', 'B', 'C'}, 128, "ABC"},
        Name_Case{"OneByteShort", {'A', 'B', 'C'}, 127, "---"},
        Name_Case{"OneByteLong", {'A', 'B', 'C'}, 129, "---"},
        Name_Case{"SpacesBeforeTerminatorStay", {' ', ' ', 'A', 'B', 'C', ' ', ' ', 0}, 128, "ABC  "},
        Name_Case{"Byte255IsASpaceAndCrCuts", {'A', 'B', 255, 'C', 13, 'D'}, 128, "AB C"},
        Name_Case{"LineFeedCuts", {'X', 10, 'Y'}, 128, "X"},
        Name_Case{"Leading255StaysAsSpace", {255, 'A'}, 128, " A"},
        Name_Case{"Only255", {255, 255}, 128, "  "},
        Name_Case{"AllZero", {}, 128, "---"},
        Name_Case{"TerminatorFirst", {0, 'A'}, 128, "---"},
        Name_Case{"CodePageLetter", {'C', 0xE9, 0x80}, 128, "C\xC3\xA9\xE2\x82\xAC"}),
    [](const auto& info) { return std::string(info.param.What); });

TEST_F(Rom_Loader_Test, FullLengthNameWithoutTerminator) {
    std::vector<uint8_t> name(128, 'N');
    name[0] = ' ';
    name[127] = ' ';
    ASSERT_EQ(Load(With_Name(Make_Rom(1, 1), name), 0), -1);
    EXPECT_EQ(Rom_Info.Internal_Name, std::string(126, 'N'));
}

struct Flags_Case {
    uint8_t Flags_6, Flags_7;
    int Mapper;
    int Mirror, Battery, Trainer, Four;
};

class Header_Flags_Test : public Rom_Loader_Test, public ::testing::WithParamInterface<Flags_Case> {};

TEST_P(Header_Flags_Test, MapperAndFlagBytes) {
    const Flags_Case& c = GetParam();
    ASSERT_EQ(Load(Make_Rom(1, 1, c.Flags_6, c.Flags_7), 0), -1);
    EXPECT_EQ(Rom_Info.Mapper_Number, c.Mapper);
    EXPECT_EQ(Rom_Info.Mirror_Vertical, c.Mirror);
    EXPECT_EQ(Rom_Info.Battery, c.Battery);
    EXPECT_EQ(Rom_Info.Trainer, c.Trainer);
    EXPECT_EQ(Rom_Info.Four_Screen, c.Four);
}

INSTANTIATE_TEST_SUITE_P(Flags, Header_Flags_Test,
                         ::testing::Values(Flags_Case{0x31, 0x00, 3, 1, 0, 0, 0},    //
                                           Flags_Case{0x31, 0x44, 113, 1, 0, 0, 0},  // whole Flags_6 added
                                           Flags_Case{0x01, 0x44, 65, 1, 0, 0, 0},   //
                                           Flags_Case{0x00, 0x44, 64, 0, 0, 0, 0},   //
                                           Flags_Case{0x30, 0x44, 112, 0, 0, 0, 0},  //
                                           Flags_Case{0x00, 0x0F, 0, 0, 0, 0, 0},    // low nibble ignored
                                           Flags_Case{0x0E, 0x00, 0, 0, 1, 1, 1},    //
                                           Flags_Case{0xF0, 0x00, 15, 0, 0, 0, 0},   //
                                           Flags_Case{0x10, 0x10, 0x20, 0, 0, 0, 0}, //
                                           Flags_Case{0xFF, 0xF0, 495, 1, 1, 1, 1}),
                         [](const auto& info) {
                             return "Flags_" + Hex_Name(info.param.Flags_6) + "_" + Hex_Name(info.param.Flags_7);
                         });

TEST_F(Rom_Loader_Test, TrainerIsNotSkipped) {
    auto file = Make_Rom(1, 1, 0x04);
    ASSERT_EQ(Load(file, -1), -1);
    EXPECT_EQ(Rom_Info.Trainer, 1);
    ASSERT_EQ(Rom_Image.size(), 24576u);
    EXPECT_EQ(Rom_Image[0], file[16]);
    EXPECT_EQ(Rom_Image[512], file[16 + 512]);
}

struct Bad_Header_Case {
    const char* What;
    std::vector<uint8_t> Start;  // replaces the first bytes of a valid header
};

class Invalid_Header_Test : public Rom_Loader_Test, public ::testing::WithParamInterface<Bad_Header_Case> {};

TEST_P(Invalid_Header_Test, InvalidKeepsFlagsOfLastValidFile) {
    ASSERT_EQ(Load(Make_Rom(1, 1, 0x3F), 0), -1);  // mapper 3, all four flag bits
    auto file = Make_Rom(2, 1, 0x40);
    const auto& start = GetParam().Start;
    std::copy(start.begin(), start.end(), file.begin());
    EXPECT_EQ(Load(file, -1, "BAD.NES"), 0);
    EXPECT_EQ(Rom_Info.Valid, 0);
    EXPECT_TRUE(Fake.Messages.empty());
    EXPECT_EQ(Rom_Info.Mapper_Number, 3);
    EXPECT_EQ(Rom_Info.Mirror_Vertical, 1);
    EXPECT_EQ(Rom_Info.Battery, 1);
    EXPECT_EQ(Rom_Info.Trainer, 1);
    EXPECT_EQ(Rom_Info.Four_Screen, 1);
    // What the header, the sizes, the raw name and the image say is the new file's.
    EXPECT_EQ(Rom_Header.Prg_Pages, 2);
    EXPECT_EQ(Rom_Header.Flags_6, 0x40);
    EXPECT_EQ(Rom_Info.Data_Size, 40960);
    EXPECT_EQ(Rom_Info.Real_Size, 40960);
    EXPECT_EQ(Rom_Info.Internal_Name, " --- ");
    EXPECT_EQ(Rom_Image, std::vector<uint8_t>(file.begin() + 16, file.end()));
}

INSTANTIATE_TEST_SUITE_P(Headers, Invalid_Header_Test,
                         ::testing::Values(Bad_Header_Case{"LowerCaseMagic", {'n', 'e', 's'}},
                                           Bad_Header_Case{"MixedCaseMagic", {'N', 'e', 'S'}},
                                           Bad_Header_Case{"Byte3Is27", {'N', 'E', 'S', 27}},
                                           Bad_Header_Case{"Byte3Is0", {'N', 'E', 'S', 0}},
                                           Bad_Header_Case{"ZeroInMagic", {'N', 0, 'S'}}),
                         [](const auto& info) { return std::string(info.param.What); });

TEST_F(Rom_Loader_Test, InvalidHeaderNameIsNotCleaned) {
    auto file = With_Name(Make_Rom(1, 1), {' ', 'A', 0});
    file[3] = 27;
    EXPECT_EQ(Load(file, 0), 0);
    EXPECT_EQ(Rom_Info.Internal_Name, std::string(" A") + std::string(126, '\0'));
}

TEST_F(Rom_Loader_Test, MissingFileReportsOnlyWhenLoadingData) {
    ASSERT_EQ(Load(Make_Rom(1, 1, 0x31), 0), -1);
    Rom_Info.File_Name = "NOSUCH.NES";
    EXPECT_EQ(Load_Rom_File(0), 0);
    EXPECT_TRUE(Fake.Messages.empty());
    EXPECT_EQ(Load_Rom_File(-1), 0);
    Expect_Fault_Message();
    // Nothing was reached: the earlier file's values stand.
    EXPECT_EQ(Rom_Info.Valid, -1);
    EXPECT_EQ(Rom_Info.Data_Size, 24576);
    EXPECT_EQ(Rom_Info.Mapper_Number, 3);
    EXPECT_EQ(Rom_Header.Flags_6, 0x31);
}

TEST_F(Rom_Loader_Test, PathsThatAreNoFile) {
    std::filesystem::create_directory(Folder.Path() + "/FOLDER.NES");
    struct Path_Case {
        std::string Directory, File_Name;
    };
    const Path_Case cases[] = {
        {Folder.Path() + "/", "FOLDER.NES"},
        {Folder.Path() + "/", ""},
        {"", ""},
        {Folder.Path() + "/NOSUCHFOLDER/", "GAME.NES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Directory + c.File_Name);
        Fake.Messages.clear();
        Rom_Info.Directory = c.Directory;
        Rom_Info.File_Name = c.File_Name;
        EXPECT_EQ(Load_Rom_File(0), 0);
        EXPECT_TRUE(Fake.Messages.empty());
        EXPECT_EQ(Load_Rom_File(-1), 0);
        Expect_Fault_Message();
    }
}

TEST_F(Rom_Loader_Test, UnreadableFileIsAReadFault) {
    const std::string path = Folder.Write("LOCKED.NES", Make_Rom(1, 1));
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // As root, in a child that has become an ordinary user.
    EXPECT_EQ(Run_Unprivileged({Folder.Path()}, [&] {
        ASSERT_NE(::access(path.c_str(), R_OK), 0);
        Rom_Info.Directory = Folder.Path() + "/";
        Rom_Info.File_Name = "LOCKED.NES";
        EXPECT_EQ(Load_Rom_File(0), 0);
        EXPECT_TRUE(Fake.Messages.empty());
        EXPECT_EQ(Load_Rom_File(-1), 0);
        Expect_Fault_Message();
        EXPECT_EQ(Rom_Info.Valid, 0);
        EXPECT_EQ(Rom_Info.Data_Size, 0);
    }), "");
}

// Only the header, the data and the name are read, so a file longer than any
// image is examined like any other: trailing bytes are ignored.
TEST_F(Rom_Loader_Test, FileLargerThanAnyImageLoads) {
    auto file = Make_Rom(255, 255);
    file.resize(16 + Max_Rom_Data_Size + 128 + 1, 0);
    EXPECT_EQ(Load(file, -1), -1);
    EXPECT_TRUE(Fake.Messages.empty());
    EXPECT_EQ(Rom_Info.Valid, -1);
    EXPECT_EQ(Rom_Info.Data_Size, Max_Rom_Data_Size);
    EXPECT_EQ(Rom_Info.Real_Size, Max_Rom_Data_Size + 128 + 1);
    EXPECT_EQ(Rom_Info.Internal_Name, "---");
    ASSERT_EQ(Rom_Image.size(), static_cast<std::size_t>(Max_Rom_Data_Size));
    EXPECT_EQ(Rom_Image.back(), Image_Byte(Max_Rom_Data_Size - 1));
}

// A large file that is no iNES image is an invalid header, not a read fault.
TEST_F(Rom_Loader_Test, LargeFileThatIsNoImageIsInvalid) {
    ASSERT_EQ(Load(Make_Rom(1, 1, 0x31), 0), -1);
    std::vector<uint8_t> file(16 + Max_Rom_Data_Size + 4096, 0x5A);
    EXPECT_EQ(Load(file, 0, "MOVIE.AVI"), 0);
    EXPECT_EQ(Rom_Info.Valid, 0);
    EXPECT_EQ(Rom_Header.Magic_Byte, 0x5A);
    EXPECT_EQ(Load(file, -1, "MOVIE.AVI"), 0);
    EXPECT_TRUE(Fake.Messages.empty());
    EXPECT_EQ(Rom_Info.Valid, 0);
    EXPECT_EQ(Rom_Info.Mapper_Number, 3);
}

TEST_F(Rom_Loader_Test, LargestImageWithNameLoads) {
    auto file = With_Name(Make_Rom(255, 255), {'B', 'I', 'G'});
    ASSERT_EQ(file.size(), static_cast<std::size_t>(16 + Max_Rom_Data_Size + 128));
    EXPECT_EQ(Load(file, -1), -1);
    EXPECT_EQ(Rom_Info.Data_Size, Max_Rom_Data_Size);
    EXPECT_EQ(Rom_Info.Internal_Name, "BIG");
    EXPECT_EQ(Rom_Image.size(), static_cast<std::size_t>(Max_Rom_Data_Size));
    EXPECT_EQ(Rom_Image.back(), Image_Byte(Max_Rom_Data_Size - 1));
}

TEST_F(Rom_Loader_Test, ShortFileFillsTheRestWithZeros) {
    auto file = Make_Rom(1, 1);
    file.resize(16 + 100);
    EXPECT_EQ(Load(file, -1), -1);
    EXPECT_EQ(Rom_Info.Real_Size, 100);
    EXPECT_EQ(Rom_Info.Data_Size, 24576);
    ASSERT_EQ(Rom_Image.size(), 24576u);
    EXPECT_EQ(Rom_Image[99], Image_Byte(99));
    for (std::size_t i = 100; i < Rom_Image.size(); ++i) ASSERT_EQ(Rom_Image[i], 0) << i;
}

// A file too short for a header is read (missing bytes as 0) but never valid,
// and it is no read fault: no message, whatever Read_Data says.
TEST_F(Rom_Loader_Test, FileShorterThanHeaderIsInvalid) {
    ASSERT_EQ(Load(Make_Rom(1, 1, 0x31), 0), -1);
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {'N', 'E', 'S'},
        {'N', 'E', 'S', 26, 1, 1},
        {'N', 'E', 'S', 26, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.size());
        EXPECT_EQ(Load(f, -1, "SHORT.NES"), 0);
        EXPECT_EQ(Rom_Info.Valid, 0);
        EXPECT_EQ(Rom_Info.Real_Size, static_cast<int32_t>(f.size()) - 16);
        EXPECT_EQ(Rom_Info.Mapper_Number, 3);
        EXPECT_TRUE(Fake.Messages.empty());
    }
}

TEST_F(Rom_Loader_Test, NoPagesGivesEmptyImage) {
    ASSERT_EQ(Load(Make_Rom(1, 1), -1), -1);
    EXPECT_EQ(Load(Make_Rom(0, 0), -1, "EMPTY.NES"), -1);
    EXPECT_EQ(Rom_Info.Data_Size, 0);
    EXPECT_EQ(Rom_Info.Real_Size, 0);
    EXPECT_TRUE(Rom_Image.empty());
}

TEST_F(Rom_Loader_Test, ExtraBytesAfterDataAreIgnored) {
    auto file = Make_Rom(1, 1);
    file.resize(file.size() + 500, 0xEE);
    EXPECT_EQ(Load(file, -1), -1);
    EXPECT_EQ(Rom_Info.Real_Size, 24576 + 500);
    EXPECT_EQ(Rom_Info.Internal_Name, "---");
    EXPECT_EQ(Rom_Image.size(), 24576u);
}

}  // namespace
