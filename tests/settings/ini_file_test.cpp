// The settings file: lookups like the Windows profile calls, the 79-character
// read limit, writes that keep the rest of the file, silent failures, the file
// under bad conditions (read-only, oversized, linked, a leftover temporary
// file) and saves killed half-way.
#include "settings/ini_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include "tests/support/fake_services.h"
#include "tests/support/temp_folder.h"
#include "tests/support/unprivileged.h"

namespace {

class Ini_File_Test : public Known_State_Test {
protected:
    Temp_Folder Folder;
    std::string Saved_Folder;

    void SetUp() override {
        Known_State_Test::SetUp();
        Saved_Folder = Settings_Folder;
        Settings_Folder = Folder.Path();
    }
    void TearDown() override {
        Settings_Folder = Saved_Folder;
        Known_State_Test::TearDown();
    }

    void Given(const std::string& text) { Folder.Write("velnor32.ini", text); }
    std::string File_Text() const { return Folder.Read("velnor32.ini"); }

    std::vector<std::string> Folder_Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Folder.Path()))
            names.push_back(e.path().filename().string());
        return names;
    }
};

TEST_F(Ini_File_Test, FileIsBesideTheProgram) {
    EXPECT_EQ(Saved_Folder, ".");  // until the application names its own folder
    EXPECT_EQ(Settings_File(), Folder.Path() + "/velnor32.ini");
    Settings_Folder = "/elsewhere";
    EXPECT_EQ(Settings_File(), "/elsewhere/velnor32.ini");
}

TEST_F(Ini_File_Test, MissingFileReadsEmpty) {
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), "");
    EXPECT_TRUE(Folder_Entries().empty());  // reading creates nothing
}

TEST_F(Ini_File_Test, FirstWriteCreatesTheFile) {
    Write_Setting("Options", "Frameskip", "7");
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), "7");
    EXPECT_EQ(File_Text(), "[Options]\nFrameskip=7\n");
    EXPECT_EQ(Folder_Entries(), std::vector<std::string>{"velnor32.ini"});  // no temporary left
}

TEST_F(Ini_File_Test, PathIsBuiltOnEveryCall) {
    Write_Setting("Options", "Frameskip", "3");
    Temp_Folder other;
    Settings_Folder = other.Path();
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), "");
    Write_Setting("Options", "Frameskip", "9");
    EXPECT_EQ(other.Read("velnor32.ini"), "[Options]\nFrameskip=9\n");
    Settings_Folder = Folder.Path();
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), "3");
}

TEST_F(Ini_File_Test, LongValuesReadBackCutTo79) {
    const std::string hundred = std::string(50, 'a') + std::string(50, 'b');
    Write_Setting("Options", "Frameskip", hundred);
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), hundred.substr(0, 79));
    EXPECT_NE(File_Text().find("Frameskip=" + hundred + "\n"), std::string::npos);  // stored whole

    Write_Setting("Options", "Frameskip", std::string(79, 'x'));
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), std::string(79, 'x'));
    Write_Setting("Options", "Frameskip", std::string(80, 'y'));
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), std::string(79, 'y'));
}

TEST_F(Ini_File_Test, LimitCountsCharactersNotBytes) {
    std::string value;
    for (int i = 0; i < 90; ++i) value += "\xC3\xA9";  // é
    Write_Setting("Options", "Frameskip", value);
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), value.substr(0, 158));
}

struct Lookup_Case {
    const char* What;
    const char* File;
    const char* Section;
    const char* Key;
    const char* Expected;
};

class Ini_Lookup_Test : public Ini_File_Test, public ::testing::WithParamInterface<Lookup_Case> {};

