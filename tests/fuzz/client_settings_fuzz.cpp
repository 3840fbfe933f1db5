// Feeds arbitrary stored settings through the client's readers of them: a broadcast address of
// the INI list (exactly one to eight hexadecimal digits, and the value written back as eight
// digits reads the same), the list's count (a plain decimal number cut at the limit, anything
// else 0), the server version an older release recorded (its protocol level from two plain
// 32-bit numbers only), and the column table with its sort column and order as the registry
// holds them (accepted only when every shown column has its own place 0..n-1 and the sort
// column is one of them, so each can index the list).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "broadcast_text.h"
#include "column_settings.h"
#include "fuzz_check.h"
#include "old_rwp_level.h"

namespace {

// The digits of text in base; false when another character is there or the value passes 64 bits.
bool Digits(const std::string& text, int base, uint64_t* value) {
    *value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
        if (digit >= base || *value > (UINT64_MAX - digit) / base) return false;
        *value = *value * base + digit;
    }
    return !text.empty();
}

void CheckAddress(const std::string& text) {
    uint64_t expected = 0;
    bool valid = text.size() <= 8 && Digits(text, 16, &expected);
    uint32_t value = 0x5A5A5A5A;
    Check(ReadHexAddress(text.c_str(), &value) == valid);
    if (!valid) return Check(value == 0x5A5A5A5A);
    Check(value == expected);
    char written[9];
    std::snprintf(written, sizeof written, "%08X", value);
    uint32_t back = 0;
    Check(ReadHexAddress(written, &back) && back == value);
}

void CheckCount(const std::string& text) {
    uint64_t value = 0;
    bool plain = text.find_first_not_of("0123456789") == std::string::npos;
    size_t expected = !plain || text.empty() ? 0 : !Digits(text, 10, &value) || value > 128 ? 128 : value;
    Check(ReadBroadcastCount(text.c_str(), 128) == expected);
}

void CheckLevel(const std::string& text) {
    size_t dot = text.find('.');
    std::string major = text.substr(0, dot);
    std::string rest = dot == std::string::npos ? "" : text.substr(dot + 1);
    std::string minor = rest.substr(0, rest.find_first_not_of("0123456789"));
    uint64_t high = 0, low = 0;
    bool read = dot != std::string::npos && Digits(major, 10, &high) && Digits(minor, 10, &low) && high <= UINT32_MAX &&
                low <= UINT32_MAX;
    uint16_t expected = read && high == 2 ? (low <= 1 ? 1 : low <= 3 ? static_cast<uint16_t>(low) : 4) : 4;
    Check(OldRwpLevel(text) == expected);
}

void CheckColumns(const uint8_t* data, size_t size) {
    struct {
        ListColumnRow rows[kListColumns];
        uint32_t sortItem, sortOrder;
    } stored{};
    std::memcpy(&stored, data, size < sizeof stored ? size : sizeof stored);
    if (!ColumnSettingsValid(stored.rows, stored.sortItem, stored.sortOrder)) return;
    int columnAt[kListColumns];
    std::memset(columnAt, -1, sizeof columnAt);
    uint32_t shown = 0;
    for (int i = 0; i < kListColumns; ++i) {
        const ListColumnRow& row = stored.rows[i];
        Check(row.columnId == static_cast<uint32_t>(i));
        if (!row.shown) continue;
        Check(row.order >= 0 && row.order < kListColumns && columnAt[row.order] < 0);
        columnAt[row.order] = i;
        ++shown;
    }
    for (uint32_t place = 0; place < kListColumns; ++place) Check((columnAt[place] >= 0) == (place < shown));
    Check(stored.sortItem < shown && (stored.sortOrder == 1 || stored.sortOrder == 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    CheckAddress(text);
    CheckCount(text);
    CheckLevel(text);
    CheckColumns(data, size);
    static bool defaultsChecked = false;
    if (!defaultsChecked) {
        ListColumnRow rows[kListColumns];
        DefaultColumnTable(rows);
        Check(ColumnSettingsValid(rows, 0, 1));
        defaultsChecked = true;
    }
    return 0;
}
