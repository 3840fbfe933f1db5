#include "message_font.h"

#include <ini_font.h>

#include <algorithm>
#include <string>

#include "message_text.h"

HFONT CreateIniFont(const wchar_t* key, const wchar_t* iniPath) {
    qz::IniFontSpec spec;
    std::wstring face;
    if (!qz::ParseIniFontSpec(ReadIniValue(iniPath, L"FONT", key, 127), spec, &face)) return nullptr;
    face.resize(std::min<size_t>(face.size(), LF_FACESIZE - 1));
    return CreateFontW(spec.height, 0, 0, 0, spec.weight, FALSE, spec.underline, FALSE, spec.charset, 0, 0, 0, 0,
                       face.c_str());
}
