// Labels: the table, the tools' formats and our own file (see the header).
#include "session/labels.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "nes/cartridge.h"
#include "session/debug_files.h"
#include "storage/file_io.h"

namespace session {

namespace {

// Counted in bytes: a name of exactly 120 passes Valid_Label_Name, one of 121 is refused.
constexpr size_t Max_Name = 120;
// Must stay a power of two, since Read_Nl_Labels uses the size less one as a bit mask to find the
// offset inside a bank.
constexpr uint32_t Nl_Bank_Size = 0x4000;

// `digits` is a minimum, not a limit: zeros fill up a short number and a longer one keeps all its
// digits. Hex(0x1F) gives "001F", while Hex(0x12345) gives "12345".
std::string Hex(uint32_t value, int digits = 4) {
    static const char* const Digits = "0123456789ABCDEF";
    int needed = 1;
    for (uint32_t v = value >> 4; v; v >>= 4) ++needed;
    std::string out(size_t(std::max(digits, needed)), '0');
    // Fills from the right, taking the lowest four bits each time, so places left over on the left
    // come out as '0'.
    for (size_t i = out.size(); i-- > 0; value >>= 4) out[i] = Digits[value & 15];
    return out;
}

// Takes bare digits only, with no "$" or "0x", in either case: "7fF" gives 2047. Leading zeros
// count towards `max_digits`. The limit must not go above 8, or the value would overflow its 32
// bits. After a failure `value` may hold a partial result, so callers use it only when true comes
// back.
bool Parse_Hex(std::string_view text, uint32_t& value, size_t max_digits = 8) {
    if (text.empty() || text.size() > max_digits) return false;
    value = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        value = value * 16 + uint32_t(digit);
    }
    return true;
}

// A number as ld65 writes it: "0x1F" or decimal.
bool Parse_Number(std::string_view text, uint64_t& value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        uint32_t v = 0;
        if (!Parse_Hex(text.substr(2), v)) return false;
        value = v;
        return true;
    }
    // Ten decimal digits fit easily in 64 bits, so the loop below can't overflow. A sign is
    // refused like any other character that is no digit.
    if (text.empty() || text.size() > 10) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    return true;
}

// Words for messages to the player. PRG-ROM offsets get at least five digits, the others at least
// four.
std::string Place_Words(Label_Place place) {
    switch (place.Memory) {
    case Label_Memory::Cpu: return "CPU $" + Hex(place.Address);
    case Label_Memory::Prg_Rom: return "PRG-ROM offset $" + Hex(place.Address, 5);
    case Label_Memory::Work_Ram: return "work RAM offset $" + Hex(place.Address);
    case Label_Memory::Save_Ram: return "battery RAM offset $" + Hex(place.Address);
    }
    return {};
}

// Control characters other than the new line become spaces: a comment is
// shown in the window, never interpreted. Blanks at either end go, so a
// comment reads back from our file as it was written.
std::string Clean_Comment(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The cast keeps bytes from 0x80 up from looking negative and becoming blanks, so UTF-8 text
    // passes unchanged. A tab does become a space.
    for (const char c : text) out += (c == '\n' || static_cast<unsigned char>(c) >= 0x20) && c != 0x7F ? c : ' ';
    while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
    // For a text of blanks alone, the loop above has already emptied `out`, so `lead` stays 0 and
    // the result is empty.
    size_t lead = 0;
    while (lead < out.size() && (out[lead] == ' ' || out[lead] == '\n')) ++lead;
    return out.substr(lead);
}

std::string Quoted(std::string_view text) { return "\"" + storage::Excerpt(text, 40) + "\""; }

// The address space a memory's labels may use.
uint32_t Memory_End(Label_Memory memory) {
    switch (memory) {
    // These are the last usable addresses, not one past them; Label_Table::Check counts on that in
    // its range test.
    case Label_Memory::Cpu: return 0xFFFF;
    case Label_Memory::Prg_Rom: return 0xFFFFFF;  // far beyond any board's PRG-ROM
    case Label_Memory::Work_Ram:
    case Label_Memory::Save_Ram: return 0xFFFFF;
    }
    return 0;
}

}  // namespace

// Own_Text writes these words and Memory_From_Word compares against them when reading, so changing
// one makes label files already saved unreadable for that memory.
const char* Label_Memory_Word(Label_Memory memory) {
    switch (memory) {
    case Label_Memory::Cpu: return "cpu";
    case Label_Memory::Prg_Rom: return "prg";
    case Label_Memory::Work_Ram: return "wram";
    case Label_Memory::Save_Ram: return "sram";
    }
    return "cpu";
}

// Walks the name as pieces joined by "::", each of which starts with a letter, '_' or '@' and goes
// on with those or digits. "outer::main@loop" passes; "1up" does not. `why` is written only on
// failure. As blanks, ';' and '$' are refused, a name can stand as one word in our own file.
bool Valid_Label_Name(std::string_view name, std::string& why) {
    if (name.empty()) {
        why = "A label needs a name.";
        return false;
    }
    if (name.size() > Max_Name) {
        why = "The name " + Quoted(name) + " is longer than " + std::to_string(Max_Name) + " characters.";
        return false;
    }
    bool piece_start = true;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '@';
        const bool digit = std::isdigit(static_cast<unsigned char>(c));
        // A "::" counts only between two pieces: one at the very start or the very end falls
        // through to the test below and is refused. In "a::b" it is met at index 1, the second
        // colon is skipped, and 'b' is then tested as the start of a piece.
        if (c == ':' && i + 1 < name.size() && name[i + 1] == ':' && !piece_start && i + 2 < name.size()) {
            ++i;
            piece_start = true;
            continue;
        }
        if (piece_start ? !letter : !(letter || digit)) {
            why = "The name " + Quoted(name) +
                  (piece_start ? " must start with a letter, '_' or '@' (after any \"::\")."
                              : " may hold only letters, digits, '_', '@' and \"::\".");
            return false;
        }
        piece_start = false;
    }
    return true;
}

