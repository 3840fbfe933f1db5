// Feeds arbitrary texts, as a setup script may hold them, through the readers of its typed
// values: BINARY registry data (one byte per two characters, a piece of two digits its decimal
// value), a firewall port (exactly the plain decimal numbers 1 to 65535, and the port written
// back reads the same) and the CONNECT value (a known root, the key and value names whole;
// written back from what was read, it reads the same); and a path with its macros and leading
// ".." levels (the text after the first zero byte is the setup's language folder), which when
// accepted fits its buffer and stays at or below the folder its head names once Windows has
// resolved it; and the whole input as the system's list of renames due at restart, of which the
// pairs of one name are taken out.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>

#include "connect_info.h"
#include "fuzz_check.h"
#include "path_macros.h"
#include "pending_renames.h"
#include "registry_value.h"
#include "script_numbers.h"
#include "stays_below.h"

// The Connect page's registry write is not reached from the parser.
int WriteRegistryValue(HKEY, const char*, const char*, const void*, DWORD, DWORD) { return 0; }

namespace {

void CheckBinary(const std::string& text) {
    std::string bytes = ParseBinaryData(text.c_str());
    std::string digits = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? text.substr(2) : text;
    Check(bytes.size() == (digits.size() + 1) / 2);
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        char high = digits[i], low = digits[i + 1];
        if (high >= '0' && high <= '9' && low >= '0' && low <= '9') {
            Check(static_cast<uint8_t>(bytes[i / 2]) == (high - '0') * 10 + (low - '0'));
        }
    }
}

void CheckPort(const std::string& text) {
    bool digits = !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
    unsigned long value = digits ? std::stoul(text) : 0;
    bool valid = digits && value >= 1 && value <= 65535;
    uint16_t port = 0;
    Check(ParseFirewallPort(text, &port) == valid);
    if (!valid) return;
    Check(port == value);
    uint16_t again = 0;
    Check(ParseFirewallPort(std::to_string(port), &again) && again == port);
}

void CheckConnect(const std::string& text) {
    ConnectInfo info{};
    if (!ParseConnectValue(text, &info)) return;
    std::string root = text.substr(0, text.find(';'));
    Check(info.root && (root == "HLM" || root == "HCU" || root == "HCR" || root == "HU" || root == "HCC"));
    Check(!info.subKey.empty() && !info.valueName.empty());
    Check(info.subKey.find(';') == std::string::npos && info.valueName.find(';') == std::string::npos);
    std::string head = root + ";" + info.subKey + ";" + info.valueName;
    Check(text.compare(0, head.size(), head) == 0 && (text.size() == head.size() || text[head.size()] == ';'));
    std::string written = root + ";" + info.subKey + ";" + info.valueName + ";" + (info.presetFirst ? "ON" : "OFF") + ";" +
                          (info.pageOn ? "on" : "off");
    ConnectInfo back{};
    Check(ParseConnectValue(written, &back));
    Check(back.root == info.root && back.subKey == info.subKey && back.valueName == info.valueName);
    Check(back.presetFirst == info.presetFirst && back.pageOn == info.pageOn);
}

constexpr char kWorkFolder[] = "C:\\Media\\Setup\\Disk1";
constexpr char kInstallFolder[] = "C:\\Program Files\\Orvik\\Quelbo Plus";

// The folder a path's head names: a macro's folder, or the base after its leading ".." levels.
std::string HeadFolder(const char* spec, std::string base) {
    for (int level = 0; level < 2 && std::strncmp(spec, "..", 2) == 0; ++level) {
        base = base.substr(0, base.rfind('\\'));
        spec += std::strlen(spec) >= 3 ? 3 : std::strlen(spec);
    }
    static const struct {
        const char* head;
        const char* folder;  // null: the base
    } kMacros[] = {{"@WIN", "C:\\Windows"},
                   {"@SYS", "C:\\Windows\\System32"},
                   {"@LAN", nullptr},
                   {"@CDRIVE", "C:"},
                   {"@APPDATA", "C:\\ProgramData"},
                   {"@PRINT", "C:\\Windows\\system32\\spool\\DRIVERS\\x64"},
                   {"@PROCESSOR", "C:\\Windows\\system32\\spool\\prtprocs\\x64"},
                   {"@PFCOMMON", "C:\\Program Files\\Common Files"}};
    for (const auto& macro : kMacros) {
        if (strncasecmp(spec, macro.head, std::strlen(macro.head)) == 0) return macro.folder ? macro.folder : base;
    }
    return base;
}

void CheckMacros(const std::string& spec, const std::string& language) {
    std::snprintf(g_setup.workFolder, sizeof g_setup.workFolder, "%s", kWorkFolder);
    std::snprintf(g_setup.language, sizeof g_setup.language, "%s", language.c_str());
    for (int given : {0, 1}) {
        for (size_t size : {size_t(1), size_t(24), size_t(MAX_PATH)}) {
            std::string out(size + 1, 'x');
            if (!ExpandPathMacro(spec.c_str(), kInstallFolder, out.data(), size, given)) {
                Check(out == std::string(size + 1, 'x'));
                continue;
            }
            Check(out[size] == 'x' && strnlen(out.data(), size) < size);
            Check(StaysBelow(HeadFolder(spec.c_str(), given ? kInstallFolder : kWorkFolder), out.c_str()));
        }
    }
}

}  // namespace

// The input's bytes as a list of pending renames, two to a unit; its first name taken out:
// the list only shrinks, by whole pairs, and what is left holds that name no more.
void CheckPendingRenames(const std::string& input) {
    std::u16string list;
    for (size_t i = 0; i + 1 < input.size(); i += 2) {
        list += static_cast<char16_t>(static_cast<uint8_t>(input[i]) | static_cast<uint8_t>(input[i + 1]) << 8);
    }
    std::u16string first = list.substr(0, list.find(u'\0'));
    size_t removed = 9;
    Check(WithoutRenamesOf(list, {}, &removed) == list && removed == 0);
    std::u16string rest = WithoutRenamesOf(list, {first}, &removed);
    Check(rest.size() <= list.size() && (removed == 0) == (rest == list));
    Check(!first.empty() || removed == 0);
    size_t again = 9;
    Check(WithoutRenamesOf(rest, {first}, &again) == rest && again == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string text = input.substr(0, input.find('\0'));
    std::string language = text.size() < input.size() ? input.substr(text.size() + 1) : "ENGLISH";
    CheckMacros(text, language.substr(0, language.find('\0')));
    CheckBinary(text);
    CheckPort(text);
    CheckConnect(text);
    CheckPendingRenames(input);
    return 0;
}
