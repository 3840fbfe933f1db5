// Text and number conversions shared by the library: UTF-8 to wide, numbers in a base,
// heap strings, hexadecimal runs and address texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Copies a text into a fixed field with its terminator: CopyIfFits only when the whole text
// fits (else false, the field untouched), CopyCut cutting it to the field (nothing for a null
// field or capacity 0).
bool CopyIfFits(std::string_view text, char* out, size_t capacity);
inline void CopyCut(std::string_view text, char* out, size_t capacity) {
    if (!out || capacity == 0) return;
    size_t n = text.size() < capacity ? text.size() : capacity - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}
template <size_t N>
void CopyCut(std::string_view text, char (&out)[N]) {
    CopyCut(text, out, N);
}
// The text of a field that need not be terminated.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}
inline std::string_view TextOrEmpty(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// A newly allocated wide copy of a UTF-8 text on the process heap (free with HeapFree);
// null for a null text or when the conversion fails.
wchar_t* Utf8ToWideAlloc(const char* text);

// Reads a number in `base` from digits 0-9, a-f, A-F up to the end of the text. A digit whose
// value is not below the base ends the number and the value read so far is the result.
// -1 for a null text, a base of 0 or less, or a character that is no hexadecimal digit.
long ParseNumber(const char* text, int base);

// Kinds of address text.
constexpr int kAddressHardware = 1;  // 6 bytes as "%02X:%02X:%02X:%02X:%02X:%02X"
constexpr int kAddressIpv4 = 2;      // 4 bytes in network byte order as "%d.%d.%d.%d"

// Writes the text of an address into out only when it fits (terminator included).
// 1 when written; 0 for null arguments, an unknown kind or a text that does not fit
// (the buffer is then untouched).
int FormatAddressText(int kind, const void* address, char* out, size_t capacity);

// Conveniences for log texts.
std::string HardwareAddressText(const uint8_t address[6]);
std::string Ipv4Text(uint32_t networkOrderAddress);