// PRG-ROM follows the 16-byte header and the trainer, if there is one: it starts at 16 without a
// trainer and at 528 after one of 512 bytes. Read_Dbg_Labels uses this to turn file offsets into
// PRG-ROM offsets.
Rom_Layout Layout_Of(const nes::Cartridge_Image& image) {
    Rom_Layout layout;
    layout.Prg_File_Offset = 16 + uint32_t(image.Trainer.size());
    layout.Prg_Size = uint32_t(image.Prg.size());
    return layout;
}

// ---- The table -------------------------------------------------------------------

bool Label_Table::Check(const Label& label, std::string& error) const {
    // Tests the cleaned comment, so one made of blanks alone doesn't save a label without a name.
    if (label.Name.empty() && Clean_Comment(label.Comment).empty()) {
        error = "A label needs a name or a comment.";
        return false;
    }
    if (!label.Name.empty() && !Valid_Label_Name(label.Name, error)) return false;
    // Has to come before the range test, where Size - 1 would wrap round for a size of 0.
    if (label.Size == 0) {
        error = "A label covers at least one byte.";
        return false;
    }
    // Compares by subtraction, as Address + Size could overflow 32 bits. At CPU $FFFE one byte is
    // left after the first: size 2 gives 1 > 1 and passes, size 3 gives 2 > 1 and is refused.
    if (label.Address > Memory_End(label.Memory) || label.Size - 1 > Memory_End(label.Memory) - label.Address) {
        error = "The label " + Quoted(label.Name) + " runs past the end of its memory.";
        return false;
    }
    return true;
}

// Derives Shown_ and Names_ afresh from Own_ and Imported_. Every change to those two must end
// with this call, or lookups go on answering from the old state. It also ends the life of all
// pointers that At, Covering, Named, Starting_In and All have handed out.
void Label_Table::Rebuild() {
    Shown_.clear();
    Names_.clear();
    Left_Out_ = 0;
    // The player's labels first: their names win over the imported ones.
    for (const auto& [place, label] : Own_) {
        // An empty entry marks a label the player removed: it shows nothing itself, but its place
        // still counts in the loop over the imported ones.
        if (!label) continue;
        Shown_[place] = *label;
        if (!label->Name.empty()) Names_.emplace(label->Name, place);
    }
    for (const auto& [place, label] : Imported_) {
        // True for a removal mark as well as for a label, so either one hides the imported label
        // at that place. This is no clash and isn't counted in Left_Out_.
        if (Own_.count(place)) continue;
        if (!label.Name.empty() && Names_.count(label.Name)) {
            // Set_Imported has already made the imported names unique among themselves, so what is
            // counted here are clashes with a name the player gave to another place.
            ++Left_Out_;
            continue;
        }
        Shown_[place] = label;
        if (!label.Name.empty()) Names_.emplace(label.Name, place);
    }
}

// Replaces all earlier imported labels and leaves the player's own alone. The first label for a
// place or a name wins, so the order of `labels` is their order of precedence. Labels that can't
// be kept are only counted and reported in one note per reason.
void Label_Table::Set_Imported(std::vector<Label> labels, std::vector<std::string>& notes) {
    Imported_.clear();
    size_t unusable = 0, taken_place = 0;
    std::unordered_map<std::string, bool> names;
    for (Label& label : labels) {
        label.Comment = Clean_Comment(label.Comment);
        std::string error;
        if (!Check(label, error)) {
            ++unusable;
            continue;
        }
        if (Imported_.count(label.Place()) || (!label.Name.empty() && names.count(label.Name))) {
            // One place, two labels: the first keeps it, the other lends its comment if it has none.
            const auto it = Imported_.find(label.Place());
            // Only a clash of place lends a comment. If just the name was taken, nothing is found
            // at this place and the label is dropped with its comment.
            if (it != Imported_.end() && it->second.Comment.empty()) it->second.Comment = label.Comment;
            ++taken_place;
            continue;
        }
        if (!label.Name.empty()) names.emplace(label.Name, true);
        // The place is taken out first, because the label is moved from in the next statement.
        const Label_Place place = label.Place();
        Imported_.emplace(place, std::move(label));
    }
    Rebuild();
    if (unusable)
        notes.push_back(std::to_string(unusable) + (unusable == 1 ? " label was" : " labels were") +
                        " left out: no name and no comment, or past the end of its memory.");
    // Left_Out_ is up to date only because Rebuild has just run.
    if (taken_place + Left_Out_)
        notes.push_back(std::to_string(taken_place + Left_Out_) +
                        (taken_place + Left_Out_ == 1 ? " label was" : " labels were") +
                        " left out: its place or its name already had a label.");
}

// Stores the label as the player's own, which then covers an imported label or a removal mark at
// the same place. Everything is checked before Own_ is touched, so a refused label leaves the
// table as it was.
bool Label_Table::Set(const Label& label, std::string& error) {
    Label clean = label;
    clean.Comment = Clean_Comment(label.Comment);
    if (!Check(clean, error)) return false;
    if (!clean.Name.empty()) {
        const auto named = Names_.find(clean.Name);
        // Finding the name at the same place is fine: that is a label being edited and keeping its
        // name. Imported names count here too, so the player can't give a second place a name that
        // is already shown.
        if (named != Names_.end() && named->second != clean.Place()) {
            error = "The name " + Quoted(clean.Name) + " is already the label of " + Place_Words(named->second) + ".";
            return false;
        }
    }
    Own_[clean.Place()] = std::move(clean);
    Rebuild();
    return true;
}

// Works on whatever is shown at the place. Renaming an imported label therefore makes a copy of it
// in Own_ and leaves Imported_ unchanged. An empty name is accepted if the label has a comment to
// keep it alive.
bool Label_Table::Rename(Label_Place place, std::string_view name, std::string& error) {
    const Label* old = At(place);
    if (!old) {
        error = "There is no label at " + Place_Words(place) + ".";
        return false;
    }
    // A copy, because `old` points into Shown_, which Set clears through Rebuild. It also carries
    // over the size, the comment and the CPU address.
    Label renamed = *old;
    renamed.Name = std::string(name);
    return Set(renamed, error);
}

// As with Rename, an imported label becomes the player's own by this. Clearing the comment of a
// label without a name fails in Check, since nothing would be left of it; Remove is the way for
// that.
bool Label_Table::Set_Comment(Label_Place place, std::string_view comment, std::string& error) {
    const Label* old = At(place);
    if (!old) {
        error = "There is no label at " + Place_Words(place) + ".";
        return false;
    }
    // Copied for the same reason as in Rename: the pointer doesn't outlive the Rebuild inside Set.
    Label changed = *old;
    changed.Comment = std::string(comment);
    return Set(changed, error);
}

