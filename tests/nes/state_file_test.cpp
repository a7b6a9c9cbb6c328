// Save-state files: N frames, saved to a file, loaded into another console,
// M more frames equals N+M frames; the refusals (another cartridge, a newer
// format, damage anywhere in the file) change nothing; battery RAM is kept
// across a load; writes replace files whole; slot names.
#include "nes/state_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "nes/cartridge.h"
#include "tests/nes/comfort_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace comfort;

TEST(State_File, SavedLoadedAndRunOnEqualsOneLongRun) {
    Temp_Folder folder;
    const std::string path = folder.Path() + "/states/game.slot1.vst";  // the folder is made on saving
    constexpr int N = 17, M = 23;

    nes::Console straight, first, second;
    Load_Pad_Echo(straight);
    Load_Pad_Echo(first);
    Load_Pad_Echo(second);
    Run_Frames(first, 0, N);
    std::string error;
    ASSERT_TRUE(nes::Save_State_File(first, path, error)) << error;

    // A state load keeps battery RAM; the player's save file would hold
    // these bytes (see LoadingAStateKeepsBatteryRam).
    const auto from = first.Board()->Battery_Ram();
    std::copy(from.begin(), from.end(), second.Board()->Battery_Ram().begin());
    ASSERT_TRUE(nes::Load_State_File(second, path, error)) << error;
    Expect_Same_Machine(second, first, "just loaded");
    EXPECT_EQ(First_Difference(State(second), State(first)), "") << "a loaded state is the saved one, byte for byte";
    Run_Frames(straight, 0, N + M);
    Run_Frames(second, N, M);
    Expect_Same_Machine(second, straight, "N + M frames");
}

TEST(State_File, RefusedFilesSayWhyAndChangeNothing) {
    Temp_Folder folder;
    nes::Console console;
    Load_Pad_Echo(console);
    Run_Frames(console, 0, 5);
    std::string error;
    const std::string good_path = folder.Path() + "/good.vst";
    ASSERT_TRUE(nes::Save_State_File(console, good_path, error)) << error;
    const std::vector<uint8_t> good = Read_Bytes(good_path);
    ASSERT_GT(good.size(), nes::State_File_Header_Size);

    auto patched = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> f = good;
        f[at] = value;
        return f;
    };
    // Another cartridge: the same program with one CHR byte changed.
    std::vector<uint8_t> other_rom = Read_Bytes(Pad_Echo_Path());
    other_rom.back() ^= 1;
    nes::Console other;
    ASSERT_TRUE(other.Load(other_rom, error)) << error;
    ASSERT_TRUE(nes::Save_State_File(other, folder.Path() + "/other.vst", error)) << error;
    // A valid header around bytes the console cannot take.
    const std::vector<uint8_t> junk_payload(300, 0x42);

    struct Case {
        const char* Why;
        std::vector<uint8_t> File;
        const char* Words;
    };
    const std::vector<Case> cases = {
        {"another cartridge", Read_Bytes(folder.Path() + "/other.vst"), "another cartridge"},
        {"a newer format", patched(8, nes::State_File_Version + 1), "newer"},
        {"version 0", patched(8, 0), "unknown format version"},
        {"not a state", {'h', 'e', 'l', 'l', 'o'}, "not a Velnor 32 save state"},
        {"empty", {}, "not a Velnor 32 save state"},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 10), "damaged"},
        {"a byte changed in the state", patched(good.size() - 100, uint8_t(good[good.size() - 100] ^ 0x10)), "checksum"},
        {"the console's own header damaged",
         nes::Encode_State_File(console.Cartridge().Crc32, std::vector<uint8_t>(junk_payload)), "not a save state"},
    };
    const std::vector<uint8_t> before = State(console);
    for (const Case& c : cases) {
        const std::string path = folder.Write("case.vst", c.File);
        error.clear();
        EXPECT_FALSE(nes::Load_State_File(console, path, error)) << c.Why;
        EXPECT_NE(error.find(c.Words), std::string::npos) << c.Why << ": " << error;
        EXPECT_EQ(State(console), before) << c.Why;
    }
    EXPECT_FALSE(nes::Load_State_File(console, folder.Path() + "/missing.vst", error));
    EXPECT_NE(error.find("missing.vst"), std::string::npos) << error;
}

