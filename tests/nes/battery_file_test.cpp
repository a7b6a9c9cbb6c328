// .sav files: the round trip, the name, wrong sizes, the saves folder when
// the cartridge's folder can't take the file, which save wins, and that a
// failed or interrupted write never damages the save already there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "nes/battery_file.h"

namespace {

namespace fs = std::filesystem;

class NesBatteryFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velnor-sav-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        root_ = pattern;
        const char* old = std::getenv("XDG_DATA_HOME");
        had_xdg_ = old != nullptr;
        if (old) old_xdg_ = old;
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ram_.resize(0x2000);
        std::iota(ram_.begin(), ram_.end(), uint8_t(3));
    }
    void TearDown() override {
        if (had_xdg_)
            ::setenv("XDG_DATA_HOME", old_xdg_.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void Write_File(const fs::path& path, size_t size, uint8_t fill) {
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < size; ++i) out.put(char(fill));
    }
    static std::vector<std::string> Names_In(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path Saves() const { return root_ / "data" / "velnor32" / "saves"; }

    fs::path root_;
    std::vector<uint8_t> ram_;
    bool had_xdg_ = false;
    std::string old_xdg_;
};

TEST_F(NesBatteryFile, RoundTripBesideTheCartridgeLeavesNoTemporary) {
    const std::string rom = (root_ / "Zelda.nes").string();
    std::string where;
    ASSERT_TRUE(nes::Save_Battery_File(rom, ram_, &where));
    EXPECT_EQ(where, (root_ / "Zelda.sav").string());
    EXPECT_EQ(Names_In(root_), (std::vector<std::string>{"Zelda.sav"}));
    std::vector<uint8_t> loaded(ram_.size(), 0);
    ASSERT_TRUE(nes::Load_Battery_File(rom, loaded));
    EXPECT_EQ(loaded, ram_);
}

TEST_F(NesBatteryFile, SaveNames) {
    struct Case { const char* rom; const char* sav; };
    const Case cases[] = {{"game.nes", "game.sav"}, {"Game.NES", "Game.sav"}, {"a.b.nes", "a.b.sav"}, {"game", "game.sav"}};
    for (const Case& c : cases) {
        std::string where;
        ASSERT_TRUE(nes::Save_Battery_File((root_ / c.rom).string(), ram_, &where));
        EXPECT_EQ(fs::path(where).filename().string(), c.sav) << c.rom;
    }
}

TEST_F(NesBatteryFile, WrongSizeOrMissingIsIgnored) {
    const std::string rom = (root_ / "game.nes").string();
    std::vector<uint8_t> loaded(ram_.size(), 0xAA);
    EXPECT_FALSE(nes::Load_Battery_File(rom, loaded));
    for (size_t size : {size_t(0), size_t(100), size_t(0x2001)}) {
        Write_File(root_ / "game.sav", size, 0x55);
        EXPECT_FALSE(nes::Load_Battery_File(rom, loaded)) << size;
        EXPECT_EQ(loaded, std::vector<uint8_t>(ram_.size(), 0xAA)) << size;
    }
    fs::remove(root_ / "game.sav");
    fs::create_directory(root_ / "game.sav");  // not a file at all
    EXPECT_FALSE(nes::Load_Battery_File(rom, loaded));
}

TEST_F(NesBatteryFile, UnwritableFolderFallsBackToTheSavesFolder) {
    // A "folder" that is a plain file can't take a save, even for root.
    Write_File(root_ / "not-a-folder", 10, 0);
    const std::string rom = (root_ / "not-a-folder" / "game.nes").string();
    std::string where;
    ASSERT_TRUE(nes::Save_Battery_File(rom, ram_, &where));
    EXPECT_EQ(where, (Saves() / "game.sav").string());
    EXPECT_EQ(nes::Battery_Saves_Folder(), Saves().string());
    EXPECT_EQ(Names_In(Saves()), (std::vector<std::string>{"game.sav"}));
    std::vector<uint8_t> loaded(ram_.size(), 0);
    ASSERT_TRUE(nes::Load_Battery_File(rom, loaded));
    EXPECT_EQ(loaded, ram_);
}

TEST_F(NesBatteryFile, TheNewerOfTwoSavesWins) {
    const std::string rom = (root_ / "game.nes").string();
    fs::create_directories(Saves());
    Write_File(root_ / "game.sav", ram_.size(), 0x11);
    Write_File(Saves() / "game.sav", ram_.size(), 0x22);
    const auto now = fs::file_time_type::clock::now();
    for (bool beside_newer : {true, false}) {
        fs::last_write_time(root_ / "game.sav", now - std::chrono::hours(beside_newer ? 1 : 2));
        fs::last_write_time(Saves() / "game.sav", now - std::chrono::hours(beside_newer ? 2 : 1));
        std::vector<uint8_t> loaded(ram_.size(), 0);
        ASSERT_TRUE(nes::Load_Battery_File(rom, loaded));
        EXPECT_EQ(loaded[0], beside_newer ? 0x11 : 0x22);
    }
}

TEST_F(NesBatteryFile, AFailedWriteKeepsTheOldSaveWhole) {
    const std::string rom = (root_ / "game.nes").string();
    Write_File(root_ / "game.sav", ram_.size(), 0x77);
    // The temporary's name is taken by a folder: the write beside the
    // cartridge can't happen, so it goes to the saves folder and the old
    // save stays as it was.
    fs::create_directory(root_ / "game.sav.tmp");
    std::string where;
    ASSERT_TRUE(nes::Save_Battery_File(rom, ram_, &where));
    EXPECT_EQ(where, (Saves() / "game.sav").string());
    std::ifstream old(root_ / "game.sav", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::vector<char>(ram_.size(), 0x77));
}

TEST_F(NesBatteryFile, ATemporaryLeftByACrashIsReplacedNotAddedTo) {
    const std::string rom = (root_ / "game.nes").string();
    Write_File(root_ / "game.sav.tmp", 12345, 0x99);  // a crash between write and rename
    ASSERT_TRUE(nes::Save_Battery_File(rom, ram_));
    EXPECT_EQ(Names_In(root_), (std::vector<std::string>{"game.sav"}));
    EXPECT_EQ(fs::file_size(root_ / "game.sav"), ram_.size());
}

}  // namespace