// Returns false, changing nothing, when no label is shown at the place.
bool Label_Table::Remove(Label_Place place) {
    if (!Shown_.count(place)) return false;
    // Erasing alone would let Rebuild bring the imported label back, so a mark is left instead.
    // Own_Text writes the mark out, and the label stays away after the next load too.
    if (Imported_.count(place)) Own_[place] = std::nullopt;
    else Own_.erase(place);
    Rebuild();
    return true;
}

// Removal marks go as well, so labels imported afterwards are all free to show.
void Label_Table::Clear() {
    Imported_.clear();
    Own_.clear();
    Rebuild();
}

// Finds only a label that starts exactly here; Covering is the one for a place inside a label. The
// pointer holds until the next change of the table.
const Label* Label_Table::At(Label_Place place) const {
    const auto it = Shown_.find(place);
    return it == Shown_.end() ? nullptr : &it->second;
}

// The nearest label at or before the place whose bytes reach it: a label
// inside a larger one is found first, as the nearer name says more. The
// walk back is bounded, so a lookup stays cheap in a table of thousands; a
// label more than that many labels back is not looked for.
const Label* Label_Table::Covering(Label_Place place) const {
    // The first label that starts after the place, so each step back meets one at or before it.
    // With $0300/10 and $0304 in the table, a lookup of $0306 tries $0304 first (2 < 1 fails) and
    // then finds $0300 (6 < 16).
    auto it = Shown_.upper_bound(place);
    for (int steps = 0; steps < 256 && it != Shown_.begin(); ++steps) {
        --it;
        const Label& label = it->second;
        // Places are sorted by memory first, so once another memory turns up there is no further
        // label of this one to meet.
        if (label.Memory != place.Memory) return nullptr;
        // The label starts at or before the place, so this unsigned subtraction can't wrap.
        if (place.Address - label.Address < label.Size) return &label;
    }
    return nullptr;
}

// Rebuild enters a name only together with its shown label, so a name that is found leads to a
// label. Labels without a name aren't in Names_ and can't be reached this way.
const Label* Label_Table::Named(std::string_view name) const {
    const auto it = Names_.find(name);
    return it == Names_.end() ? nullptr : At(it->second);
}

std::optional<uint16_t> Label_Table::Cpu_Address_Of(std::string_view name) const {
    const Label* label = Named(name);
    if (!label) return std::nullopt;
    // The cast loses nothing, as Check keeps CPU labels at or below $FFFF.
    if (label->Memory == Label_Memory::Cpu) return uint16_t(label->Address);
    // May still be empty: a PRG-ROM offset alone doesn't tell where a bank is mapped. The debug
    // file and the .nl files supply the address, as does "@$" in our own file; the .mlb reader
    // sets none.
    if (label->Memory == Label_Memory::Prg_Rom) return label->Cpu_Address;
    return std::nullopt;
}

// Both ends are included, and the result is in address order. A label that starts before `first`
// and reaches into the range is not among them. The pointers hold until the table next changes.
std::vector<const Label*> Label_Table::Starting_In(Label_Memory memory, uint32_t first, uint32_t last) const {
    std::vector<const Label*> found;
    for (auto it = Shown_.lower_bound({memory, first}); it != Shown_.end() && it->first <= Label_Place{memory, last}; ++it)
        found.push_back(&it->second);
    return found;
}

// In the order of Shown_, by memory and then by address; the pointers end with the next Rebuild.
std::vector<const Label*> Label_Table::All() const {
    std::vector<const Label*> all;
    all.reserve(Shown_.size());
    for (const auto& [place, label] : Shown_) all.push_back(&label);
    return all;
}

// ---- Our own file ------------------------------------------------------------------

