// Breakpoints: the list, its bit tables and its file (see the header).
#include "session/breakpoints.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "session/debug_files.h"
#include "storage/file_io.h"

namespace session {

namespace {

constexpr Break_Kind All_Kinds[] = {Break_Kind::Cpu_Execute, Break_Kind::Cpu_Read, Break_Kind::Cpu_Write,
                                    Break_Kind::Ppu_Read, Break_Kind::Ppu_Write};

std::string Hex(uint32_t value, int digits = 4) {
    static const char* const Digits = "0123456789ABCDEF";
    std::string out(size_t(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) out[size_t(i)] = Digits[value & 15];
    return out;
}

bool Parse_Hex(std::string_view text, uint32_t& value) {
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty() || text.size() > 8) return false;
    value = 0;
    for (const char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'a' && c <= 'f')                   ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F')                   ? c - 'A' + 10
                                                                     : -1;
        if (digit < 0) return false;
        value = value * 16 + uint32_t(digit);
    }
    return true;
}

bool Check_Range(Break_Kind kind, uint16_t first, uint16_t last, std::string& error) {
    const uint16_t end = Break_Space_End(kind);
    if (first > last) {
        error = "The range $" + Hex(first) + "-$" + Hex(last) + " runs backwards.";
        return false;
    }
    if (last > end) {
        error = std::string("A ") + Break_Kind_Word(kind) + " breakpoint's addresses end at $" + Hex(end) + "; $" +
                Hex(last) + " is beyond them.";
        return false;
    }
    return true;
}

}  // namespace

const char* Break_Kind_Word(Break_Kind kind) {
    switch (kind) {
    case Break_Kind::Cpu_Execute: return "exec";
    case Break_Kind::Cpu_Read: return "read";
    case Break_Kind::Cpu_Write: return "write";
    case Break_Kind::Ppu_Read: return "ppu-read";
    case Break_Kind::Ppu_Write: return "ppu-write";
    }
    return "exec";
}

uint16_t Break_Space_End(Break_Kind kind) {
    return (kind == Break_Kind::Ppu_Read || kind == Break_Kind::Ppu_Write) ? 0x3FFF : 0xFFFF;
}

Breakpoint_List::Breakpoint_List() {
    for (const Break_Kind kind : All_Kinds) Bits_[size_t(kind)].assign((size_t(Break_Space_End(kind)) + 1) / 8, 0);
}

Breakpoint* Breakpoint_List::Find_Mutable(int id) {
    for (Breakpoint& point : List_)
        if (point.Id == id) return &point;
    return nullptr;
}

const Breakpoint* Breakpoint_List::Find(int id) const {
    for (const Breakpoint& point : List_)
        if (point.Id == id) return &point;
    return nullptr;
}

// Edits are rare and a kind's table is at most 8 KiB: it is filled again
// from the enabled breakpoints rather than kept by counts per address.
void Breakpoint_List::Rebuild(Break_Kind kind) {
    std::vector<uint8_t>& bits = Bits_[size_t(kind)];
    std::fill(bits.begin(), bits.end(), uint8_t(0));
    int enabled = 0;
    for (const Breakpoint& point : List_) {
        if (point.Kind != kind || !point.Enabled) continue;
        ++enabled;
        for (uint32_t a = point.First; a <= point.Last; ++a) bits[a >> 3] |= uint8_t(1u << (a & 7));
    }
    Enabled_Count_[size_t(kind)] = enabled;
}

int Breakpoint_List::Add(Break_Kind kind, uint16_t first, uint16_t last, std::string_view condition,
                         std::string& error, bool enabled, std::optional<uint32_t> prg_offset) {
    if (!Check_Range(kind, first, last, error)) return 0;
    if (prg_offset && kind != Break_Kind::Cpu_Execute) {
        error = "Only an execute breakpoint is bound to a bank of PRG-ROM.";
        return 0;
    }
    Breakpoint point;
    if (!Trimmed(condition).empty() && !point.When.Compile(Trimmed(condition), error, Names)) return 0;
    point.Id = Next_Id_++;
    point.Kind = kind;
    point.First = first;
    point.Last = last;
    point.Enabled = enabled;
    point.Prg_Offset = prg_offset;
    List_.push_back(std::move(point));
    Rebuild(kind);
    return List_.back().Id;
}