TEST_P(Ini_Lookup_Test, Reads) {
    const Lookup_Case& c = GetParam();
    Given(c.File);
    EXPECT_EQ(Read_Setting(c.Section, c.Key), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, Ini_Lookup_Test,
    ::testing::Values(
        Lookup_Case{"Plain", "[Options]\nFrameskip=4\nInstantRedraw=1\n", "Options", "InstantRedraw", "1"},
        Lookup_Case{"SectionCase", "[OPTIONS]\nFrameskip=4\n", "Options", "Frameskip", "4"},
        Lookup_Case{"KeyCase", "[Options]\nFRAMESKIP=4\n", "options", "frameSkip", "4"},
        Lookup_Case{"Blanks", "  [ Options ]  \n\t Frameskip  =  12 \t\n", "Options", "Frameskip", "12"},
        Lookup_Case{"InnerBlanksStay", "[Options]\nFrameskip= a  b \n", "Options", "Frameskip", "a  b"},
        Lookup_Case{"CrLf", "[Options]\r\nFrameskip=5\r\n", "Options", "Frameskip", "5"},
        Lookup_Case{"NoFinalNewline", "[Options]\nFrameskip=6", "Options", "Frameskip", "6"},
        Lookup_Case{"Quoted", "[Options]\nFrameskip=\"8\"\n", "Options", "Frameskip", "8"},
        Lookup_Case{"SingleQuoted", "[Options]\nFrameskip='8 '\n", "Options", "Frameskip", "8 "},
        Lookup_Case{"UnmatchedQuote", "[Options]\nFrameskip=\"8\n", "Options", "Frameskip", "\"8"},
        Lookup_Case{"EmptyValue", "[Options]\nFrameskip=\n", "Options", "Frameskip", ""},
        Lookup_Case{"EqualsInValue", "[Options]\nFrameskip=a=b\n", "Options", "Frameskip", "a=b"},
        Lookup_Case{"FirstOfTwoKeys", "[Options]\nFrameskip=1\nFrameskip=2\n", "Options", "Frameskip", "1"},
        Lookup_Case{"FirstOfTwoSections", "[Options]\nFrameskip=1\n[Options]\nFrameskip=2\n", "Options",
                    "Frameskip", "1"},
        Lookup_Case{"MissingSection", "[Other]\nFrameskip=4\n", "Options", "Frameskip", ""},
        Lookup_Case{"MissingKey", "[Options]\nInstantRedraw=1\n", "Options", "Frameskip", ""},
        Lookup_Case{"OtherSectionsKey", "[Options]\n[Other]\nFrameskip=4\n", "Options", "Frameskip", ""},
        Lookup_Case{"BeforeAnySection", "Frameskip=4\n[Options]\n", "Options", "Frameskip", ""},
        Lookup_Case{"Comment", "[Options]\n;Frameskip=4\n", "Options", "Frameskip", ""},
        Lookup_Case{"KeyWithoutEquals", "[Options]\nFrameskip\n", "Options", "Frameskip", ""},
        Lookup_Case{"PrefixIsNoMatch", "[Options]\nFrameskipX=4\n", "Options", "Frameskip", ""},
        Lookup_Case{"EmptyFile", "", "Options", "Frameskip", ""}),
    [](const auto& info) { return std::string(info.param.What); });

struct Write_Case {
    const char* What;
    const char* Before;
    const char* Section;
    const char* Key;
    const char* Value;
    const char* After;
};

class Ini_Write_Test : public Ini_File_Test, public ::testing::WithParamInterface<Write_Case> {};

TEST_P(Ini_Write_Test, ChangesOnlyItsKey) {
    const Write_Case& c = GetParam();
    Given(c.Before);
    Write_Setting(c.Section, c.Key, c.Value);
    EXPECT_EQ(File_Text(), c.After);
    EXPECT_EQ(Read_Setting(c.Section, c.Key), c.Value);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, Ini_Write_Test,
    ::testing::Values(
        Write_Case{"ReplaceInPlace",
                   "; Velnor 32\n[Options]\nFrameskip=2\nInstantRedraw=1\n\n[Keys]\nA=Z\n",  //
                   "Options", "Frameskip", "7",
                   "; Velnor 32\n[Options]\nFrameskip=7\nInstantRedraw=1\n\n[Keys]\nA=Z\n"},
        Write_Case{"ReplaceKeepsFileSpelling", "[OPTIONS]\n  FRAMESKIP = 2  \n", "options", "frameskip", "3",
                   "[OPTIONS]\nFRAMESKIP=3\n"},
        Write_Case{"NewKeyAfterLastOfSection", "[Options]\nFrameskip=2\n\n[Keys]\nA=Z\n", "Options",
                   "InstantRedraw", "0", "[Options]\nFrameskip=2\nInstantRedraw=0\n\n[Keys]\nA=Z\n"},
        Write_Case{"NewKeyInEmptySection", "[Options]\n[Keys]\n", "Options", "Frameskip", "1",
                   "[Options]\nFrameskip=1\n[Keys]\n"},
        Write_Case{"NewKeyInLastSectionWithoutNewline", "[Options]\nFrameskip=2", "Options", "InstantRedraw",
                   "1", "[Options]\nFrameskip=2\nInstantRedraw=1\n"},
        Write_Case{"NewSectionAtEnd", "[Keys]\nA=Z\n\n", "Options", "Frameskip", "4",
                   "[Keys]\nA=Z\n\n[Options]\nFrameskip=4\n"},
        Write_Case{"NewSectionAfterUnterminatedLine", "[Keys]\nA=Z", "Options", "Frameskip", "4",
                   "[Keys]\nA=Z\n[Options]\nFrameskip=4\n"},
        Write_Case{"LoneCarriageReturnIsNoLineEnd", "!\r", "Options", "Frameskip", "4",
                   "!\r\n[Options]\nFrameskip=4\n"},
        Write_Case{"CrLfFileStaysCrLf", "[Options]\r\nFrameskip=2\r\n", "Options", "InstantRedraw", "1",
                   "[Options]\r\nFrameskip=2\r\nInstantRedraw=1\r\n"},
        Write_Case{"OnlyFirstDuplicateChanges", "[Options]\nFrameskip=1\nFrameskip=2\n", "Options",
                   "Frameskip", "5", "[Options]\nFrameskip=5\nFrameskip=2\n"},
        Write_Case{"SameKeyInOtherSectionUntouched", "[Keys]\nFrameskip=9\n[Options]\nFrameskip=1\n", "Options",
                   "Frameskip", "2", "[Keys]\nFrameskip=9\n[Options]\nFrameskip=2\n"}),
    [](const auto& info) { return std::string(info.param.What); });

TEST_F(Ini_File_Test, OptionsDialogRoundTrip) {
    Write_Setting("Options", "Frameskip", "7");
    Write_Setting("Options", "InstantRedraw", "1");
    Write_Setting("Options", "Frameskip", "12");
    EXPECT_EQ(File_Text(), "[Options]\nFrameskip=12\nInstantRedraw=1\n");
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), "12");
    EXPECT_EQ(Read_Setting("Options", "InstantRedraw"), "1");
}

