// Breakpoints: which addresses of each kind are watched (a table over one
// list, with overlapping, disabled and removed breakpoints), hits counted
// only where a condition holds, edits refused with a sentence, and the file
// beside the cartridge: a round trip, bad lines set aside while the rest
// loads, and a file that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "session/breakpoints.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_folder.h"

namespace {

using session::Break_Kind;
using session::Breakpoint_List;

int Add(Breakpoint_List& list, Break_Kind kind, uint16_t first, uint16_t last, const char* condition = "",
        bool enabled = true) {
    std::string error;
    const int id = list.Add(kind, first, last, condition, error, enabled);
    EXPECT_NE(id, 0) << error;
    return id;
}

struct Watch_Case {
    const char* Name;
    Break_Kind Kind;
    uint16_t Address;
    bool Watched;
};

// Over the list built in Breakpoint_Watches below.
const Watch_Case Watch_Cases[] = {
    {"exec_at_its_address", Break_Kind::Cpu_Execute, 0x8000, true},
    {"exec_next_byte", Break_Kind::Cpu_Execute, 0x8001, false},
    {"exec_before", Break_Kind::Cpu_Execute, 0x7FFF, false},
    {"read_range_first", Break_Kind::Cpu_Read, 0x0300, true},
    {"read_range_middle", Break_Kind::Cpu_Read, 0x0380, true},
    {"read_range_last", Break_Kind::Cpu_Read, 0x03FF, true},
    {"read_range_after", Break_Kind::Cpu_Read, 0x0400, false},
    {"read_range_before", Break_Kind::Cpu_Read, 0x02FF, false},
    {"read_is_not_write", Break_Kind::Cpu_Write, 0x0300, false},
    {"read_is_not_exec", Break_Kind::Cpu_Execute, 0x0300, false},
    {"disabled_write", Break_Kind::Cpu_Write, 0x2000, false},
    {"write_overlap_kept_by_the_enabled_one", Break_Kind::Cpu_Write, 0x2006, true},
    {"write_top_of_memory", Break_Kind::Cpu_Write, 0xFFFF, true},
    {"ppu_write_range", Break_Kind::Ppu_Write, 0x23FF, true},
    {"ppu_write_after", Break_Kind::Ppu_Write, 0x2400, false},
    {"ppu_write_mirrored_address", Break_Kind::Ppu_Write, 0x6000, true},
    {"ppu_write_is_not_cpu_write", Break_Kind::Cpu_Write, 0x2100, false},
    {"ppu_read_palette", Break_Kind::Ppu_Read, 0x3F00, true},
    {"ppu_read_next", Break_Kind::Ppu_Read, 0x3F01, false},
    {"removed_exec", Break_Kind::Cpu_Execute, 0xC000, false},
};

class Breakpoint_Watches : public testing::TestWithParam<Watch_Case> {
protected:
    void SetUp() override {
        Add(list_, Break_Kind::Cpu_Execute, 0x8000, 0x8000);
        Add(list_, Break_Kind::Cpu_Read, 0x0300, 0x03FF);
        Add(list_, Break_Kind::Cpu_Write, 0x2000, 0x2007, "", false);
        Add(list_, Break_Kind::Cpu_Write, 0x2006, 0x2006);
        Add(list_, Break_Kind::Cpu_Write, 0xFFFF, 0xFFFF);
        Add(list_, Break_Kind::Ppu_Write, 0x2000, 0x23FF);
        Add(list_, Break_Kind::Ppu_Read, 0x3F00, 0x3F00);
        const int gone = Add(list_, Break_Kind::Cpu_Execute, 0xC000, 0xC0FF);
        EXPECT_TRUE(list_.Remove(gone));
    }
    Breakpoint_List list_;
};

TEST_P(Breakpoint_Watches, Per_Address) {
    const Watch_Case& c = GetParam();
    EXPECT_EQ(list_.Watches(c.Kind, c.Address), c.Watched);
}

INSTANTIATE_TEST_SUITE_P(Table, Breakpoint_Watches, testing::ValuesIn(Watch_Cases), By_Case_Name());

TEST(Breakpoint_List_Edits, Any_Follows_The_Enabled_Breakpoints_Of_Each_Kind) {
    Breakpoint_List list;
    for (const Break_Kind kind : {Break_Kind::Cpu_Execute, Break_Kind::Cpu_Read, Break_Kind::Cpu_Write,
                                  Break_Kind::Ppu_Read, Break_Kind::Ppu_Write})
        EXPECT_FALSE(list.Any(kind));
    const int id = Add(list, Break_Kind::Cpu_Read, 0x10, 0x10);
    EXPECT_TRUE(list.Any(Break_Kind::Cpu_Read));
    EXPECT_FALSE(list.Any(Break_Kind::Cpu_Write));
    ASSERT_TRUE(list.Set_Enabled(id, false));
    EXPECT_FALSE(list.Any(Break_Kind::Cpu_Read));
    EXPECT_FALSE(list.Watches(Break_Kind::Cpu_Read, 0x10));
    ASSERT_TRUE(list.Set_Enabled(id, true));
    EXPECT_TRUE(list.Watches(Break_Kind::Cpu_Read, 0x10));
    std::string error;
    ASSERT_TRUE(list.Set_Range(id, 0x20, 0x2F, error)) << error;
    EXPECT_FALSE(list.Watches(Break_Kind::Cpu_Read, 0x10));
    EXPECT_TRUE(list.Watches(Break_Kind::Cpu_Read, 0x2F));
    list.Clear();
    EXPECT_FALSE(list.Any(Break_Kind::Cpu_Read));
    EXPECT_FALSE(list.Watches(Break_Kind::Cpu_Read, 0x2F));
    EXPECT_FALSE(list.Remove(id));
}

TEST(Breakpoint_List_Edits, Refuse_Bad_Ranges_And_Conditions_With_A_Sentence) {
    Breakpoint_List list;
    std::string error;
    EXPECT_EQ(list.Add(Break_Kind::Cpu_Read, 0x0400, 0x0300, "", error), 0);
    EXPECT_NE(error.find("runs backwards"), std::string::npos) << error;
    EXPECT_EQ(list.Add(Break_Kind::Ppu_Write, 0x3F00, 0x4000, "", error), 0);
    EXPECT_NE(error.find("$3FFF"), std::string::npos) << error;
    EXPECT_EQ(list.Add(Break_Kind::Cpu_Execute, 0x8000, 0x8000, "A ==", error), 0);
    EXPECT_NE(error.find("Column 5"), std::string::npos) << error;
    EXPECT_TRUE(list.Empty());

    const int id = Add(list, Break_Kind::Cpu_Execute, 0x8000, 0x8000, "A == 1");
    EXPECT_FALSE(list.Set_Condition(id, "A ==", error));
    EXPECT_EQ(list.Find(id)->When.Text(), "A == 1");  // the old one stays
    EXPECT_FALSE(list.Set_Range(id, 2, 1, error));
    EXPECT_EQ(list.Find(id)->First, 0x8000);
    EXPECT_FALSE(list.Set_Condition(999, "1", error));
    EXPECT_FALSE(list.Set_Range(999, 1, 2, error));
    ASSERT_TRUE(list.Set_Condition(id, "  ", error));
    EXPECT_TRUE(list.Find(id)->When.Empty());
}

uint8_t Peek_Ram(const void* user, uint16_t address) { return static_cast<const uint8_t*>(user)[address & 0xFF]; }

TEST(Breakpoint_Hits, Count_Only_Where_Enabled_And_The_Condition_Holds) {
    Breakpoint_List list;
    const int big_value = Add(list, Break_Kind::Cpu_Write, 0x0300, 0x0300, "value > 3");
    const int range = Add(list, Break_Kind::Cpu_Write, 0x0300, 0x0301);
    const int off = Add(list, Break_Kind::Cpu_Write, 0x0300, 0x0300, "", false);
    const int memory = Add(list, Break_Kind::Cpu_Write, 0x0301, 0x0301, "[$0010] == 7");
    uint8_t ram[256] = {};

    session::Condition_Context context;
    context.Peek = &Peek_Ram;
    context.Peek_User = ram;
    context.Value = 5;
    EXPECT_EQ(list.Check(Break_Kind::Cpu_Write, 0x0300, context), big_value);
    context.Value = 2;
    EXPECT_EQ(list.Check(Break_Kind::Cpu_Write, 0x0300, context), range);
    EXPECT_EQ(list.Check(Break_Kind::Cpu_Write, 0x0301, context), range);
    ram[0x10] = 7;
    EXPECT_EQ(list.Check(Break_Kind::Cpu_Write, 0x0301, context), range);
    EXPECT_EQ(list.Check(Break_Kind::Cpu_Write, 0x0302, context), 0);
    EXPECT_EQ(list.Check(Break_Kind::Cpu_Read, 0x0300, context), 0);

    EXPECT_EQ(list.Find(big_value)->Hits, 1u);
    EXPECT_EQ(list.Find(range)->Hits, 4u);
    EXPECT_EQ(list.Find(off)->Hits, 0u);
    EXPECT_EQ(list.Find(memory)->Hits, 1u);
    list.Reset_Hits();
    for (const auto& point : list.All()) EXPECT_EQ(point.Hits, 0u);
}

// A breakpoint set on a line of banked code stops only with its bank
// mapped (the PRG-ROM offset read at the address); a typed one in any bank.
TEST(Breakpoint_Hits, A_Bank_Bound_Breakpoint_Stops_Only_In_Its_Bank) {
    Breakpoint_List list;
    std::string error;
    const int typed = Add(list, Break_Kind::Cpu_Execute, 0x8000, 0x8000);
    const int bank_1 = list.Add(Break_Kind::Cpu_Execute, 0x8000, 0x8003, "", error, true, 0x4000);
    ASSERT_NE(bank_1, 0) << error;
    session::Condition_Context context;
    struct Case {
        uint16_t Address;
        std::optional<uint32_t> Prg;  // what is mapped at the address
        int Stops;
    } cases[] = {
        {0x8000, 0x0000, typed},        // bank 0: the typed one only
        {0x8000, 0x4000, typed},        // bank 1: both; the first in the list answers
        {0x8002, 0x4002, bank_1},       // inside the bound range, its bank
        {0x8002, 0xC002, 0},            // the same address in bank 3
        {0x8002, std::nullopt, 0},      // RAM, or a board that answers its reads itself
        {0x8003, 0x4002, 0},            // its bank, but another of its bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Address);
        EXPECT_EQ(list.Check(Break_Kind::Cpu_Execute, c.Address, context, c.Prg), c.Stops);
        EXPECT_EQ(list.Stops_At(Break_Kind::Cpu_Execute, c.Address, c.Prg), c.Stops != 0);
    }
    EXPECT_EQ(list.Find(bank_1)->Hits, 2u);
    EXPECT_EQ(list.Exactly_At(Break_Kind::Cpu_Execute, 0x8000, std::nullopt), typed);
    EXPECT_EQ(list.Exactly_At(Break_Kind::Cpu_Execute, 0x8000, 0x4000), 0);  // the bound one is a range

    // Only execute breakpoints are bound; a new range typed is any bank's.
    EXPECT_EQ(list.Add(Break_Kind::Cpu_Read, 0x8000, 0x8000, "", error, true, 0x4000), 0);
    EXPECT_NE(error.find("execute"), std::string::npos) << error;
    ASSERT_TRUE(list.Set_Range(bank_1, 0x8000, 0x8003, error));
    EXPECT_EQ(list.Find(bank_1)->Prg_Offset, std::optional<uint32_t>(0x4000));  // the same range: still bound
    ASSERT_TRUE(list.Set_Range(bank_1, 0x8002, 0x8002, error));
    EXPECT_FALSE(list.Find(bank_1)->Prg_Offset);
    EXPECT_EQ(list.Check(Break_Kind::Cpu_Execute, 0x8002, context, 0xC002), bank_1);
}

// Conditions may name labels through the list's Names; the text (and so the
// file) keeps the names, and a name nobody knows is refused with a sentence.
TEST(Breakpoint_List_Edits, Conditions_Name_Labels_Through_Names) {
    Breakpoint_List list;
    std::string error;
    EXPECT_EQ(list.Add(Break_Kind::Cpu_Write, 0x0300, 0x0300, "[Lives] == 3", error), 0);
    EXPECT_NE(error.find("Lives"), std::string::npos) << error;
    list.Names = [](std::string_view name) -> std::optional<uint16_t> {
        if (name == "Lives") return 0x0042;
        return std::nullopt;
    };
    const int id = list.Add(Break_Kind::Cpu_Write, 0x0300, 0x0300, "[Lives] == 3", error);
    ASSERT_NE(id, 0) << error;
    uint8_t ram[256] = {};
    session::Condition_Context context;
    context.Peek = &Peek_Ram;
    context.Peek_User = ram;
    EXPECT_EQ(list.Check(Break_Kind::Cpu_Write, 0x0300, context), 0);
    ram[0x42] = 3;
    EXPECT_EQ(list.Check(Break_Kind::Cpu_Write, 0x0300, context), id);
    EXPECT_NE(list.Text().find("if [Lives] == 3"), std::string::npos) << list.Text();
    EXPECT_FALSE(list.Set_Condition(id, "Score > 1", error));
    EXPECT_NE(error.find("Score"), std::string::npos) << error;

    Breakpoint_List loaded;
    std::vector<std::string> notes;
    loaded.Names = list.Names;
    loaded.Add_From_Text(list.Text(), notes);
    EXPECT_TRUE(notes.empty());
    ASSERT_EQ(loaded.All().size(), 1u);
    EXPECT_EQ(loaded.Check(Break_Kind::Cpu_Write, 0x0300, context), loaded.All()[0].Id);
}

TEST(Breakpoint_File, Text_Round_Trip_Keeps_Every_Field_But_Hits) {
    Breakpoint_List list;
    std::string error;
    Add(list, Break_Kind::Cpu_Execute, 0x8000, 0x8000, "A == $10 && [$0300] > 3 && scanline < 240");
    ASSERT_NE(list.Add(Break_Kind::Cpu_Execute, 0x8000, 0x8000, "X == 1", error, true, 0x1C000), 0) << error;
    ASSERT_NE(list.Add(Break_Kind::Cpu_Execute, 0xA000, 0xA00F, "", error, false, 0x1F2000), 0) << error;
    Add(list, Break_Kind::Cpu_Read, 0x0300, 0x03FF, "", false);
    Add(list, Break_Kind::Cpu_Write, 0x2000, 0x2007);
    Add(list, Break_Kind::Ppu_Read, 0x3F00, 0x3F1F, "value & %10000000");
    Add(list, Break_Kind::Ppu_Write, 0x0000, 0x3FFF, "frame % 2");
    session::Condition_Context context;
    list.Check(Break_Kind::Cpu_Write, 0x2000, context);

    Breakpoint_List copy;
    std::vector<std::string> notes;
    copy.Add_From_Text(list.Text(), notes);
    EXPECT_TRUE(notes.empty()) << notes.front();
    ASSERT_EQ(copy.All().size(), list.All().size());
    for (size_t i = 0; i < list.All().size(); ++i) {
        const auto& a = list.All()[i];
        const auto& b = copy.All()[i];
        EXPECT_EQ(a.Kind, b.Kind) << i;
        EXPECT_EQ(a.First, b.First) << i;
        EXPECT_EQ(a.Last, b.Last) << i;
        EXPECT_EQ(a.Enabled, b.Enabled) << i;
        EXPECT_EQ(a.When.Text(), b.When.Text()) << i;
        EXPECT_EQ(a.Prg_Offset, b.Prg_Offset) << i;
        EXPECT_EQ(b.Hits, 0u) << i;
    }
    EXPECT_EQ(copy.Text(), list.Text());
}

struct Bad_Line_Case {
    const char* Name;
    const char* Line;
    const char* Says;
};

const Bad_Line_Case Bad_Lines[] = {
    {"unknown_kind", "jump $8000 on", "no kind of breakpoint"},
    {"not_hexadecimal", "read $03G0 on", "not a hexadecimal address"},
    {"missing_address", "read", "not a hexadecimal address"},
    {"backwards", "write $2000-$1000 on", "runs backwards"},
    {"beyond_the_ppu", "ppu-write $4000 on", "$3FFF"},
    {"beyond_the_console", "exec $1FFFF on", "beyond the console"},
    {"no_state", "read $0300", "\"on\" or \"off\""},
    {"bad_state", "read $0300 maybe", "\"on\" or \"off\""},
    {"words_instead_of_if", "read $0300 on when A", "expected \"if\""},
    {"if_without_condition", "read $0300 on if", "needs a condition"},
    {"condition_does_not_parse", "read $0300 on if A ==", "does not parse (Column 5"},
    {"bank_not_hexadecimal", "exec $8000 prg $4G00 on", "not an offset into PRG-ROM"},
    {"bank_missing", "exec $8000 prg on", "not an offset into PRG-ROM"},
    {"bank_on_a_read", "read $8000 prg $4000 on", "Only an execute breakpoint"},
};

class Breakpoint_Bad_Lines : public testing::TestWithParam<Bad_Line_Case> {};

TEST_P(Breakpoint_Bad_Lines, Are_Set_Aside_With_A_Sentence_And_The_Rest_Loads) {
    const Bad_Line_Case& c = GetParam();
    const std::string text = std::string("# ours\nexec $8000 on\n") + c.Line +
                             "\r\nread $0300-$03FF off if A == $10\n\nppu-write 2000 on\n";
    Breakpoint_List list;
    std::vector<std::string> notes;
    list.Add_From_Text(text, notes, "Blip.breakpoints.txt");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].rfind("Blip.breakpoints.txt line 3: ", 0), 0u) << notes[0];
    EXPECT_NE(notes[0].find(c.Says), std::string::npos) << notes[0];
    ASSERT_EQ(list.All().size(), 3u);
    EXPECT_EQ(list.All()[1].First, 0x0300);
    EXPECT_EQ(list.All()[1].Last, 0x03FF);
    EXPECT_FALSE(list.All()[1].Enabled);
    EXPECT_EQ(list.All()[1].When.Text(), "A == $10");
    EXPECT_EQ(list.All()[2].Kind, Break_Kind::Ppu_Write);
}

