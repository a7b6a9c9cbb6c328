// File > Recent, stored in [Recent] of velnor32.ini. See recent_files.h.
#include "files/recent_files.h"

#include <cstdio>
#include <filesystem>

#include "settings/ini_file.h"

namespace {

constexpr const char* Section = "Recent";
constexpr size_t Piece_Chars = 79;  // the settings file's longest value
constexpr int Max_Pieces = 64;      // 5000 characters: longer paths are not kept

std::string Escape(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (c == '%' || c <= ' ' || c == 0x7F) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

int Hex_Digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && Hex_Digit(text[i + 1]) >= 0 && Hex_Digit(text[i + 2]) >= 0) {
            out += char(Hex_Digit(text[i + 1]) * 16 + Hex_Digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Key(int entry, int piece) {
    return "File" + std::to_string(entry) + "." + std::to_string(piece);
}

std::string Read_Entry(int entry) {
    std::string text;
    for (int piece = 1; piece <= Max_Pieces; ++piece) {
        const std::string part = Read_Setting(Section, Key(entry, piece));
        if (part.empty()) break;
        text += part;
        if (part.size() < Piece_Chars) break;
    }
    return Unescape(text);
}

// Writes `path` as entry `entry`, blanking pieces a longer path left behind.
void Write_Entry(int entry, const std::string& path) {
    const std::string text = Escape(path);
    int piece = 1;
    for (size_t at = 0; at < text.size() && piece <= Max_Pieces; at += Piece_Chars, ++piece)
        Write_Setting(Section, Key(entry, piece), text.substr(at, Piece_Chars));
    for (; piece <= Max_Pieces && !Read_Setting(Section, Key(entry, piece)).empty(); ++piece)
        Write_Setting(Section, Key(entry, piece), "");
}

std::vector<std::string> Stored() {
    std::vector<std::string> list;
    for (int entry = 1; entry <= Max_Recent_Files; ++entry) {
        std::string path = Read_Entry(entry);
        if (!path.empty()) list.push_back(std::move(path));
    }
    return list;
}

void Store(const std::vector<std::string>& list) {
    for (int entry = 1; entry <= Max_Recent_Files; ++entry)
        Write_Entry(entry, size_t(entry) <= list.size() ? list[size_t(entry - 1)] : std::string());
}

}  // namespace

std::vector<std::string> Recent_Files(std::vector<std::string>* pruned) {
    const std::vector<std::string> stored = Stored();
    std::vector<std::string> kept;
    for (const std::string& path : stored) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            kept.push_back(path);
        } else if (pruned) {
            pruned->push_back(path + " no longer exists; it was taken off the recent list.");
        }
    }
    if (kept.size() != stored.size()) Store(kept);
    return kept;
}

void Add_Recent_File(const std::string& path) {
    if (path.empty() || Escape(path).size() > Piece_Chars * Max_Pieces) return;
    std::vector<std::string> list{path};
    for (std::string& old : Stored())
        if (old != path && list.size() < size_t(Max_Recent_Files)) list.push_back(std::move(old));
    Store(list);
}

void Clear_Recent_Files() { Store({}); }