bool Breakpoint_List::Remove(int id) {
    const auto it = std::find_if(List_.begin(), List_.end(), [id](const Breakpoint& p) { return p.Id == id; });
    if (it == List_.end()) return false;
    const Break_Kind kind = it->Kind;
    List_.erase(it);
    Rebuild(kind);
    return true;
}

bool Breakpoint_List::Set_Enabled(int id, bool enabled) {
    Breakpoint* point = Find_Mutable(id);
    if (!point) return false;
    point->Enabled = enabled;
    Rebuild(point->Kind);
    return true;
}

bool Breakpoint_List::Set_Condition(int id, std::string_view condition, std::string& error) {
    Breakpoint* point = Find_Mutable(id);
    if (!point) {
        error = "There is no such breakpoint.";
        return false;
    }
    Condition when;
    if (!Trimmed(condition).empty() && !when.Compile(Trimmed(condition), error, Names)) return false;
    point->When = std::move(when);
    return true;
}

bool Breakpoint_List::Set_Range(int id, uint16_t first, uint16_t last, std::string& error) {
    Breakpoint* point = Find_Mutable(id);
    if (!point) {
        error = "There is no such breakpoint.";
        return false;
    }
    if (!Check_Range(point->Kind, first, last, error)) return false;
    if (first != point->First || last != point->Last) point->Prg_Offset.reset();
    point->First = first;
    point->Last = last;
    Rebuild(point->Kind);
    return true;
}

void Breakpoint_List::Clear() {
    List_.clear();
    for (const Break_Kind kind : All_Kinds) Rebuild(kind);
}

void Breakpoint_List::Reset_Hits() {
    for (Breakpoint& point : List_) point.Hits = 0;
}

namespace {
bool In_Its_Bank(const Breakpoint& point, uint16_t address, std::optional<uint32_t> prg_offset) {
    return !point.Prg_Offset || (prg_offset && *prg_offset == *point.Prg_Offset + uint32_t(address - point.First));
}
}  // namespace

int Breakpoint_List::Check(Break_Kind kind, uint16_t address, const Condition_Context& context,
                           std::optional<uint32_t> prg_offset) {
    if (!Watches(kind, address)) return 0;
    address = uint16_t(address & Break_Space_End(kind));
    int first = 0;
    for (Breakpoint& point : List_) {
        if (point.Kind != kind || !point.Enabled || address < point.First || address > point.Last) continue;
        if (!In_Its_Bank(point, address, prg_offset) || !point.When.Holds(context)) continue;
        ++point.Hits;
        if (!first) first = point.Id;
    }
    return first;
}

bool Breakpoint_List::Stops_At(Break_Kind kind, uint16_t address, std::optional<uint32_t> prg_offset) const {
    if (!Watches(kind, address)) return false;
    address = uint16_t(address & Break_Space_End(kind));
    for (const Breakpoint& point : List_)
        if (point.Kind == kind && point.Enabled && address >= point.First && address <= point.Last &&
            In_Its_Bank(point, address, prg_offset))
            return true;
    return false;
}

int Breakpoint_List::Exactly_At(Break_Kind kind, uint16_t address, std::optional<uint32_t> prg_offset) const {
    for (const Breakpoint& point : List_)
        if (point.Kind == kind && point.First == address && point.Last == address && point.Prg_Offset == prg_offset)
            return point.Id;
    return 0;
}

std::string Breakpoint_List::Text() const {
    std::string text = "# Velnor 32 breakpoints: <kind> <address>[-<last>] [prg <offset>] <on|off> [if <condition>]\n";
    for (const Breakpoint& point : List_) {
        text += Break_Kind_Word(point.Kind);
        text += " $" + Hex(point.First);
        if (point.Last != point.First) text += "-$" + Hex(point.Last);
        if (point.Prg_Offset) text += " prg $" + Hex(*point.Prg_Offset, *point.Prg_Offset > 0xFFFFF ? 6 : 5);
        text += point.Enabled ? " on" : " off";
        if (!point.When.Empty()) text += " if " + point.When.Text();
        text += '\n';
    }
    return text;
}

