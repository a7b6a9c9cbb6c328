// Breakpoints: on CPU execute, read or write, or PPU read or write, of one
// address or a range, with an optional condition, an enabled switch and a
// hit count; kept per cartridge in `<rom name>.breakpoints.txt` beside it.
//
// The console asks `Watches(kind, address)` on every access of a kind that
// has a breakpoint (`Any(kind)` says whether any has): one bit per address
// of the CPU's 64 KiB and of the PPU's 16 KiB, set for every enabled
// breakpoint's range, so a miss costs one lookup. Only a hit goes on to
// `Check`, which tests the conditions and counts.
//
// The file, one breakpoint a line ('#' starts a comment line):
//
//     <kind> <address>[-<last>] [prg <offset>] <on|off> [if <condition>]
//
// kind one of exec, read, write, ppu-read, ppu-write; addresses in
// hexadecimal with an optional '$'. "prg" binds an execute breakpoint to
// the bank it was set in: the PRG-ROM offset of its first address (see
// Breakpoint::Prg_Offset). Hit counts belong to a session and are
// not written. A bad line is set aside with a sentence; the others load.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/condition.h"

namespace session {

enum class Break_Kind : uint8_t { Cpu_Execute, Cpu_Read, Cpu_Write, Ppu_Read, Ppu_Write };
inline constexpr int Break_Kind_Count = 5;

// "exec", "read", "write", "ppu-read", "ppu-write": as the file names them.
const char* Break_Kind_Word(Break_Kind kind);
// The last address of the kind's space: $FFFF for the CPU, $3FFF for the PPU.
uint16_t Break_Space_End(Break_Kind kind);

struct Breakpoint {
    int Id = 0;  // stays the same while the list lives
    Break_Kind Kind = Break_Kind::Cpu_Execute;
    uint16_t First = 0, Last = 0;
    bool Enabled = true;
    Condition When;      // empty: always
    // An execute breakpoint set on a line of banked code: the PRG-ROM offset
    // of First. It stops only while that bank is the one mapped there (the
    // offset read at the address is Prg_Offset + (address - First)); one
    // typed as an address has none and stops whatever bank is mapped.
    std::optional<uint32_t> Prg_Offset;
    uint64_t Hits = 0;   // times it stopped the console (its condition held)
};

class Breakpoint_List {
public:
    Breakpoint_List();

    // The labels a condition may name (`[Lives] == 0`), each standing for its
    // CPU address; set before the file is read. The file keeps the names.
    Name_Resolver Names;

    // Adds a breakpoint on First..Last with `condition` (may be empty).
    // Returns its id, or 0 with `error` a sentence (a range that runs
    // backwards or past the kind's space, a condition that does not parse, a
    // PRG-ROM offset on another kind than execute).
    int Add(Break_Kind kind, uint16_t first, uint16_t last, std::string_view condition, std::string& error,
            bool enabled = true, std::optional<uint32_t> prg_offset = std::nullopt);
    bool Remove(int id);
    bool Set_Enabled(int id, bool enabled);
    // False with `error` when the condition does not parse; the old one stays.
    bool Set_Condition(int id, std::string_view condition, std::string& error);
    // A new range is a typed one: a bank binding goes (it stops in any bank).
    bool Set_Range(int id, uint16_t first, uint16_t last, std::string& error);
    void Clear();
    void Reset_Hits();

    const std::vector<Breakpoint>& All() const { return List_; }
    const Breakpoint* Find(int id) const;
    bool Empty() const { return List_.empty(); }

    // Whether any enabled breakpoint of this kind exists.
    bool Any(Break_Kind kind) const { return Enabled_Count_[size_t(kind)] != 0; }
    // Whether any enabled breakpoint of this kind covers `address`.
    bool Watches(Break_Kind kind, uint16_t address) const {
        const uint16_t a = uint16_t(address & Break_Space_End(kind));
        return (Bits_[size_t(kind)][a >> 3] >> (a & 7)) & 1;
    }

    // The enabled breakpoints of `kind` covering `address` (and bound to the
    // bank mapped there now, `prg_offset` being the PRG-ROM offset read at
    // `address`, when they are bound) whose conditions hold in `context`
    // each count a hit; the id of the first such one (in the list's order)
    // is returned, 0 when none.
    int Check(Break_Kind kind, uint16_t address, const Condition_Context& context,
              std::optional<uint32_t> prg_offset = std::nullopt);
    // Whether an enabled breakpoint of `kind` would stop at `address` with
    // that PRG-ROM offset mapped there, its condition aside (the
    // disassembly's marks).
    bool Stops_At(Break_Kind kind, uint16_t address, std::optional<uint32_t> prg_offset) const;
    // The breakpoint of `kind` on exactly `address` bound as `prg_offset`
    // says (none: a typed one), or 0.
    int Exactly_At(Break_Kind kind, uint16_t address, std::optional<uint32_t> prg_offset) const;

    // The file's text, and the list from one: what parses is added, every
    // bad line gives a sentence in `notes` ("<file> line 3: ...").
    std::string Text() const;
    void Add_From_Text(std::string_view text, std::vector<std::string>& notes,
                       const std::string& file_name = "The breakpoint file");

private:
    std::vector<Breakpoint> List_;
    int Next_Id_ = 1;
    std::array<std::vector<uint8_t>, Break_Kind_Count> Bits_;
    std::array<int, Break_Kind_Count> Enabled_Count_{};

    Breakpoint* Find_Mutable(int id);
    void Rebuild(Break_Kind kind);
};

// `<rom name>.breakpoints.txt` beside the cartridge (rom name = the file's
// name without ".nes").
std::string Breakpoints_Path_Beside(const std::string& rom_path);

// Replaces `list` with the cartridge's file. A missing file is an empty list
// with no note; a file that cannot be read gives one sentence; bad lines give
// one each (at most a screenful, then a count of the rest).
void Load_Breakpoints(const std::string& rom_path, Breakpoint_List& list, std::vector<std::string>& notes);
// Writes the list beside the cartridge through the atomic writer; an empty
// list writes an empty file, so removing the last breakpoint sticks.
bool Save_Breakpoints(const std::string& rom_path, const Breakpoint_List& list, std::string& error);

}  // namespace session
