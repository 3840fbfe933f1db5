// Feeds arbitrary texts, as an edited or translated message INI may hold them, through the INI
// escapes and the font descriptions, narrow and wide. The escapes work in place within the
// given length (the buffer here has no terminator, so a read past it is caught), never grow the
// text, count one line per "\n", and are undone exactly by escaping CR LF and tab again when
// the text held none; the wide forms give what the narrow ones give; a font description has its
// face as the first field and a height bounded whatever digits it holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz_check.h"
#include "ini_escapes.h"
#include "ini_font.h"

namespace {

std::string Reescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\\n";
            ++i;
        } else if (text[i] == '\t') {
            out += "\\t";
        } else {
            out += text[i];
        }
    }
    return out;
}

void CheckEscapes(const std::string& text) {
    std::unique_ptr<char[]> narrow(new char[text.size() ? text.size() : 1]);
    std::unique_ptr<wchar_t[]> wide(new wchar_t[text.size() ? text.size() : 1]);
    for (size_t i = 0; i < text.size(); ++i) {
        narrow[i] = text[i];
        wide[i] = static_cast<unsigned char>(text[i]);
    }
    int lines = qz::ExpandIniEscapes(narrow.get(), text.size());
    int wideLines = qz::ExpandIniEscapes(wide.get(), text.size());
    Check(lines == wideLines && lines >= 1);
    size_t length = strnlen(narrow.get(), text.size());
    std::string expanded(narrow.get(), length);
    for (size_t i = 0; i < length; ++i) Check(wide[i] == static_cast<unsigned char>(expanded[i]));
    Check(length == text.size() || wide[length] == 0);
    size_t original = strnlen(text.c_str(), text.size());
    Check(length <= original);
    size_t breaks = 0;
    for (size_t i = 0; i + 1 < length; ++i) breaks += expanded[i] == '\r' && expanded[i + 1] == '\n';
    if (text.substr(0, original).find_first_of("\r\n\t") == std::string::npos) {
        Check(Reescaped(expanded) == text.substr(0, original));
        Check(breaks + 1 == static_cast<size_t>(lines));
    }
}

void CheckFont(const std::string& text) {
    qz::IniFontSpec spec, wideSpec;
    std::wstring wideText(text.begin(), text.end()), face;
    for (wchar_t& c : wideText) c = static_cast<unsigned char>(c);
    bool parsed = qz::ParseIniFontSpec(text, spec);
    Check(parsed == qz::ParseIniFontSpec(wideText, wideSpec, &face));
    if (!parsed) return;
    Check(spec.face == wideSpec.face && spec.height == wideSpec.height && spec.charset == wideSpec.charset &&
          spec.weight == wideSpec.weight && spec.underline == wideSpec.underline);
    Check(!spec.face.empty() && text.compare(0, spec.face.size(), spec.face) == 0);
    Check(spec.face.find(',') == std::string::npos && face.size() == spec.face.size());
    Check(spec.height <= 0 && spec.height > -1000000);
    Check(spec.weight >= 0 && spec.weight <= 900);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CheckEscapes(text);
    CheckFont(text);
    return 0;
}