namespace {

// Tries the words of Label_Memory_Word themselves, so reading and writing can't drift apart. They
// must match exactly, in lower case; otherwise `memory` is left alone.
bool Memory_From_Word(std::string_view word, Label_Memory& memory) {
    for (const Label_Memory m : {Label_Memory::Cpu, Label_Memory::Prg_Rom, Label_Memory::Work_Ram,
                                 Label_Memory::Save_Ram})
        if (word == Label_Memory_Word(m)) {
            memory = m;
            return true;
        }
    return false;
}

// Keeps a comment on one line of the file. The backslash is doubled too, so that a backslash and
// an 'n' typed by the player don't come back as a new line.
std::string Escape_Comment(std::string_view comment) {
    std::string out;
    for (const char c : comment) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// Undoes Escape_Comment and is used for .mlb comments as well. A backslash before any other
// character, or at the very end, stays as it is, so "a\tb" keeps its backslash and its 't'.
std::string Unescape_Comment(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            // Skips the second character of the pair. Without this, an escaped backslash followed
            // by 'n' would be read once as a backslash and then again as a new line.
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A word of our label file: it ends at a space or at the comment's ';'.
std::string_view Word(std::string_view line, size_t& pos) { return Next_Word(line, pos, ";"); }

// "$1F" or "$1F/10": the address and an optional size, both hexadecimal.
bool Address_And_Size(std::string_view text, uint32_t& address, uint32_t& size) {
    if (text.empty() || text.front() != '$') return false;
    text.remove_prefix(1);
    const size_t slash = text.find('/');
    // The size when there is no slash; Own_Text leaves out a size of 1 because of this.
    size = 1;
    // With no slash, `slash` is npos and substr takes the whole text. "$1F/10" gives address 31
    // and size 16. A size of 0 gets through here and is left for Check to refuse.
    if (!Parse_Hex(text.substr(0, slash), address)) return false;
    return slash == std::string_view::npos || Parse_Hex(text.substr(slash + 1), size);
}

}  // namespace

// Writes Own_ only, in the form Add_Own_From_Text reads. The order of the parts on a line is
// fixed: memory, address with size, "@$" address, name, comment.
std::string Label_Table::Own_Text() const {
    std::string text =
        "# Velnor 32 labels (the player's own; the imported ones are read again from their files)\n"
        "# <memory> $<address>[/<size>] [<name>] [; <comment>]   or   removed <memory> $<address>\n";
    for (const auto& [place, label] : Own_) {
        // A removed label needs its own line, or the imported one would show again at the next
        // load.
        if (!label) {
            text += std::string("removed ") + Label_Memory_Word(place.Memory) + " $" + Hex(place.Address) + "\n";
            continue;
        }
        text += std::string(Label_Memory_Word(place.Memory)) + " $" + Hex(place.Address);
        if (label->Size != 1) text += "/" + Hex(label->Size, 1);
        // Goes before the name, where the reader looks for it. No name can be mistaken for it,
        // since '$' is not allowed in names.
        if (label->Cpu_Address) text += " @$" + Hex(*label->Cpu_Address);
        if (!label->Name.empty()) text += " " + label->Name;
        if (!label->Comment.empty()) text += " ; " + Escape_Comment(label->Comment);
        text += '\n';
    }
    return text;
}

// Adds to Own_ without clearing it; a later line for the same place replaces an earlier one. A
// line that can't be read gives a note with its number and is skipped, and the rest is still read.
void Label_Table::Add_Own_From_Text(std::string_view text, std::vector<std::string>& notes,
                                    const std::string& file_name) {
    Line_Notes bad(file_name, notes);
    For_Each_Entry(text, [&](size_t number, std::string_view line) {
        size_t pos = 0;
        std::string_view first = Word(line, pos);
        const bool removed = first == "removed";
        // On a "removed" line the memory word comes second; from here on both kinds of line are
        // read alike up to the address.
        if (removed) first = Word(line, pos);
        Label label;
        if (!Memory_From_Word(first, label.Memory)) {
            bad.Bad_Line(number, Quoted(first) + " is no memory of labels (cpu, prg, wram, sram).");
            return;
        }
        const std::string_view where = Word(line, pos);
        if (!Address_And_Size(where, label.Address, label.Size)) {
            bad.Bad_Line(number, Quoted(where) + " is not an address ($ and hexadecimal digits, /size optional).");
            return;
        }
        if (removed) {
            if (Trimmed(line.substr(pos)).size()) {
                bad.Bad_Line(number, "a removed label's line ends after its address.");
                return;
            }
            // Set whether or not an imported label exists there now, so the mark survives a time
            // when the tool's file is missing. A size on such a line is read but has no effect.
            Own_[label.Place()] = std::nullopt;
            return;
        }
        std::string_view name = Word(line, pos);
        if (name.substr(0, 2) == "@$") {
            uint32_t runs_at = 0;
            // At most four digits are taken, so the cast to 16 bits below loses nothing. Only
            // PRG-ROM labels may carry this address, as the other memories have no use for it.
            if (label.Memory != Label_Memory::Prg_Rom || !Parse_Hex(name.substr(2), runs_at, 4)) {
                bad.Bad_Line(number, Quoted(name) + " is not where PRG-ROM code runs (@$ and four hexadecimal digits).");
                return;
            }
            label.Cpu_Address = uint16_t(runs_at);
            // The "@$" word stood where the name would, so the name is the word after it, which
            // may be empty.
            name = Word(line, pos);
        }
        label.Name = std::string(name);
        const std::string_view rest = Trimmed(line.substr(pos));
        if (!rest.empty()) {
            if (rest.front() != ';') {
                bad.Bad_Line(number, "expected \"; \" and a comment after the name, not " + Quoted(rest) + ".");
                return;
            }
            // Unescaping comes first, so that new lines written as "\n" at either end are real
            // ones by the time Clean_Comment trims them.
            label.Comment = Clean_Comment(Unescape_Comment(Trimmed(rest.substr(1))));
        }
        std::string error;
        if (!Check(label, error)) {
            bad.Bad_Line(number, error);
            return;
        }
        // Two lines for one name: the first keeps it.
        for (const auto& [place, own] : Own_)
            if (own && !label.Name.empty() && own->Name == label.Name && place != label.Place()) {
                // Only Own_ is searched, unlike in Set: a name shared with an imported label is no
                // error here, as the player's label wins in Rebuild. Names_ wouldn't do in any
                // case, because it isn't updated while the lines are read.
                bad.Bad_Line(number, "the name " + Quoted(label.Name) + " is already the label of " +
                                         Place_Words(place) + ".");
                return;
            }
        Own_[label.Place()] = std::move(label);
    });
    // Once for the whole text rather than for each line; until then the lookups still show the
    // state before the call.
    Rebuild();
}

// ---- ld65's debug file -------------------------------------------------------------

namespace {

// One line of the debug file: `<keyword>\t<key>=<value>,<key>=<value>...`
// with string values in double quotes (which may hold commas).
struct Dbg_Record {
    // This and the fields are views into the text being read, so a record must not outlive it.
    // Whatever is kept longer is copied into the Dbg_ structs below.
    std::string_view Keyword;
    std::vector<std::pair<std::string_view, std::string_view>> Fields;

    // The first field of that key wins if it is repeated. A quoted value comes back without its
    // quotes.
    std::optional<std::string_view> Get(std::string_view key) const {
        for (const auto& [k, v] : Fields)
            if (k == key) return v;
        return std::nullopt;
    }
    // False both for a missing key and for a value that is no number; the caller can't tell which,
    // and must not use `value` then.
    bool Number(std::string_view key, uint64_t& value) const {
        const auto text = Get(key);
        return text && Parse_Number(*text, value);
    }
};

// Cuts a line into its keyword and its fields, as views. For `sym id=3,name="a,b",val=0x8000` the
// keyword is sym and the fields are id 3, name a,b and val 0x8000. On failure `why` holds the
// message and the record is only partly filled.
bool Split_Record(std::string_view line, Dbg_Record& record, std::string& why) {
    size_t pos = 0;
    while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    record.Keyword = line.substr(0, pos);
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    while (pos < line.size()) {
        const size_t equals = line.find('=', pos);
        if (equals == std::string_view::npos) {
            why = "expected key=value but found " + Quoted(line.substr(pos)) + ".";
            return false;
        }
        const std::string_view key = line.substr(pos, equals - pos);
        pos = equals + 1;
        std::string_view value;
        if (pos < line.size() && line[pos] == '"') {
            // The value runs to the very next quote; a backslash before a quote has no special
            // meaning here.
            const size_t close = line.find('"', pos + 1);
            if (close == std::string_view::npos) {
                why = "the value of " + Quoted(key) + " has no closing quote.";
                return false;
            }
            value = line.substr(pos + 1, close - pos - 1);
            pos = close + 1;
        } else {
            // Without a further comma, find gives npos, the largest value there is, and min turns
            // that into the end of the line.
            const size_t comma = std::min(line.find(',', pos), line.size());
            value = line.substr(pos, comma - pos);
            pos = comma;
        }
        record.Fields.emplace_back(key, value);
        if (pos < line.size()) {
            if (line[pos] != ',') {
                why = "expected a comma after the value of " + Quoted(key) + ".";
                return false;
            }
            // A comma at the very end of the line just ends the loop, so it is accepted.
            ++pos;
        }
    }
    return true;
}

struct Dbg_Segment {
    // Start is the CPU address the segment runs at; a symbol's distance from it is also its
    // distance from File_Offset.
    uint64_t Start = 0, Size = 0;
    std::optional<uint64_t> File_Offset;  // ooffs: where ld65 wrote it in its output
    std::string Output;                   // oname: which output
};
struct Dbg_Scope {
    std::string Name;
    std::optional<uint64_t> Parent;
};
struct Dbg_Symbol {
    // Kept because symbols are judged after all lines are read, when a note still has to name the
    // line.
    size_t Line = 0;
    std::string Name;
    std::string Type;
    std::string Address_Size;
    std::optional<uint64_t> Value, Segment, Scope, Parent, Size;
};

}  // namespace

// Works in two passes. The first collects segments, scopes and symbols by id, as a record may
// refer to one further down. The second builds each symbol's full name, finds its place and sorts
// the labels by precedence. Labels are appended to `out`; notes tell of lines and symbols that
// could not be used.
void Read_Dbg_Labels(std::string_view text, const Rom_Layout& layout, std::vector<Label>& out,
                     std::vector<std::string>& notes, const std::string& file_name,
                     const std::string& rom_file_name) {
    Line_Notes bad(file_name, notes);
    std::unordered_map<uint64_t, Dbg_Segment> segments;
    std::unordered_map<uint64_t, Dbg_Scope> scopes;
    std::unordered_map<uint64_t, Dbg_Symbol> symbols;
    std::vector<uint64_t> symbol_order;
    bool versioned = false;

    For_Each_Line(text, [&](size_t number, std::string_view raw) {
        const std::string_view line = Trimmed(raw);
        if (line.empty()) return;
        Dbg_Record record;
        std::string why;
        if (!Split_Record(line, record, why)) {
            bad.Bad_Line(number, why);
            return;
        }
        uint64_t id = 0;
        if (record.Keyword == "version") {
            uint64_t major = 0;
            if (!record.Number("major", major)) bad.Bad_Line(number, "the version line has no major number.");
            else if (major != 2)
                bad.Bad_Line(number, "this is a version " + std::to_string(major) +
                                         " debug file; only version 2 is known, so it is read as one.");
            versioned = true;
            return;
        }
        // Other records (files, lines, spans, types, ...) say nothing about names.
        if (record.Keyword != "seg" && record.Keyword != "scope" && record.Keyword != "sym") return;
        if (!record.Number("id", id)) {
            bad.Bad_Line(number, "the " + std::string(record.Keyword) + " record has no id.");
            return;
        }
        if (record.Keyword == "seg") {
            Dbg_Segment segment;
            if (!record.Number("start", segment.Start) || !record.Number("size", segment.Size)) {
                bad.Bad_Line(number, "the segment has no start or no size.");
                return;
            }
            uint64_t offset = 0;
            // Stays empty for a segment without "ooffs", as for RAM that isn't written to any
            // file; its symbols remain CPU labels.
            if (record.Number("ooffs", offset)) segment.File_Offset = offset;
            segment.Output = std::string(record.Get("oname").value_or(""));
            segments[id] = segment;
        } else if (record.Keyword == "scope") {
            Dbg_Scope scope;
            scope.Name = std::string(record.Get("name").value_or(""));
            uint64_t parent = 0;
            if (record.Number("parent", parent)) scope.Parent = parent;
            scopes[id] = std::move(scope);
        } else {
            Dbg_Symbol symbol;
            symbol.Line = number;
            const auto name = record.Get("name");
            if (!name || name->empty()) {
                bad.Bad_Line(number, "the symbol has no name.");
                return;
            }
            symbol.Name = std::string(*name);
            symbol.Type = std::string(record.Get("type").value_or(""));
            symbol.Address_Size = std::string(record.Get("addrsize").value_or(""));
            uint64_t v = 0;
            if (record.Number("val", v)) symbol.Value = v;
            if (record.Number("seg", v)) symbol.Segment = v;
            if (record.Number("scope", v)) symbol.Scope = v;
            if (record.Number("parent", v)) symbol.Parent = v;
            if (record.Number("size", v)) symbol.Size = v;
            // An id that comes twice is listed once, at its first position, though the later
            // record replaces the earlier one.
            if (!symbols.count(id)) symbol_order.push_back(id);
            symbols[id] = std::move(symbol);
        }
    });
    if (!versioned && !text.empty()) bad.Bad_Line(1, "there is no version line: this may be no ld65 debug file.");

    // A project may write more than one file (a cartridge and a separate
    // CHR file, say): offsets count in the cartridge's. It is the output
    // named like the cartridge, else the one that received the most bytes
    // (the cartridge may have been renamed after the build).
    std::string cartridge_output;
    {
        // Bytes written per output, over all its segments. With 32784 bytes in game.nes and 8192
        // in chr.bin, game.nes is taken unless the cartridge's file is itself called chr.bin.
        std::unordered_map<std::string, uint64_t> bytes;
        for (const auto& [id, segment] : segments)
            if (segment.File_Offset) bytes[segment.Output] += segment.Size;
        uint64_t most = 0;
        for (const auto& [output, count] : bytes) {
            const bool named_like = !rom_file_name.empty() &&
                                    std::filesystem::path(output).filename().string() == rom_file_name;
            if (named_like) {
                cartridge_output = output;
                break;
            }
            // On equal counts the name that sorts first wins, so the result doesn't hang on the
            // order of an unordered map.
            if (count > most || (count == most && output < cartridge_output)) {
                most = count;
                cartridge_output = output;
            }
        }
    }

    // "outer::inner" for a symbol of scope inner in scope outer; the
    // unnamed main scope adds nothing. A chain that loops stops.
    auto scope_prefix = [&](std::optional<uint64_t> scope) {
        // Walks from the inner scope outwards and puts each name in front. From inner, inside
        // outer, inside the unnamed main scope, the prefix grows from "inner::" to
        // "outer::inner::" and the walk stops there.
        std::string prefix;
        for (int guard = 0; scope && guard < 64; ++guard) {
            const auto it = scopes.find(*scope);
            if (it == scopes.end() || it->second.Name.empty()) break;
            prefix = it->second.Name + "::" + prefix;
            scope = it->second.Parent;
        }
        return prefix;
    };
    auto full_name = [&](const Dbg_Symbol& symbol) {
        // A local @loop after the label main becomes "main@loop", with the scopes of main in
        // front, so equal locals under different labels keep different names. If the parent is
        // unknown or itself a local, the symbol's own scope is used.
        if (symbol.Parent) {
            // A cheap local ("@loop") is named after the label it follows.
            const auto parent = symbols.find(*symbol.Parent);
            if (parent != symbols.end() && !parent->second.Parent)
                return scope_prefix(parent->second.Scope) + parent->second.Name + symbol.Name;
        }
        return scope_prefix(symbol.Scope) + symbol.Name;
    };

    // Where two names share a place the first kept wins: labels of the main
    // scope before those of inner scopes, cheap locals after, equates last.
    struct Ranked {
        int Rank;
        size_t Order;
        Label Made;
    };
    std::vector<Ranked> made;
    for (size_t order = 0; order < symbol_order.size(); ++order) {
        const Dbg_Symbol& symbol = symbols[symbol_order[order]];
        if (symbol.Type == "imp") continue;  // the export's own line names it
        const bool equate = symbol.Type == "equ";
        // An absolute-sized equate is most often a register or a fixed
        // address (PPUCTRL = $2000); a zero-page-sized one most often a
        // constant (a button mask), which would name RAM it has nothing to do with.
        if (equate && symbol.Address_Size != "absolute") continue;
        // Of the symbols other than equates, only labels are kept; any other or missing type is
        // passed over without a note.
        if (!equate && symbol.Type != "lab") continue;
        if (!symbol.Value) {
            bad.Bad_Line(symbol.Line, "the symbol " + Quoted(symbol.Name) + " has no value.");
            continue;
        }
        const uint64_t value = *symbol.Value;
        Label label;
        label.Name = full_name(symbol);
        // A missing or zero size becomes 1, since Check refuses 0. The cap of 0x10000, the whole
        // CPU space, makes the cast to 32 bits exact.
        label.Size = symbol.Size && *symbol.Size > 0 ? uint32_t(std::min<uint64_t>(*symbol.Size, 0x10000)) : 1;
        // Tested before the value is narrowed: the casts to 32 and 16 bits further down rely on
        // it.
        if (value > 0xFFFF) {
            bad.Bad_Line(symbol.Line, "the symbol " + Quoted(symbol.Name) + " has the value $" + Hex(uint32_t(value)) +
                                          ", beyond the CPU's addresses.");
            continue;
        }
        label.Memory = Label_Memory::Cpu;
        label.Address = uint32_t(value);
        // Equates skip this part and stay CPU labels whatever segment they name. So do labels
        // without a segment, or in one that has no offset in an output.
        if (!equate && symbol.Segment) {
            const auto seg = segments.find(*symbol.Segment);
            if (seg == segments.end()) {
                bad.Bad_Line(symbol.Line, "the symbol " + Quoted(symbol.Name) + " names a segment the file lacks.");
                continue;
            }
            if (seg->second.File_Offset) {
                // Written into the output: PRG-ROM when its bytes land there;
                // the header, CHR and other files have no CPU address at all.
                if (seg->second.Output != cartridge_output) continue;
                // Needed before the unsigned subtraction below, which would otherwise wrap to a
                // huge offset.
                if (value < seg->second.Start) {
                    bad.Bad_Line(symbol.Line, "the symbol " + Quoted(symbol.Name) + " lies before its segment.");
                    continue;
                }
                // For a segment at offset 16 that starts at $8000, a symbol at $8010 lies at 16 +
                // 16 = 32 in the file. With PRG-ROM starting at 16, that makes it PRG-ROM offset
                // 16.
                const uint64_t in_file = *seg->second.File_Offset + (value - seg->second.Start);
                // The sum is made in 64 bits so it can't overflow. Symbols in the header, a
                // trainer or CHR fall outside the range and are passed over without a note.
                if (in_file < layout.Prg_File_Offset || in_file >= uint64_t(layout.Prg_File_Offset) + layout.Prg_Size)
                    continue;
                label.Memory = Label_Memory::Prg_Rom;
                label.Address = uint32_t(in_file - layout.Prg_File_Offset);
                label.Cpu_Address = uint16_t(value);
            }
        }
        // Lower ranks come first in the result and so win in Set_Imported: 0 for plain labels, 1
        // for names with "::", 2 for cheap locals, 3 for equates. The parent is tested before
        // "::", so a local inside a scope is still a 2.
        const int rank = equate ? 3 : symbol.Parent ? 2 : label.Name.find("::") != std::string::npos ? 1 : 0;
        made.push_back({rank, order, std::move(label)});
    }
    // Must be a stable sort: within a rank the labels keep the file's order, and the first of them
    // gets a shared place.
    std::stable_sort(made.begin(), made.end(), [](const Ranked& a, const Ranked& b) { return a.Rank < b.Rank; });
    for (Ranked& r : made) out.push_back(std::move(r.Made));
}

// ---- Mesen-style .mlb --------------------------------------------------------------

void Read_Mlb_Labels(std::string_view text, std::vector<Label>& out, std::vector<std::string>& notes,
                     const std::string& file_name) {
    Line_Notes bad(file_name, notes);
    For_Each_Line(text, [&](size_t number, std::string_view raw) {
        const std::string_view line = Trimmed(raw);
        if (line.empty()) return;
        // kind, address, name, then the comment, which may hold colons itself.
        const size_t first = line.find(':');
        // If the first colon is missing, its npos is passed on, so the one test below covers both.
        const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) {
            bad.Bad_Line(number, "expected <kind>:<address>:<name>[:<comment>] but found " + Quoted(line) + ".");
            return;
        }
        const size_t third = line.find(':', second + 1);
        const std::string_view kind = line.substr(0, first);
        const std::string_view where = line.substr(first + 1, second - first - 1);
        const std::string_view name =
            line.substr(second + 1, (third == std::string_view::npos ? line.size() : third) - second - 1);
        const std::string_view comment = third == std::string_view::npos ? "" : line.substr(third + 1);

        Label label;
        // P addresses are offsets into PRG-ROM, W and S offsets into the two cartridge RAMs. R and
        // G both become CPU addresses; they differ only in the limit that R gets below.
        if (kind == "P") label.Memory = Label_Memory::Prg_Rom;
        else if (kind == "R" || kind == "G") label.Memory = Label_Memory::Cpu;
        else if (kind == "W") label.Memory = Label_Memory::Work_Ram;
        else if (kind == "S") label.Memory = Label_Memory::Save_Ram;
        else {
            bad.Bad_Line(number, Quoted(kind) + " is no kind of label (P, R, W, S or G).");
            return;
        }
        // A range "<first>-<last>" names an array; its form is our reading
        // of how the files write one.
        const size_t dash = where.find('-');
        // "0300-030F" gives 768 and 783, hence a size of 16, as the last byte is included. Six
        // digits are just enough for the highest PRG-ROM offset that Memory_End allows.
        uint32_t address = 0, last = 0;
        if (!Parse_Hex(where.substr(0, dash), address, 6) ||
            (dash != std::string_view::npos && !Parse_Hex(where.substr(dash + 1), last, 6))) {
            bad.Bad_Line(number, Quoted(where) + " is not a hexadecimal address or range.");
            return;
        }
        // Also protects the unsigned `last - address + 1` below, which would wrap.
        if (dash != std::string_view::npos && last < address) {
            bad.Bad_Line(number, "the range " + Quoted(where) + " runs backwards.");
            return;
        }
        if (kind == "R" && address > 0x7FF) {
            bad.Bad_Line(number, "internal RAM ends at $07FF; $" + Hex(address) + " is beyond it.");
            return;
        }
        label.Address = address;
        label.Size = dash == std::string_view::npos ? 1 : last - address + 1;
        label.Name = std::string(Trimmed(name));
        // The files keep a comment on one line; "\n" in it stands for a new line.
        label.Comment = Clean_Comment(Unescape_Comment(comment));
        // Set_Imported would refuse such a label too, but would only count it; here the note can
        // give the line and the reason.
        std::string why;
        if (!label.Name.empty() && !Valid_Label_Name(label.Name, why)) {
            bad.Bad_Line(number, why);
            return;
        }
        if (label.Name.empty() && label.Comment.empty()) {
            bad.Bad_Line(number, "the line gives neither a name nor a comment.");
            return;
        }
        // The address is tested first so that the subtraction can't wrap. Work and battery RAM
        // ranges aren't tested here; Check does that in Set_Imported.
        if (label.Memory == Label_Memory::Cpu && (address > 0xFFFF || label.Size - 1 > 0xFFFF - address)) {
            bad.Bad_Line(number, "$" + Hex(address) + " is beyond the CPU's addresses.");
            return;
        }
        out.push_back(std::move(label));
    });
}

// ---- FCEUX-style .nl -------------------------------------------------------------

// What the files leave unsaid, we choose: a bank's number in its file name
// is read as hexadecimal (the same as decimal up to 9), a bank is 16 KiB of
// PRG-ROM, and an address of $8000 up in a bank's file lies in that bank
// ($8000 and $C000 both being its first byte); an address below $8000 in any
// file is a CPU address.
void Read_Nl_Labels(std::string_view text, int bank, std::vector<Label>& out, std::vector<std::string>& notes,
                    const std::string& file_name) {
    Line_Notes bad(file_name, notes);
    // Points into `out`, where a push_back may move all elements. It is cleared before each new
    // label line and set again only after the push, so it is never used across a move.
    Label* last = nullptr;  // the label a '\' line goes on with
    For_Each_Line(text, [&](size_t number, std::string_view raw) {
        std::string_view line = raw;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
        if (Trimmed(line).empty()) return;
        // Only blanks at the end were cut, so the backslash must be the line's first character.
        // Blank lines return earlier and leave `last` alone, so a comment may go on after one.
        if (line.front() == '\\') {
            if (!last) {
                bad.Bad_Line(number, "a line that goes on with a comment ('\\') needs a label line before it.");
                return;
            }
            // A new line goes only between parts; a comment that starts on a '\' line has none in
            // front. The part is added as it stands, and Set_Imported cleans the whole comment
            // later.
            if (!last->Comment.empty()) last->Comment += '\n';
            last->Comment += std::string(line.substr(1));
            return;
        }
        // Done before the line is checked, so that '\' lines after a bad label line get a note
        // instead of joining the label before it.
        last = nullptr;
        const size_t hash = line.find('#');
        const size_t hash2 = hash == std::string_view::npos ? hash : line.find('#', hash + 1);
        if (line.front() != '$' || hash2 == std::string_view::npos) {
            bad.Bad_Line(number, "expected $<address>#<name>#<comment> but found " + Quoted(line) + ".");
            return;
        }
        // The line starts with '$', so `hash` is at least 1 and the length can't wrap.
        const std::string_view where = line.substr(1, hash - 1);
        const size_t slash = where.find('/');
        uint32_t address = 0, size = 1;
        // Five digits for the size allow /10000, the whole CPU space from $0000.
        if (!Parse_Hex(where.substr(0, slash), address, 4) ||
            (slash != std::string_view::npos && !Parse_Hex(where.substr(slash + 1), size, 5))) {
            bad.Bad_Line(number, Quoted(where) + " is not an address of four hexadecimal digits (/size optional).");
            return;
        }
        // Zero is ruled out first, since size - 1 would wrap. From $FFF0 the largest size that
        // fits is 10 in hexadecimal, as 15 > 15 is false.
        if (size == 0 || size - 1 > 0xFFFF - address) {
            bad.Bad_Line(number, "the size /" + Hex(size, 1) + " does not fit the CPU's addresses from $" +
                                     Hex(address) + ".");
            return;
        }
        Label label;
        label.Name = std::string(Trimmed(line.substr(hash + 1, hash2 - hash - 1)));
        // Everything after the second '#', so a comment may hold more of them.
        label.Comment = Clean_Comment(line.substr(hash2 + 1));
        std::string why;
        if (!label.Name.empty() && !Valid_Label_Name(label.Name, why)) {
            bad.Bad_Line(number, why);
            return;
        }
        label.Size = size;
        if (bank != Nl_Ram_Bank && address >= 0x8000) {
            label.Memory = Label_Memory::Prg_Rom;
            // The mask keeps the low 14 bits. In bank 2, $C123 becomes 2 * 0x4000 + 0x0123 =
            // 0x8123, and $8123 gives the same offset; the address as written is kept in
            // Cpu_Address.
            label.Address = uint32_t(bank) * Nl_Bank_Size + (address & (Nl_Bank_Size - 1));
            label.Cpu_Address = uint16_t(address);
        } else {
            label.Memory = Label_Memory::Cpu;
            label.Address = address;
        }
        out.push_back(std::move(label));
        last = &out.back();
    });
    // A label line whose comment came only from '\' lines, or with neither
    // name nor comment, is judged once its comment is whole.
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const Label& l) { return l.Name.empty() && Clean_Comment(l.Comment).empty(); }),
              out.end());
}

