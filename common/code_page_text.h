// Text between a code page and UTF-16. What the system holds (printer, port, service, user and
// folder names, comments) is UTF-16 and may hold characters no code page has: it is read and
// written through the wide calls, and turned into a code page's text only where an interface
// fixes 8-bit text (a pipe record, a log line).
#pragma once

#include <windows.h>

#include <string>

namespace qz {

// `bytes` of `text` (-1: up to its terminator; zero bytes inside a counted text are kept).
inline std::wstring CodePageToWide(const char* text, int bytes = -1, UINT codePage = CP_ACP) {
    if (!text || bytes == 0) return {};
    const int n = MultiByteToWideChar(codePage, 0, text, bytes, nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text, bytes, out.data(), n);
    if (bytes < 0) out.resize(static_cast<size_t>(n) - 1);
    return out;
}

// What an 8-bit call would have made of the text: characters the code page lacks become its
// default character.
inline std::string WideToCodePage(const wchar_t* text, UINT codePage = CP_ACP) {
    if (!text || !*text) return {};
    const int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n) - 1);
    return out;
}

}  // namespace qz