TEST_F(Ini_File_Test, WriteKeepsTheFileMode) {
    Given("[Options]\nFrameskip=1\n");
    ::chmod(Settings_File().c_str(), 0640);
    Write_Setting("Options", "Frameskip", "2");
    struct stat st {};
    ASSERT_EQ(::stat(Settings_File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// The temporary file cannot be made (a folder stands in its place): the save
// fails without a word and the old file is as it was.
TEST_F(Ini_File_Test, FailedSaveKeepsOldFile) {
    const std::string before = "[Options]\nFrameskip=3\n";
    Given(before);
    std::filesystem::create_directory(Settings_File() + ".tmp");
    Write_Setting("Options", "Frameskip", "8");
    EXPECT_EQ(File_Text(), before);
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), "3");
    EXPECT_TRUE(Fake.Messages.empty());
}

TEST_F(Ini_File_Test, SettingsFileThatIsAFolderIsLeftAlone) {
    std::filesystem::create_directory(Settings_File());
    Write_Setting("Options", "Frameskip", "8");
    EXPECT_TRUE(std::filesystem::is_directory(Settings_File()));
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), "");
    EXPECT_EQ(Folder_Entries().size(), 1u);
}

// Permissions bind only an ordinary user; as root the save runs in a child
// that has become one.
TEST_F(Ini_File_Test, ReadOnlyFolderWriteIsSilent) {
    const std::string before = "[Options]\nFrameskip=3\n";
    Given(before);
    ::chmod(Settings_File().c_str(), 0444);
    EXPECT_EQ(Run_Unprivileged({Folder.Path()}, [&] {
        ::chmod(Folder.Path().c_str(), 0555);
        ASSERT_NE(::access(Folder.Path().c_str(), W_OK), 0);
        Write_Setting("Options", "Frameskip", "8");
        EXPECT_EQ(File_Text(), before);
        EXPECT_EQ(Read_Setting("Options", "Frameskip"), "3");
        EXPECT_TRUE(Fake.Messages.empty());
        EXPECT_EQ(Folder_Entries(), std::vector<std::string>{"velnor32.ini"});
    }), "");
    ::chmod(Folder.Path().c_str(), 0755);
}

// A name or value holding a line break would add lines to the file: the write
// is refused and the file stays as it was.
struct Line_Break_Case {
    const char* What;
    std::string Section, Key, Value;
};

void PrintTo(const Line_Break_Case& c, std::ostream* os) { *os << c.What; }

class Ini_Line_Break_Test : public Ini_File_Test, public ::testing::WithParamInterface<Line_Break_Case> {};