void Breakpoint_List::Add_From_Text(std::string_view text, std::vector<std::string>& notes,
                                    const std::string& file_name) {
    Line_Notes bad(file_name, notes);
    For_Each_Entry(text, [&](size_t number, std::string_view line) {
        size_t pos = 0;
        const std::string_view word = Next_Word(line, pos);
        const Break_Kind* kind = nullptr;
        for (const Break_Kind& k : All_Kinds)
            if (word == Break_Kind_Word(k)) kind = &k;
        if (!kind) {
            bad.Bad_Line(number, "\"" + storage::Excerpt(word, 20) +
                                     "\" is no kind of breakpoint (exec, read, write, ppu-read, ppu-write).");
            return;
        }
        const std::string_view range = Next_Word(line, pos);
        const size_t dash = range.find('-');
        uint32_t first = 0, last = 0;
        if (!Parse_Hex(range.substr(0, dash), first) ||
            (dash != std::string_view::npos && !Parse_Hex(range.substr(dash + 1), last))) {
            bad.Bad_Line(number, "\"" + storage::Excerpt(range, 20) +
                                     "\" is not a hexadecimal address or range ($8000 or $8000-$80FF).");
            return;
        }
        if (dash == std::string_view::npos) last = first;
        if (first > 0xFFFF || last > 0xFFFF) {
            bad.Bad_Line(number, "the address $" + Hex(std::max(first, last), 1) + " is beyond the console's.");
            return;
        }
        std::string_view state = Next_Word(line, pos);
        std::optional<uint32_t> prg_offset;
        if (state == "prg") {
            const std::string_view offset = Next_Word(line, pos);
            uint32_t value = 0;
            if (!Parse_Hex(offset, value) || value > 0xFFFFFF) {
                bad.Bad_Line(number, "\"" + storage::Excerpt(offset, 20) +
                                         "\" is not an offset into PRG-ROM (hexadecimal, after \"prg\").");
                return;
            }
            prg_offset = value;
            state = Next_Word(line, pos);
        }
        if (state != "on" && state != "off") {
            bad.Bad_Line(number, "expected \"on\" or \"off\" after the address, not \"" +
                                     storage::Excerpt(state, 20) + "\".");
            return;
        }
        std::string_view condition;
        const size_t before_if = pos;
        const std::string_view keyword = Next_Word(line, pos);
        if (keyword == "if") condition = Trimmed(line.substr(pos));
        else if (!keyword.empty()) {
            bad.Bad_Line(number, "expected \"if\" and a condition after \"" + std::string(state) + "\", not \"" +
                                     storage::Excerpt(Trimmed(line.substr(before_if)), 20) + "\".");
            return;
        }
        if (keyword == "if" && condition.empty()) {
            bad.Bad_Line(number, "\"if\" needs a condition after it.");
            return;
        }
        std::string error;
        Condition check;
        if (!condition.empty() && !check.Compile(condition, error, Names)) {
            bad.Bad_Line(number, "its condition does not parse (" + error + ")");
            return;
        }
        if (!Add(*kind, uint16_t(first), uint16_t(last), condition, error, state == "on", prg_offset))
            bad.Bad_Line(number, error);
    });
}

std::string Breakpoints_Path_Beside(const std::string& rom_path) { return Rom_Stem_Beside(rom_path) + ".breakpoints.txt"; }

void Load_Breakpoints(const std::string& rom_path, Breakpoint_List& list, std::vector<std::string>& notes) {
    list.Clear();
    const std::string path = Breakpoints_Path_Beside(rom_path);
    std::string text, error;
    const storage::Read_Status status = storage::Read_Text_File(path, storage::File_Kind::Text, text, error);
    if (status == storage::Read_Status::Missing) return;
    if (status != storage::Read_Status::Ok) {
        notes.push_back(error + " No breakpoints were loaded.");
        return;
    }
    list.Add_From_Text(text, notes, std::filesystem::path(path).filename().string());
}

bool Save_Breakpoints(const std::string& rom_path, const Breakpoint_List& list, std::string& error) {
    return storage::Write_File_Ok(Breakpoints_Path_Beside(rom_path), list.Text(), error);
}

}  // namespace session
