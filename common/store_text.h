// Texts that go into a settings store (an INI file or the registry) from outside the program:
// names and locations of devices, names of servers and shares, anything a server sends. In an
// INI file a line end ends a value, and a line that starts with '[' is a section and one with
// '=' a key; in the registry a value is read back as whatever its bytes hold. So no outside
// text may reach a store with a control character in it, and none may name a section or key
// with a character that ends or splits one. These two functions are the only cleaning, used by
// every writer of the stores.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qz {

// A value as a store keeps it: every control character (below 0x20, and DEL) becomes a blank,
// so that the text stays one value on one line.
inline std::string StoreValueText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return out;
}

// The same rule for a wide text, in place: names from outside that are shown or logged keep
// to one line and show no boxes.
inline void BlankControlCharacters(wchar_t* text) {
    for (; text && *text; ++text) {
        if (*text < 0x20 || *text == 0x7F) *text = L' ';
    }
}

// True for a character that may not stand in the name of an INI section or key or of a
// registry key: control characters and what ends or splits one ('[' ']' '=' ';' '\').
inline bool IsStoreNameBreak(char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || c == '[' || c == ']' || c == '\\' || c == '=' || c == ';';
}

// A name made of outside text: each such character becomes '_'.
inline std::string StoreNameText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (IsStoreNameBreak(c)) c = '_';
    }
    return out;
}

// A name that fits in `max` characters: a shorter one as it stands, a longer one cut and
// ended with "~" and eight hexadecimal digits of a hash of the whole name, so that names that
// differ only past the cut still differ. Names that already fit never change.
inline std::string FitStoreName(std::string_view name, size_t max) {
    constexpr size_t kSuffix = 9;
    if (name.size() <= max || max < kSuffix) return std::string(name);
    uint32_t hash = 2166136261u;  // FNV-1a
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char suffix[kSuffix + 1];
    std::snprintf(suffix, sizeof suffix, "~%08X", static_cast<unsigned>(hash));
    return std::string(name.substr(0, max - kSuffix)) + suffix;
}

}  // namespace qz