// Any cut and any single changed byte is refused, never trusted or crashed on.
TEST(State_File, EveryTruncationAndEveryChangedByteIsRefused) {
    nes::Console console;
    Load_Pad_Echo(console);
    Run_Frames(console, 0, 2);
    const uint32_t crc = console.Cartridge().Crc32;
    const std::vector<uint8_t> file = nes::Encode_State_File(crc, State(console));
    std::vector<uint8_t> payload;
    std::string error;
    ASSERT_TRUE(nes::Decode_State_File(file.data(), file.size(), crc, payload, error)) << error;
    EXPECT_EQ(payload, State(console));
    // The payload's checksum is the standard CRC-32, as other tools compute it.
    const uint32_t stored = uint32_t(file[20]) | uint32_t(file[21]) << 8 | uint32_t(file[22]) << 16 | uint32_t(file[23]) << 24;
    EXPECT_EQ(stored, nes::Crc32(payload.data(), payload.size()));

    int accepted = 0;
    for (size_t size = 0; size < file.size(); ++size)
        accepted += nes::Decode_State_File(file.data(), size, crc, payload, error);
    // Every byte, stepping through the large RAM images eight at a time.
    for (size_t at = 0; at < file.size(); at += at < 64 ? 1 : 8) {
        std::vector<uint8_t> bad = file;
        bad[at] ^= 0xA5;
        accepted += nes::Decode_State_File(bad.data(), bad.size(), crc, payload, error);
    }
    EXPECT_EQ(accepted, 0);
}

TEST(State_File, LoadingAStateKeepsBatteryRam) {
    Temp_Folder folder;
    nes::Console console;
    Load_Pad_Echo(console);
    const std::string path = folder.Path() + "/battery.vst";
    Run_Frames(console, 0, 10);
    std::string error;
    ASSERT_TRUE(nes::Save_State_File(console, path, error)) << error;
    const std::vector<uint8_t> ram_at_save = Ram(console);

    Run_Frames(console, 10, 10);  // the program keeps adding to $6100
    const auto battery = console.Board()->Battery_Ram();
    ASSERT_FALSE(battery.empty());
    const std::vector<uint8_t> battery_now(battery.begin(), battery.end());
    const uint8_t sum_now = console.Peek(0x6100);

    ASSERT_TRUE(nes::Load_State_File(console, path, error)) << error;
    EXPECT_EQ(Ram(console), ram_at_save) << "the rest of the machine goes back";
    const auto after = console.Board()->Battery_Ram();
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.end()), battery_now);
    EXPECT_EQ(console.Peek(0x6100), sum_now);
}

TEST(State_File, WritesReplaceTheWholeFileAndLeaveNoTemporary) {
    Temp_Folder folder;
    const std::string path = folder.Write("slot.vst", std::string(5000, 'o'));
    std::string error;
    ASSERT_TRUE(nes::Write_File_Atomically(path, "new", 3, error)) << error;
    EXPECT_EQ(folder.Read("slot.vst"), "new");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
    EXPECT_EQ(files, 1);

    // A folder that does not exist: refused, nothing written.
    EXPECT_FALSE(nes::Write_File_Atomically(folder.Path() + "/no/such/slot.vst", "x", 1, error));
    EXPECT_NE(error.find("no/such"), std::string::npos) << error;
}

TEST(State_File, TenSlotsPerCartridgeBesideTheSettings) {
    struct Case {
        std::string Rom;
        uint32_t Crc;
        int Slot;
        std::string Expected;
    };
    const std::vector<Case> cases = {
        {"/games/Zelda.nes", 0x1234ABCD, 1, "/cfg/states/Zelda-1234ABCD.slot1.vst"},
        {"/games/Zelda.nes", 0x1234ABCD, 10, "/cfg/states/Zelda-1234ABCD.slot10.vst"},
        {"/games/pack.zip", 0x00000001, 3, "/cfg/states/pack-00000001.slot3.vst"},
        {"/games/Zelda.nes", 0x1234ABCD, 0, ""},
        {"/games/Zelda.nes", 0x1234ABCD, 11, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nes::State_Slot_Path("/cfg", c.Rom, c.Crc, c.Slot), c.Expected) << c.Rom << " " << c.Slot;
    // Same name, other cartridge: other slots.
    EXPECT_NE(nes::State_Slot_Path("/cfg", "/a/x.nes", 1, 1), nes::State_Slot_Path("/cfg", "/b/x.nes", 2, 1));
}

}  // namespace