TEST_P(Ini_Line_Break_Test, WriteIsRefused) {
    const Line_Break_Case& c = GetParam();
    const std::string before = "[Options]\nFrameskip=3\n";
    Given(before);
    Write_Setting(c.Section, c.Key, c.Value);
    EXPECT_EQ(File_Text(), before);
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), "3");
    EXPECT_EQ(Read_Setting("Other", "Frameskip"), "");
    EXPECT_EQ(Folder_Entries(), std::vector<std::string>{"velnor32.ini"});
    // The same write without the break goes through.
    Write_Setting("Options", "Frameskip", "4");
    EXPECT_EQ(Read_Setting("Options", "Frameskip"), "4");
}

INSTANTIATE_TEST_SUITE_P(
    LineBreaks, Ini_Line_Break_Test,
    ::testing::Values(Line_Break_Case{"ValueLf", "Options", "Frameskip", "7\n[Other]\nFrameskip=9"},
                      Line_Break_Case{"ValueCr", "Options", "Frameskip", "7\r"},
                      Line_Break_Case{"ValueCrLf", "Options", "Frameskip", "\r\n7"},
                      Line_Break_Case{"KeyLf", "Options", "Frameskip\nX", "7"},
                      Line_Break_Case{"KeyCr", "Options", "\rFrameskip", "7"},
                      Line_Break_Case{"SectionLf", "Options]\n[Other", "Frameskip", "7"},
                      Line_Break_Case{"NewSectionCr", "Other\r", "Frameskip", "7"}),
    [](const auto& info) { return std::string(info.param.What); });

// The settings file under bad conditions: each case prepares the folder, then
// one save of Frameskip=8 runs and what is read and what is on the disk are
// checked. The permission cases run as an ordinary user.
struct File_Case {
    const char* What;
    bool Unprivileged;
    std::function<void(const Temp_Folder&)> Prepare;
    const char* Read_Before;  // Frameskip as read before the save
    const char* Read_After;
    std::function<void(const Temp_Folder&)> Check;  // what is on the disk afterwards
};

const std::string Three = "[Options]\nFrameskip=3\n";