INSTANTIATE_TEST_SUITE_P(Table, Breakpoint_Bad_Lines, testing::ValuesIn(Bad_Lines), By_Case_Name());

TEST(Breakpoint_File, Saved_Beside_The_Cartridge_And_Loaded_Again) {
    Temp_Folder folder;
    const std::string rom = folder.Path() + "/Blip.nes";
    EXPECT_EQ(session::Breakpoints_Path_Beside(rom), folder.Path() + "/Blip.breakpoints.txt");

    Breakpoint_List list;
    std::vector<std::string> notes;
    session::Load_Breakpoints(rom, list, notes);  // none yet: no note
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(list.Empty());

    Add(list, Break_Kind::Cpu_Execute, 0xC000, 0xC000, "X == 3");
    Add(list, Break_Kind::Ppu_Write, 0x2000, 0x2FFF, "", false);
    std::string error;
    ASSERT_TRUE(session::Save_Breakpoints(rom, list, error)) << error;
    Breakpoint_List loaded;
    Add(loaded, Break_Kind::Cpu_Read, 1, 1);  // replaced by the file's
    session::Load_Breakpoints(rom, loaded, notes);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(loaded.Text(), list.Text());
    EXPECT_TRUE(loaded.Watches(Break_Kind::Cpu_Execute, 0xC000));
    EXPECT_FALSE(loaded.Watches(Break_Kind::Cpu_Read, 1));

    // Removing the last one sticks.
    loaded.Clear();
    ASSERT_TRUE(session::Save_Breakpoints(rom, loaded, error)) << error;
    session::Load_Breakpoints(rom, list, notes);
    EXPECT_TRUE(list.Empty());
    EXPECT_TRUE(notes.empty());
}

