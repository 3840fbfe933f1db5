// Feeds arbitrary INI files, as a setup script or a message file may be written, through the
// install tools' script readers: every value of every section is read whole and cut to small
// buffers (always terminated, nothing written past them), split into fields (the fields, joined
// again, give the value), read as a number (the exact value, or the invalid mark for any other
// character or a value past 32 bits), has its ampersands doubled and undoubled again (the value
// back), and is joined below a folder: a part that is accepted stays at or below that folder
// once Windows has resolved it (blanks and dots trimmed from each name, "." dropped, ".."
// taken back one level); a version text compares consistently, and the language entries fill
// their fields within bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "ini_text.h"
#include "path_helpers.h"
#include "setup_settings.h"
#include "stays_below.h"
#include "version_info.h"
#include "win/profile_stand_in.h"

namespace {

constexpr DWORD kInvalid = 0xFFFFFFFF;

std::vector<std::string> Names(const char* section) {
    std::vector<char> list(65536);
    DWORD n = GetPrivateProfileStringA(section, nullptr, "", list.data(), static_cast<DWORD>(list.size()), "x.ini");
    std::vector<std::string> names;
    for (DWORD at = 0; at < n; at += static_cast<DWORD>(names.back().size() + 1)) names.emplace_back(list.data() + at);
    return names;
}

void CheckRead(const std::string& section, const std::string& key, const std::string& value) {
    Check(GetIniString("x.ini", section.c_str(), key.c_str(), {}, 4096).size() <= value.size());
    for (size_t size : {1, 2, 7}) {
        std::vector<char> buffer(size, 'x');
        GetIniText("x.ini", section.c_str(), key.c_str(), {}, buffer.data(), size);
        Check(strnlen(buffer.data(), size) < size);
    }
}

void CheckFields(const std::string& value) {
    std::string text = value.substr(0, value.find('\0'));
    for (const char* delimiter : {",", ";", "::"}) {
        size_t cuts = 0;
        for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, at + std::strlen(delimiter))) {
            ++cuts;
        }
        std::string joined;
        size_t fields = 0;
        for (int index = 0; index < 64; ++index) {
            std::string copy = text;
            char* field = GetToken(copy.data(), delimiter, 64, index);
            if (!field) break;
            Check(field >= copy.data() && field + std::strlen(field) <= copy.data() + copy.size());
            Check(std::strstr(field, delimiter) == nullptr);
            joined += (index ? delimiter : "") + std::string(field);
            ++fields;
        }
        Check(fields <= cuts + 1);
        // All fields taken (none empty after the first): they make the text again.
        if (fields == cuts + 1) Check(joined == text);
    }
}

void CheckNumber(const std::string& value) {
    for (int base : {2, 8, 10, 16}) {
        uint64_t exact = 0;
        bool valid = !value.empty();
        for (char c : value) {
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
            if (digit >= base) valid = false;
            if (valid) exact = exact * base + digit;
            if (exact > 0xFFFFFFFFull) valid = false;
        }
        Check(ParseNumber(value.c_str(), base) == (valid ? static_cast<DWORD>(exact) : kInvalid));
    }
}

void CheckAmpersands(const std::string& value) {
    std::string text = value.substr(0, value.find('\0'));
    std::vector<char> doubled(text.size() * 2 + 1), back(text.size() * 2 + 1);
    size_t n = EscapeAmpersands(doubled.data(), doubled.size(), text.c_str(), true);
    Check(n == std::strlen(doubled.data()));
    EscapeAmpersands(back.data(), back.size(), doubled.data(), false);
    Check(text == back.data());
    for (size_t size : {1, 2, 3, 8}) {
        std::vector<char> small(size, 'x');
        size_t cut = EscapeAmpersands(small.data(), size, text.c_str(), true);
        Check(cut < size && small[cut] == 0);
        // Each "&" is written twice or not at all: every run of them is even.
        for (size_t at = 0, run = 0; at <= cut; ++at) {
            if (at < cut && small[at] == '&') ++run;
            else Check(run % 2 == 0), run = 0;
        }
    }
}

void CheckJoin(const std::string& value) {
    std::string part = value.substr(0, value.find('\0'));
    std::string out = "unchanged";
    if (JoinBelowFolder("C:\\Pkg", part, out)) {
        Check(out.size() < MAX_PATH);
        Check(StaysBelow("C:\\Pkg", out));
    } else {
        Check(out == "unchanged");
    }
}

// A version text: its suffix terminated; it compares equal to itself, and two texts compare
// the opposite way round when swapped.
void CheckVersion(const std::string& value, const std::string& previous) {
    VersionParts parts{};
    ParseVersionString(&parts, value.c_str());
    CheckTerminated(parts.suffix);
    Check(CompareVersionStrings(value.c_str(), value.c_str()) == 0);
    int forward = CompareVersionStrings(value.c_str(), previous.c_str());
    int backward = CompareVersionStrings(previous.c_str(), value.c_str());
    Check((forward > 0) == (backward < 0) && (forward == 0) == (backward == 0));
}

// The [LANGUAGE] entries: the names taken from them stay within their 64-byte fields.
void CheckLanguages() {
    char defaultName[64], firstFolder[64], matchedFolder[64];
    for (LANGID id : {LANGID(0x0409), LANGID(0x0411), LANGID(0x0C0A)}) {
        std::memset(defaultName, 'x', sizeof defaultName);
        MatchLanguageId(id, defaultName, firstFolder, matchedFolder, "x.ini");
        CheckTerminated(defaultName);
        CheckTerminated(firstFolder);
        CheckTerminated(matchedFolder);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_ini::Load(reinterpret_cast<const char*>(data), size);
    std::string previous;
    for (const std::string& section : Names(nullptr)) {
        for (const std::string& key : Names(section.c_str())) {
            static char value[8192];
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, sizeof value, "x.ini");
            CheckRead(section, key, value);
            CheckFields(value);
            CheckNumber(value);
            CheckAmpersands(value);
            CheckJoin(value);
            CheckVersion(value, previous);
            previous = value;
        }
    }
    CheckLanguages();
    return 0;
}
