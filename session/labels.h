// Labels: names (and comments) for places in the console's memories, so the
// debugger shows `jsr read_pads` instead of `jsr $C1F0`.
//
// A label sits at a CPU address (RAM, registers, code that is never banked
// out), or at an offset into PRG-ROM, PRG work RAM or battery RAM, which
// stays right whichever bank the board has mapped in. The table is filled by
// itself from what lies beside the cartridge `Blip.nes`:
//
//   - `Blip.dbg`, the debug file of `ld65 --dbgfile` (ca65 projects): every
//     `sym` of type `lab` with its `seg`, and absolute-sized equates
//     (registers: `PPUCTRL = $2000`). A label in a segment that ld65 wrote
//     into the cartridge's PRG-ROM gets its PRG-ROM offset from the
//     segment's `ooffs`; one in a RAM segment its CPU address.
//   - `Blip.mlb` lines `<kind>:<offset>[-<end>]:<name>[:<comment>]` with kind
//     P (PRG-ROM), R (internal RAM), W (work RAM), S (battery RAM),
//     G (a register, by CPU address).
//   - `Blip.nes.ram.nl` and `Blip.nes.<bank>.nl`: lines
//     `$<address>[/<size>]#<name>#<comment>`, a comment going on over lines
//     that begin with '\'.
//
// and `Blip.labels.txt`, our own file, which holds only what the player
// changed: labels added or renamed in the window, and the imported ones
// removed. So a rebuilt `.dbg` is read afresh at the next load while the
// player's own labels stay on top of it. Its lines:
//
//     <memory> $<address>[/<size>] [@$<cpu address>] [<name>] [; <comment>]
//     removed <memory> $<address>
//
// memory one of cpu, prg, wram, sram; sizes in hexadecimal; the CPU address
// (where PRG-ROM code runs) only for prg; in a comment "\n" is a new line
// and "\\" a backslash.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nes {
struct Cartridge_Image;
}

namespace session {

enum class Label_Memory : uint8_t { Cpu, Prg_Rom, Work_Ram, Save_Ram };
// "cpu", "prg", "wram", "sram": as our file names them.
const char* Label_Memory_Word(Label_Memory memory);

struct Label_Place {
    Label_Memory Memory = Label_Memory::Cpu;
    uint32_t Address = 0;
    auto operator<=>(const Label_Place&) const = default;
};

struct Label {
    Label_Memory Memory = Label_Memory::Cpu;
    uint32_t Address = 0;
    std::string Name;     // may be empty when the label is only a comment
    std::string Comment;  // lines joined by '\n'
    uint32_t Size = 1;    // bytes from Address the label names (an array, a routine)
    // Where PRG-ROM code runs when its bank is mapped in, when the file says.
    std::optional<uint16_t> Cpu_Address;

    Label_Place Place() const { return {Memory, Address}; }
};

// Names are what a condition and an assembler can write: a letter, '_' or
// '@', then letters, digits, '_' and '@', in pieces joined by "::" (ca65's
// scopes), at most 120 characters. False with `why` a sentence otherwise.
bool Valid_Label_Name(std::string_view name, std::string& why);

// Where PRG-ROM lies in the cartridge file: after the 16-byte header and a
// trainer's 512 bytes if there is one.
struct Rom_Layout {
    uint32_t Prg_File_Offset = 16;
    uint32_t Prg_Size = 0;
};
Rom_Layout Layout_Of(const nes::Cartridge_Image& image);

class Label_Table {
public:
    // Replaces the labels read from the tools' files. Where two want one
    // place, or one name, the first keeps it; `notes` then says how many were
    // left out.
    void Set_Imported(std::vector<Label> labels, std::vector<std::string>& notes);

    // The player's edits. `Set` adds a label or replaces the one at its
    // place; false with `error` for a bad name, a name another place has, a
    // label with neither name nor comment, or a size of 0.
    bool Set(const Label& label, std::string& error);
    bool Rename(Label_Place place, std::string_view name, std::string& error);
    bool Set_Comment(Label_Place place, std::string_view comment, std::string& error);
    // False when no label is there.
    bool Remove(Label_Place place);
    void Clear();

    // The label starting at `place`; the one whose bytes cover it; by name.
    const Label* At(Label_Place place) const;
    const Label* Covering(Label_Place place) const;
    const Label* Named(std::string_view name) const;

    // The CPU address a name stands for in a condition: a CPU label's own,
    // a PRG-ROM label's where its code runs when the file said so; nothing
    // for other names (RAM on the cartridge moves with its bank).
    std::optional<uint16_t> Cpu_Address_Of(std::string_view name) const;

    // The labels starting at first..last of one memory, by address.
    std::vector<const Label*> Starting_In(Label_Memory memory, uint32_t first, uint32_t last) const;

    // Every label shown, by memory then address.
    std::vector<const Label*> All() const;
    size_t Size() const { return Shown_.size(); }
    // Whether the player changed anything since the imports (what our file keeps).
    bool Has_Own() const { return !Own_.empty(); }

    // Our file's text (the player's edits only), and the edits from one.
    std::string Own_Text() const;
    void Add_Own_From_Text(std::string_view text, std::vector<std::string>& notes,
                           const std::string& file_name = "The label file");

private:
    std::map<Label_Place, Label> Imported_;
    std::map<Label_Place, std::optional<Label>> Own_;  // nullopt: an imported label removed
    std::map<Label_Place, Label> Shown_;
    std::map<std::string, Label_Place, std::less<>> Names_;
    size_t Left_Out_ = 0;

    void Rebuild();
    bool Check(const Label& label, std::string& error) const;
};

// The tools' formats, from text. Good lines go to `out`; each bad line gives
// a sentence in `notes` naming `file_name` and the line. A debug file whose
// project wrote several files counts offsets in the one called
// `rom_file_name` (the cartridge's file name), else in the one that got the
// most bytes.
void Read_Dbg_Labels(std::string_view text, const Rom_Layout& layout, std::vector<Label>& out,
                     std::vector<std::string>& notes, const std::string& file_name,
                     const std::string& rom_file_name = {});
void Read_Mlb_Labels(std::string_view text, std::vector<Label>& out, std::vector<std::string>& notes,
                     const std::string& file_name);
// `bank` is the PRG bank of a `.<bank>.nl` file, or Nl_Ram_Bank for `.ram.nl`.
inline constexpr int Nl_Ram_Bank = -1;
void Read_Nl_Labels(std::string_view text, int bank, std::vector<Label>& out, std::vector<std::string>& notes,
                    const std::string& file_name);

// `<rom name>.labels.txt` beside the cartridge.
std::string Labels_Path_Beside(const std::string& rom_path);

// Fills `table` from the files beside the cartridge at `rom_path` (see the
// top of this file). `files` gets the path of each one read; a missing file
// is no note, an unreadable one a sentence, a bad line one each.
void Load_Labels(const std::string& rom_path, const Rom_Layout& layout, Label_Table& table,
                 std::vector<std::string>& files, std::vector<std::string>& notes);
// Writes the player's edits to `<rom name>.labels.txt` through the atomic writer.
bool Save_Labels(const std::string& rom_path, const Label_Table& table, std::string& error);

}  // namespace session
