// Formatting of texts that come from INI files with caller-supplied arguments. The text is
// data, not code: it is never handed to a printf-style function as a format. "%%" becomes
// "%", the placeholders of the rule (FormatRule) take the arguments, and every other "%" is
// copied as it stands. Any text and any argument are safe: nothing here throws, the buffer
// forms are bounded by their buffer and always terminated, and the string forms keep the whole
// text. Narrow and wide callers share this one implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <type_traits>

namespace qz {

// The one argument of a formatted INI text: none, a text, or a number.
template <typename Ch>
struct BasicFormatArg {
    enum class Kind { None, Text, Number };
    Kind kind = Kind::None;
    const Ch* text = nullptr;
    long long number = 0;

    BasicFormatArg() = default;
    BasicFormatArg(std::nullptr_t) {}
    BasicFormatArg(const Ch* t) : kind(t ? Kind::Text : Kind::None), text(t) {}
    BasicFormatArg(int n) : kind(Kind::Number), number(n) {}
    BasicFormatArg(unsigned n) : kind(Kind::Number), number(n) {}
    BasicFormatArg(long n) : kind(Kind::Number), number(n) {}
    BasicFormatArg(unsigned long n) : kind(Kind::Number), number(static_cast<long long>(n)) {}
    BasicFormatArg(long long n) : kind(Kind::Number), number(n) {}
    bool present() const { return kind != Kind::None; }
};
using FormatArg = BasicFormatArg<char>;
using FormatArgW = BasicFormatArg<wchar_t>;

// Which placeholders take the arguments. The install tools give a text one argument, a number
// or a text, for its first conversion of any kind ("%s", "%d", "%-5u", "%lX", ...). The
// utility's texts take texts only: each plain "%s" takes the next argument (one beyond them
// becomes empty), so a "%d" in a text stays as it stands.
enum class FormatRule { FirstConversion, EachPlainText };

namespace detail {

// A width beyond this counts as this, so that one conversion's padding stays bounded; a
// precision saturates far beyond any text.
constexpr int kMaxWidth = 65536;
constexpr int kMaxPrecision = 1 << 30;

// One parsed conversion: flags, width and precision are kept for the argument's own output.
struct ConversionSpec {
    bool leftAlign = false;
    bool zeroPad = false;
    bool hexPrefix = false;  // "0x" or "0X" before a hexadecimal number
    int width = 0;
    int precision = -1;
    char type = 0;
    size_t length = 0;  // characters of the conversion in the text, "%" included
};

template <typename Ch>
int ParseDigits(const Ch* p, size_t& i, int limit) {
    int value = 0;
    for (; p[i] >= '0' && p[i] <= '9'; ++i) {
        const int digit = p[i] - '0';
        value = value > (limit - digit) / 10 ? limit : value * 10 + digit;
    }
    return value;
}

template <typename Ch>
bool ParseConversion(const Ch* p, ConversionSpec& spec) {
    // The flags of the Windows formatter, each at most once and in this order: "-", "#", "0".
    // A blank or "+" is no flag, so "50% de" is text, not a conversion.
    size_t i = 1;
    if (p[i] == '-') spec.leftAlign = true, ++i;
    if (p[i] == '#') spec.hexPrefix = true, ++i;
    if (p[i] == '0') spec.zeroPad = true, ++i;
    spec.width = ParseDigits(p, i, kMaxWidth);
    if (p[i] == '.') {
        ++i;
        spec.precision = ParseDigits(p, i, kMaxPrecision);
    }
    if (p[i] == 'I' && p[i + 1] == '6' && p[i + 2] == '4') i += 3;
    else {
        while (p[i] == 'h' || p[i] == 'l') ++i;
    }
    switch (p[i]) {
    case 's': case 'S': case 'c': case 'C': case 'd': case 'i': case 'u': case 'x': case 'X':
        spec.type = static_cast<char>(p[i] | 0x20) == 's' ? 's' : static_cast<char>(p[i]);
        if (spec.type == 'C') spec.type = 'c';
        spec.length = i + 1;
        return true;
    default:
        return false;
    }
}

// The argument's output for one conversion, padded to its width, handed to `put` character by
// character. A text given where a number was asked is shown as a text, padded with blanks:
// zeros and "0x" belong to numbers.
template <typename Ch, typename Put>
void RenderArgument(const ConversionSpec& spec, const BasicFormatArg<Ch>& arg, Put& put) {
    char digits[40] = "";
    const Ch* text = nullptr;
    size_t length = 0;
    Ch single = 0;
    size_t prefix = 0;  // the sign or "0x" that zero padding follows
    bool zeros = false;
    const bool textual = spec.type == 's' || spec.type == 'c';
    if (arg.kind == BasicFormatArg<Ch>::Kind::Text) {
        text = arg.text;
        while (text[length]) ++length;
        if (spec.type == 'c' && length > 1) length = 1;
    } else if (spec.type == 'c') {
        single = static_cast<Ch>(arg.number);
        text = &single;
        length = single ? 1 : 0;
    } else {
        if (spec.type == 's' || spec.type == 'd' || spec.type == 'i') {
            std::snprintf(digits, sizeof digits, "%lld", arg.number);
            prefix = digits[0] == '-' ? 1 : 0;
        } else {
            // Unsigned conversions show the 32-bit pattern, as the Windows formatter does.
            const unsigned long long u = static_cast<uint32_t>(arg.number);
            const bool hex = spec.type != 'u';
            const char* pattern = !hex ? "%llu"
                                  : spec.type == 'x' ? (spec.hexPrefix ? "0x%llx" : "%llx")
                                                     : (spec.hexPrefix ? "0X%llX" : "%llX");
            std::snprintf(digits, sizeof digits, pattern, u);
            prefix = hex && spec.hexPrefix ? 2 : 0;
        }
        length = std::strlen(digits);
        zeros = !textual && spec.zeroPad;
    }
    if (textual && spec.precision >= 0 && length > static_cast<size_t>(spec.precision)) length = spec.precision;
    auto body = [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k) put(text ? text[k] : static_cast<Ch>(static_cast<unsigned char>(digits[k])));
    };
    const size_t pad = length < static_cast<size_t>(spec.width) ? spec.width - length : 0;
    if (spec.leftAlign) {
        body(0, length);
        for (size_t k = 0; k < pad; ++k) put(Ch(' '));
    } else if (zeros) {
        body(0, prefix);
        for (size_t k = 0; k < pad; ++k) put(Ch('0'));
        body(prefix, length);
    } else {
        for (size_t k = 0; k < pad; ++k) put(Ch(' '));
        body(0, length);
    }
}

// The one walk over a format: every output character goes to `put`.
template <typename Ch, typename Put>
void FormatWalk(const Ch* format, const BasicFormatArg<Ch>* args, size_t count, FormatRule rule, Put& put) {
    size_t next = 0;
    for (const Ch* p = format; p && *p;) {
        if (*p != '%') {
            put(*p++);
            continue;
        }
        if (p[1] == '%') {
            put(Ch('%'));
            p += 2;
            continue;
        }
        if (rule == FormatRule::EachPlainText && p[1] == 's') {
            if (next < count) {
                const bool text = args[next].kind == BasicFormatArg<Ch>::Kind::Text;
                for (const Ch* t = text ? args[next].text : nullptr; t && *t;) put(*t++);
                ++next;
            }
            p += 2;
            continue;
        }
        ConversionSpec spec;
        if (rule == FormatRule::FirstConversion && next == 0 && count > 0 && args[0].present() &&
            ParseConversion(p, spec)) {
            RenderArgument(spec, args[0], put);
            next = 1;
            p += spec.length;
            continue;
        }
        put(*p++);
    }
}

// At most this many texts for the plain "%s" placeholders; more are not used by any text.
constexpr size_t kMaxTexts = 8;

template <typename Ch>
size_t TextArgs(std::initializer_list<const Ch*> texts, BasicFormatArg<Ch> (&args)[kMaxTexts]) {
    size_t count = 0;
    for (const Ch* t : texts) {
        if (count < kMaxTexts) args[count++] = BasicFormatArg<Ch>(t);
    }
    return count;
}

}  // namespace detail

