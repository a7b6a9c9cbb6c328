// Names for parameterised cases. GoogleTest takes only letters, digits and
// '_' in a name, so every other character becomes a '_' (one each, so that
// "LDA zp,X" and "LDA (zp,X)" stay apart). A suite whose names clash fails
// at start-up, so no case can hide behind another.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

inline std::string Case_Name(std::string_view label) {
    std::string name;
    for (const char c : label) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        name += plain ? c : '_';
    }
    return name.empty() ? "unnamed" : name;
}

// Two hex digits, for names built from bytes.
inline std::string Hex_Name(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// The generator for cases that carry their label as `Name`.
struct By_Case_Name {
    template <class Info>
    std::string operator()(const Info& info) const {
        return Case_Name(info.param.Name);
    }
};