TEST(Breakpoint_File, A_Folder_In_Its_Place_Gives_One_Sentence) {
    Temp_Folder folder;
    const std::string rom = folder.Path() + "/Blip.nes";
    std::filesystem::create_directory(session::Breakpoints_Path_Beside(rom));
    Breakpoint_List list;
    std::vector<std::string> notes;
    session::Load_Breakpoints(rom, list, notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("folder"), std::string::npos) << notes[0];
    EXPECT_TRUE(list.Empty());
    std::string error;
    EXPECT_FALSE(session::Save_Breakpoints(rom, list, error));
    EXPECT_FALSE(error.empty());
}

TEST(Breakpoint_File, A_File_Of_Another_Kind_Gives_A_Screenful_Of_Notes) {
    Temp_Folder folder;
    const std::string rom = folder.Path() + "/Blip.nes";
    std::string text = "exec $8000 on\n";
    for (int i = 0; i < 30; ++i) text += "this is no breakpoint\n";
    folder.Write("Blip.breakpoints.txt", text);
    Breakpoint_List list;
    std::vector<std::string> notes;
    session::Load_Breakpoints(rom, list, notes);
    ASSERT_EQ(notes.size(), 21u);
    EXPECT_EQ(notes[0].rfind("Blip.breakpoints.txt line 2: ", 0), 0u) << notes[0];
    EXPECT_NE(notes[20].find("10 more lines"), std::string::npos) << notes[20];
    EXPECT_EQ(list.All().size(), 1u);
}

}  // namespace