std::vector<std::string> Entries(const Temp_Folder& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Padded_To(std::size_t size) {
    std::string text = Three + ";";
    text.resize(size - 1, 'x');
    return text + "\n";
}

void PrintTo(const File_Case& c, std::ostream* os) { *os << c.What; }

class Ini_Bad_File_Test : public Ini_File_Test, public ::testing::WithParamInterface<File_Case> {};

TEST_P(Ini_Bad_File_Test, SaveAndRead) {
    const File_Case& c = GetParam();
    c.Prepare(Folder);
    auto run = [&] {
        EXPECT_EQ(Read_Setting("Options", "Frameskip"), c.Read_Before);
        Write_Setting("Options", "Frameskip", "8");
        EXPECT_EQ(Read_Setting("Options", "Frameskip"), c.Read_After);
        EXPECT_TRUE(Fake.Messages.empty());
        c.Check(Folder);
    };
    if (c.Unprivileged)
        EXPECT_EQ(Run_Unprivileged({Folder.Path()}, run), "");
    else
        run();
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, Ini_Bad_File_Test,
    ::testing::Values(
        File_Case{"ReadOnlyFileKeepsItsValues", true,
                  [](const Temp_Folder& f) { ::chmod(f.Write("velnor32.ini", Three).c_str(), 0444); }, "3", "3",
                  [](const Temp_Folder& f) {
                      EXPECT_EQ(f.Read("velnor32.ini"), Three);
                      EXPECT_EQ(Entries(f), std::vector<std::string>{"velnor32.ini"});
                      struct stat st {};
                      ASSERT_EQ(::stat((f.Path() + "/velnor32.ini").c_str(), &st), 0);
                      EXPECT_EQ(st.st_mode & 0777, 0444u);
                  }},
        File_Case{"WritableFileOfAnotherModeIsSaved", true,
                  [](const Temp_Folder& f) { ::chmod(f.Write("velnor32.ini", Three).c_str(), 0600); }, "3", "8",
                  [](const Temp_Folder& f) {
                      EXPECT_EQ(f.Read("velnor32.ini"), "[Options]\nFrameskip=8\n");
                  }},
        File_Case{"FileAtTheBoundIsRead", false,
                  [](const Temp_Folder& f) { f.Write("velnor32.ini", Padded_To(Max_Settings_File_Bytes)); }, "3", "8",
                  [](const Temp_Folder& f) {
                      EXPECT_EQ(f.Read("velnor32.ini").size(), Max_Settings_File_Bytes);
                  }},
        File_Case{"OversizedFileReadsAsMissingAndIsKept", false,
                  [](const Temp_Folder& f) { f.Write("velnor32.ini", Padded_To(Max_Settings_File_Bytes + 1)); }, "",
                  "",
                  [](const Temp_Folder& f) {
                      EXPECT_EQ(f.Read("velnor32.ini"), Padded_To(Max_Settings_File_Bytes + 1));
                      EXPECT_EQ(Entries(f), std::vector<std::string>{"velnor32.ini"});
                  }},
        File_Case{"LinkIsWrittenThrough", false,
                  [](const Temp_Folder& f) {
                      std::filesystem::create_directory(f.Path() + "/real");
                      f.Write("real/settings.ini", Three);
                      std::filesystem::create_symlink("real/settings.ini", f.Path() + "/velnor32.ini");
                  },
                  "3", "8",
                  [](const Temp_Folder& f) {
                      EXPECT_TRUE(std::filesystem::is_symlink(f.Path() + "/velnor32.ini"));
                      EXPECT_EQ(f.Read("real/settings.ini"), "[Options]\nFrameskip=8\n");
                      EXPECT_EQ(Entries(f), (std::vector<std::string>{"real", "velnor32.ini"}));
                  }},
        File_Case{"LinkToLinkToMissingFileMakesIt", false,
                  [](const Temp_Folder& f) {
                      std::filesystem::create_symlink("second.lnk", f.Path() + "/velnor32.ini");
                      std::filesystem::create_symlink(f.Path() + "/made.ini", f.Path() + "/second.lnk");
                  },
                  "", "8",
                  [](const Temp_Folder& f) {
                      EXPECT_TRUE(std::filesystem::is_symlink(f.Path() + "/velnor32.ini"));
                      EXPECT_TRUE(std::filesystem::is_symlink(f.Path() + "/second.lnk"));
                      EXPECT_EQ(f.Read("made.ini"), "[Options]\nFrameskip=8\n");
                  }},
        File_Case{"LinkLoopIsLeftAlone", false,
                  [](const Temp_Folder& f) {
                      std::filesystem::create_symlink("velnor32.ini", f.Path() + "/velnor32.ini");
                  },
                  "", "",
                  [](const Temp_Folder& f) {
                      EXPECT_TRUE(std::filesystem::is_symlink(f.Path() + "/velnor32.ini"));
                      EXPECT_EQ(Entries(f), std::vector<std::string>{"velnor32.ini"});
                  }},
        File_Case{"LeftoverTemporaryIsTakenOver", false,
                  [](const Temp_Folder& f) {
                      f.Write("velnor32.ini", Three);
                      f.Write("velnor32.ini.tmp", std::string(5000, '#'));
                  },
                  "3", "8",
                  [](const Temp_Folder& f) {
                      EXPECT_EQ(f.Read("velnor32.ini"), "[Options]\nFrameskip=8\n");
                      EXPECT_EQ(Entries(f), std::vector<std::string>{"velnor32.ini"});
                  }}),
    [](const auto& info) { return std::string(info.param.What); });

// Kills a child at random moments of its save, many times: the file is always
// the old or the new text, never a mix, and at most the one temporary file is
// left, which the next save takes over.
TEST_F(Ini_File_Test, SaveKilledAtAnyMomentLeavesOldOrNewText) {
    // Large enough that a save takes a while to write.
    const std::string filler = "; " + std::string(200000, '-') + "\n";
    auto text = [&](int n) { return filler + "[Options]\nFrameskip=" + std::to_string(n) + "\n"; };
    Given(text(0));
    const auto start = std::chrono::steady_clock::now();
    Write_Setting("Options", "Frameskip", "0");
    const auto save_us = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start).count();
    std::mt19937 random(12345);
    std::uniform_int_distribution<long> delay_us(0, 3 * save_us + 300);

    int current = 0, saw_new = 0, saw_old = 0;
    for (int round = 1; round <= 150; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Write_Setting("Options", "Frameskip", std::to_string(round));
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const std::string now = File_Text();
        if (now == text(round)) {
            current = round;
            ++saw_new;
        } else {
            ASSERT_EQ(now, text(current)) << "round " << round;
            ++saw_old;
        }
        const auto names = Entries(Folder);
        ASSERT_TRUE(names == std::vector<std::string>{"velnor32.ini"} ||
                    names == (std::vector<std::string>{"velnor32.ini", "velnor32.ini.tmp"}))
            << "round " << round << ": " << names.size() << " entries";
    }
    Write_Setting("Options", "Frameskip", "999");
    EXPECT_EQ(File_Text(), text(999));
    EXPECT_EQ(Entries(Folder), std::vector<std::string>{"velnor32.ini"});
    std::printf("killed saves: %d left the old text, %d the new\n", saw_old, saw_new);
}

}  // namespace
