// Opening cartridges: plain files, archives built here with libzip (the
// first .nes in archive order, names in any case), and the refusals: no
// .nes inside, a damaged archive, a missing file, a folder.
#include "files/rom_file.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// An archive holding `entries` (name, content) in this order.
std::string Make_Zip(const Temp_Folder& folder, const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = folder.Path() + "/" + name;
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(z, nullptr);
    for (const auto& [entry, content] : entries) {
        if (entry.back() == '/') {
            EXPECT_GE(zip_dir_add(z, entry.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // libzip reads the buffers when the archive is closed, below.
        zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
        EXPECT_GE(zip_file_add(z, entry.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    EXPECT_EQ(zip_close(z), 0);
    return path;
}

TEST(Rom_File, PlainFileComesBackByteForByte) {
    Temp_Folder folder;
    const std::vector<uint8_t> rom = {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0xFF, 0x00};
    const std::string path = folder.Write("game.nes", rom);
    std::vector<uint8_t> got;
    std::string error, inner = "stale";
    ASSERT_TRUE(Read_Rom_File(path, got, error, &inner)) << error;
    EXPECT_EQ(got, rom);
    EXPECT_EQ(inner, "");
}

TEST(Rom_File, ArchiveGivesItsFirstNesInArchiveOrder) {
    struct Case {
        const char* Why;
        std::vector<std::pair<std::string, std::string>> Entries;
        std::string Expected_Name, Expected_Bytes;
    };
    const std::vector<Case> cases = {
        {"one cartridge", {{"game.nes", "FIRST"}}, "game.nes", "FIRST"},
        {"others before it are skipped", {{"readme.txt", "text"}, {"b.nes", "B"}, {"a.nes", "A"}}, "b.nes", "B"},
        {"archive order, not name order", {{"z.nes", "Z"}, {"a.nes", "A"}}, "z.nes", "Z"},
        {"extension in capitals, in a folder", {{"roms/", ""}, {"roms/GAME.NES", "UPPER"}}, "roms/GAME.NES", "UPPER"},
    };
    Temp_Folder folder;
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = Make_Zip(folder, "case" + std::to_string(n++) + ".zip", c.Entries);
        std::vector<uint8_t> got;
        std::string error, inner;
        ASSERT_TRUE(Read_Rom_File(path, got, error, &inner)) << c.Why << ": " << error;
        EXPECT_EQ(inner, c.Expected_Name) << c.Why;
        EXPECT_EQ(got, Bytes(c.Expected_Bytes)) << c.Why;
    }
}

TEST(Rom_File, ArchiveNamedOtherwiseIsKnownByItsFirstBytes) {
    Temp_Folder folder;
    const std::string zip = Make_Zip(folder, "game.zip", {{"game.nes", "INSIDE"}});
    const std::string renamed = folder.Path() + "/game.bin";
    std::rename(zip.c_str(), renamed.c_str());
    std::vector<uint8_t> got;
    std::string error;
    ASSERT_TRUE(Read_Rom_File(renamed, got, error)) << error;
    EXPECT_EQ(got, Bytes("INSIDE"));
}

TEST(Rom_File, RefusalsNameTheReason) {
    Temp_Folder folder;
    const std::string empty_zip = Make_Zip(folder, "nothing.zip", {{"readme.txt", "no cartridge here"}});
    const std::string garbage = folder.Write("bad.zip", std::string("PK\x03\x04 this is not really an archive"));
    // A good archive with its stored data damaged: the CRC check catches it.
    std::string noise(4000, '\0');
    uint32_t seed = 12345;
    for (char& c : noise) c = char((seed = seed * 1103515245u + 12345u) >> 24);  // does not compress
    const std::string good = Make_Zip(folder, "damaged.zip", {{"game.nes", noise}});
    std::string bytes = folder.Read("damaged.zip");
    const size_t at = bytes.find("game.nes") + 8 + 100;  // well into the data after the local header
    ASSERT_LT(at + 8, bytes.size());
    for (size_t i = 0; i < 8; ++i) bytes[at + i] = char(bytes[at + i] ^ 0x5A);
    folder.Write("damaged.zip", bytes);

    struct Case {
        std::string Path, Expected_Words;
    };
    const std::vector<Case> cases = {
        {empty_zip, "holds no .nes file"},
        {garbage, "cannot be opened"},
        {good, "damaged"},
        {folder.Path() + "/missing.nes", "does not exist"},
        {folder.Path(), "is not a file"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> got = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(Read_Rom_File(c.Path, got, error)) << c.Path;
        EXPECT_NE(error.find(c.Expected_Words), std::string::npos) << c.Path << ": " << error;
    }
}

}  // namespace