// Formats `format` with args[0..count) into out[capacity] by `rule`; returns the characters
// written (without the terminator). The output is cut to the caller's buffer, the bound it
// chose; the string forms below never cut. A null or empty format gives an empty text;
// capacity 0 writes nothing.
template <typename Ch>
size_t SafeFormatList(Ch* out, size_t capacity, const Ch* format, const BasicFormatArg<Ch>* args, size_t count,
                      FormatRule rule) noexcept {
    if (!out || capacity == 0) return 0;
    size_t n = 0;
    auto put = [&](Ch c) {
        if (n + 1 < capacity) out[n++] = c;
    };
    detail::FormatWalk(format, args, count, rule, put);
    out[n] = 0;
    return n;
}

// The whole text, however long (empty only when memory runs out).
template <typename Ch>
std::basic_string<Ch> SafeFormatList(const Ch* format, const BasicFormatArg<Ch>* args, size_t count,
                                     FormatRule rule) noexcept {
    try {
        std::basic_string<Ch> out;
        auto put = [&](Ch c) { out.push_back(c); };
        detail::FormatWalk(format, args, count, rule, put);
        return out;
    } catch (...) {
        return {};
    }
}

// One argument for the first conversion: the install tools' texts.
template <typename Ch>
size_t SafeFormat(Ch* out, size_t capacity, const Ch* format, const BasicFormatArg<Ch>& arg) noexcept {
    return SafeFormatList(out, capacity, format, &arg, 1, FormatRule::FirstConversion);
}

template <typename Ch>
std::basic_string<Ch> SafeFormat(const Ch* format, const BasicFormatArg<Ch>& arg) noexcept {
    return SafeFormatList(format, &arg, 1, FormatRule::FirstConversion);
}

// Texts for the plain "%s" placeholders in order: the utility's texts.
template <typename Ch>
size_t FormatTexts(Ch* out, size_t capacity, const Ch* format,
                   std::initializer_list<std::type_identity_t<const Ch*>> texts) noexcept {
    BasicFormatArg<Ch> args[detail::kMaxTexts];
    const size_t count = detail::TextArgs<Ch>(texts, args);
    return SafeFormatList(out, capacity, format, args, count, FormatRule::EachPlainText);
}

template <typename Ch>
std::basic_string<Ch> FormatTexts(const Ch* format,
                                  std::initializer_list<std::type_identity_t<const Ch*>> texts) noexcept {
    BasicFormatArg<Ch> args[detail::kMaxTexts];
    const size_t count = detail::TextArgs<Ch>(texts, args);
    return SafeFormatList(format, args, count, FormatRule::EachPlainText);
}

}  // namespace qz
