// Outside texts made fit to show: see shown_text.h.
#include "shown_text.h"

std::wstring ShownText(const char* text, UINT codePage) {
    if (!text || !*text) return {};
    const int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring out(static_cast<size_t>(n - 1), L'\0');
    MultiByteToWideChar(codePage, 0, text, -1, out.data(), n);
    qz::BlankControlCharacters(out.data());
    return out;
}
