#include "old_rwp_level.h"

namespace {

// A plain decimal number at `at` that fits 32 bits (no sign, no blanks); `at` moves past it.
bool ReadNumber(const std::string& text, size_t* at, uint32_t* value) {
    size_t start = *at;
    uint64_t number = 0;
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9') {
        number = number * 10 + static_cast<uint64_t>(text[*at] - '0');
        if (number > UINT32_MAX) return false;
        ++*at;
    }
    *value = static_cast<uint32_t>(number);
    return *at > start;
}

}  // namespace

uint16_t OldRwpLevel(const std::string& version) {
    size_t at = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
    if (!ReadNumber(version, &at, &major) || at >= version.size() || version[at] != '.') return 4;
    ++at;
    if (!ReadNumber(version, &at, &minor) || major != 2) return 4;
    if (minor <= 1) return 1;
    if (minor == 2) return 2;
    if (minor == 3) return 3;
    return 4;
}