// ---- Beside the cartridge ----------------------------------------------------------

std::string Labels_Path_Beside(const std::string& rom_path) { return Rom_Stem_Beside(rom_path) + ".labels.txt"; }

namespace {

// Reads one file; false (quietly) when it is missing.
bool Read_Beside(const std::string& path, std::string& text, std::vector<std::string>& files,
                 std::vector<std::string>& notes) {
    std::string error;
    const storage::Read_Status status = storage::Read_Text_File(path, storage::File_Kind::Text, text, error);
    // No note, as each of these files is optional and most cartridges will lack some of them.
    if (status == storage::Read_Status::Missing) return false;
    // The file is there but could not be read. The player is told, and the caller goes on as if it
    // were missing, so one bad file doesn't stop the others.
    if (status != storage::Read_Status::Ok) {
        notes.push_back(error + " Its labels were not loaded.");
        return false;
    }
    // Lists only files that were really read, in the order they were loaded.
    files.push_back(path);
    return true;
}

std::string File_Name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// Starts from an empty table, gathers the tools' labels in one list, hands it over once, then lays
// the player's own file on top. Since Set_Imported keeps the first label of a place or name, the
// order of reading is the order of precedence: .dbg, then .mlb, then the .nl files.
void Load_Labels(const std::string& rom_path, const Rom_Layout& layout, Label_Table& table,
                 std::vector<std::string>& files, std::vector<std::string>& notes) {
    namespace fs = std::filesystem;
    table.Clear();
    const std::string stem = Rom_Stem_Beside(rom_path);
    std::vector<Label> imported;
    std::string text;

    if (Read_Beside(stem + ".dbg", text, files, notes))
        Read_Dbg_Labels(text, layout, imported, notes, File_Name(stem + ".dbg"), File_Name(rom_path));
    if (Read_Beside(stem + ".mlb", text, files, notes))
        Read_Mlb_Labels(text, imported, notes, File_Name(stem + ".mlb"));

    // FCEUX's names: the cartridge's whole file name, then ".ram.nl" or
    // ".<bank>.nl". The folder is listed (nothing is read from the listing)
    // to find the banks there are.
    const fs::path rom(rom_path);
    // A path with no folder in it has an empty parent, which can't be listed; "." stands for the
    // current folder.
    const fs::path folder = rom.parent_path().empty() ? fs::path(".") : rom.parent_path();
    const std::string rom_name = rom.filename().string();
    std::vector<std::pair<int, std::string>> nl_files;
    // With an error code the listing doesn't throw: a folder that can't be listed ends the loop,
    // and loading goes on with the files found so far.
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length test comes first, as the others index into the name. It asks for at least one
        // character between the two dots: for game.nes, "game.nes.0.nl" has 13 and passes 8 + 4.
        if (name.size() <= rom_name.size() + 4 || name.compare(0, rom_name.size(), rom_name) != 0 ||
            name[rom_name.size()] != '.' || name.compare(name.size() - 3, 3, ".nl") != 0)
            continue;
        // The part between the dots: "game.nes.1F.nl" gives "1F", which is bank 31. Names whose
        // middle is neither "ram" nor one to three hexadecimal digits are passed over.
        const std::string middle = name.substr(rom_name.size() + 1, name.size() - rom_name.size() - 4);
        uint32_t bank = 0;
        if (middle == "ram") nl_files.emplace_back(Nl_Ram_Bank, (folder / name).string());
        else if (Parse_Hex(middle, bank, 3)) nl_files.emplace_back(int(bank), (folder / name).string());
    }
    // A folder is listed in no fixed order, and the order decides which label keeps a shared place
    // or name. Sorting by bank and then by path gives the same result each time.
    std::sort(nl_files.begin(), nl_files.end());
    for (const auto& [bank, path] : nl_files)
        if (Read_Beside(path, text, files, notes)) Read_Nl_Labels(text, bank, imported, notes, File_Name(path));

    // Own_ is still empty here, so the notes count only clashes among the imported labels and not
    // those the player's file settles afterwards.
    table.Set_Imported(std::move(imported), notes);
    const std::string own = Labels_Path_Beside(rom_path);
    if (Read_Beside(own, text, files, notes)) table.Add_Own_From_Text(text, notes, File_Name(own));
}

// Saves the player's labels and removal marks only; imported labels are read again from their own
// files by Load_Labels. With nothing of the player's in the table, the two heading lines are still
// written.
bool Save_Labels(const std::string& rom_path, const Label_Table& table, std::string& error) {
    return storage::Write_File_Ok(Labels_Path_Beside(rom_path), table.Own_Text(), error);
}

}  // namespace session
