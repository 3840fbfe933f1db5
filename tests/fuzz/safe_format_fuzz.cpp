// Feeds arbitrary message texts and arguments, as an edited or translated INI may hold them,
// through the text formatter under both rules, narrow and wide: nothing throws or overruns; a
// buffer gets the start of the whole text, terminated; the narrow and wide forms agree; a text
// without an argument only loses the second "%" of each "%%"; the output is bounded by the
// format, the argument and one conversion's width; and the text after the last conversion is
// always there.
//
// Input: one byte of set-up (bits 0-1: argument none, text or number; bit 2: rule; bits 3-7:
// buffer size 1 to 32), then the format, a zero byte and the argument text (its bytes read as a
// little-endian number for a number argument).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "safe_format.h"

namespace {

const char kTail[] = "\x01tail";  // no conversion can reach into it: \x01 ends every one

template <typename Ch>
std::basic_string<Ch> Widen(const std::string& text) {
    std::basic_string<Ch> out;
    for (unsigned char c : text) out.push_back(static_cast<Ch>(c));
    return out;
}

template <typename Ch>
qz::BasicFormatArg<Ch> MakeArg(int kind, const std::basic_string<Ch>& text, long long number) {
    if (kind == 1) return qz::BasicFormatArg<Ch>(text.c_str());
    if (kind == 2) return qz::BasicFormatArg<Ch>(number);
    return qz::BasicFormatArg<Ch>();
}

template <typename Ch>
std::basic_string<Ch> FormatBoth(const std::basic_string<Ch>& format, const qz::BasicFormatArg<Ch>& arg,
                                 qz::FormatRule rule, size_t capacity) {
    const std::basic_string<Ch> whole = qz::SafeFormatList(format.c_str(), &arg, 1, rule);
    // An exact-size heap block, so that a write past it is caught.
    std::vector<Ch> buffer(capacity, Ch('#'));
    const size_t n = qz::SafeFormatList(buffer.data(), capacity, format.c_str(), &arg, 1, rule);
    Check(n < capacity && buffer[n] == 0);
    Check(n == std::min(whole.size(), capacity - 1));
    Check(std::basic_string<Ch>(buffer.data(), n) == whole.substr(0, n));
    return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int kind = data[0] & 3;
    const qz::FormatRule rule = (data[0] & 4) ? qz::FormatRule::EachPlainText : qz::FormatRule::FirstConversion;
    const size_t capacity = 1 + (data[0] >> 3);
    const uint8_t* end = data + size;
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data + 1, 0, size - 1));
    const uint8_t* formatEnd = zero ? zero : end;
    std::string format(reinterpret_cast<const char*>(data + 1), static_cast<size_t>(formatEnd - data - 1));
    const std::string text = zero ? std::string(reinterpret_cast<const char*>(zero + 1), static_cast<size_t>(end - zero - 1))
                                  : std::string();
    const std::string argText = text.substr(0, text.find('\0'));
    long long number = 0;
    for (size_t i = 0; i < text.size() && i < 8; ++i) number |= static_cast<long long>(static_cast<uint8_t>(text[i])) << (8 * i);
    format += kTail;

    const std::string narrow = FormatBoth<char>(format, MakeArg<char>(kind, argText, number), rule, capacity);
    const std::wstring wideText = Widen<wchar_t>(argText);
    const std::wstring wide =
        FormatBoth<wchar_t>(Widen<wchar_t>(format), MakeArg<wchar_t>(kind, wideText, number), rule, capacity);
    // A "%c" of a number keeps the character width's own bits, so only small numbers agree.
    if (kind != 2 || (number >= 0 && number < 0x80)) Check(wide == Widen<wchar_t>(narrow));

    Check(narrow.size() >= sizeof kTail - 1 && narrow.compare(narrow.size() - (sizeof kTail - 1), std::string::npos, kTail) == 0);
    Check(narrow.size() <= format.size() + argText.size() + qz::detail::kMaxWidth + 40);
    if (kind == 0) {
        std::string plain;
        for (size_t i = 0; i < format.size(); ++i) {
            plain.push_back(format[i]);
            if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') ++i;
            else if (rule == qz::FormatRule::EachPlainText && format[i] == '%' && i + 1 < format.size() &&
                     format[i + 1] == 's') {
                plain.pop_back();
                ++i;
            }
        }
        Check(narrow == plain);
    }
    return 0;
}
