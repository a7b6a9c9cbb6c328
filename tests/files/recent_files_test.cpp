// File > Recent in velnor32.ini: newest first, ten at most, a reopened file
// moves up, missing files are pruned with a sentence each, and long paths
// with blanks survive the settings file's 79-character values and trimming.
#include "files/recent_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/ini_file.h"
#include "tests/support/temp_folder.h"

namespace {

class Recent_Files_Test : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Settings_Folder;
        Settings_Folder = folder_.Path();
    }
    void TearDown() override { Settings_Folder = saved_; }

    std::string Rom(const std::string& name) { return folder_.Write(name, std::string("NES\x1a", 4)); }

    Temp_Folder folder_;
    std::string saved_;
};

TEST_F(Recent_Files_Test, NewestFirstTenAtMostReopenedMovesUp) {
    std::vector<std::string> roms;
    for (int i = 0; i < 12; ++i) roms.push_back(Rom("game" + std::to_string(i) + ".nes"));
    for (const std::string& r : roms) Add_Recent_File(r);
    std::vector<std::string> list = Recent_Files();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), roms[11]);
    EXPECT_EQ(list.back(), roms[2]);

    Add_Recent_File(roms[5]);
    list = Recent_Files();
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list[0], roms[5]);
    EXPECT_EQ(list[1], roms[11]);
    EXPECT_EQ(std::count(list.begin(), list.end(), roms[5]), 1);
}

TEST_F(Recent_Files_Test, MissingFilesArePrunedWithAMessage) {
    const std::string kept = Rom("kept.nes");
    const std::string gone = Rom("gone.nes");
    Add_Recent_File(kept);
    Add_Recent_File(gone);
    std::remove(gone.c_str());

    std::vector<std::string> pruned;
    const std::vector<std::string> list = Recent_Files(&pruned);
    EXPECT_EQ(list, std::vector<std::string>{kept});
    ASSERT_EQ(pruned.size(), 1u);
    EXPECT_NE(pruned[0].find(gone), std::string::npos);
    EXPECT_NE(pruned[0].find("no longer exists"), std::string::npos);

    // Pruned from the file too: a second look has nothing more to say.
    pruned.clear();
    EXPECT_EQ(Recent_Files(&pruned), std::vector<std::string>{kept});
    EXPECT_TRUE(pruned.empty());
}

TEST_F(Recent_Files_Test, LongPathsWithBlanksAndPercentSurvive) {
    // Blanks fall on the 79-character boundaries of the stored pieces.
    std::string name(70, 'a');
    name += "  100% sure ";
    name += std::string(60, 'b') + " .nes";
    const std::string path = Rom(name);
    ASSERT_GT(path.size(), 160u);
    Add_Recent_File(path);
    EXPECT_EQ(Recent_Files(), std::vector<std::string>{path});

    // A shorter path in the same entry leaves no trace of the longer one.
    const std::string small = Rom("s.nes");
    Clear_Recent_Files();
    Add_Recent_File(small);
    EXPECT_EQ(Recent_Files(), std::vector<std::string>{small});
}

}  // namespace
