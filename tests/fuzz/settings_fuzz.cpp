// Feeds arbitrary settings stores, as any user may edit them (an INI file, or registry values of
// any type, size and content), through the settings readers and writers. Input: the location
// text, a zero byte, the store (INI lines; in the registry each "name=value" is a value whose
// first byte gives its type), a zero byte, a name, a zero byte and a text to write.
// A location names a registry key only below a known root and within the key length; every
// text read is terminated and holds no zero byte; a number is exactly its digits (or a DWORD of
// four bytes); a value read into a small buffer never passes it; and a text written comes back
// cleaned of control characters while no other value of the store changes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "settings_location.h"
#include "store_text.h"
#include "win/profile_stand_in.h"

namespace {

constexpr char kSection[] = "Option";

// A name as Windows looks it up: blanks around it do not count.
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> Fields(const uint8_t* data, size_t size) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && fields.size() < 4) fields.emplace_back();
        else fields.back() += static_cast<char>(data[i]);
    }
    fields.resize(4);
    return fields;
}

void CheckParse(const std::string& text, const qz::SettingsLocation& at) {
    std::string given = text.substr(0, text.find('\0'));
    Check((at.kind == qz::SettingsLocation::kNone) == given.empty());
    if (!at.registry()) {
        Check(at.iniFile == given);
        return;
    }
    size_t slash = given.find('\\');
    Check(slash != std::string::npos && at.root == FindRegistryRoot(given.c_str(), slash));
    Check(at.keyPath == given.substr(slash + 1) && at.keyPath.size() < qz::SettingsLocation::kMaxKeyPath);
}

// The store's values: "name=value" lines of one section, a value's first byte its type.
std::map<std::string, std::string> LoadStore(const qz::SettingsLocation& at, const std::string& store) {
    std::string ini = std::string("[") + kSection + "]\n" + store;
    fuzz_ini::Load(ini.data(), ini.size());
    fuzz_registry::Clear();
    std::map<std::string, std::string> names;
    size_t start = 0;
    while (start < store.size()) {
        size_t end = store.find('\n', start);
        if (end == std::string::npos) end = store.size();
        std::string line = store.substr(start, end - start);
        start = end + 1;
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '[') break;  // the section ends here
        if (first != std::string::npos && line[first] == ';') continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        std::string name = line.substr(0, equals), value = line.substr(equals + 1);
        name = Trimmed(name);
        if (name.empty()) continue;
        names[name] = value;
        if (at.registry() && !value.empty()) {
            fuzz_registry::Set(at.KeyOf(kSection), name, static_cast<uint8_t>(value[0]) % 8, value.substr(1));
        }
    }
    return names;
}

void CheckRead(const qz::SettingsLocation& at, const std::string& name) {
    std::string text = "unchanged";
    if (at.ReadText(kSection, name.c_str(), &text)) {
        Check(text.find('\0') == std::string::npos && text.size() <= 65536);
    } else {
        Check(text == "unchanged");
    }
    uint32_t number = 0;
    if (at.ReadNumber(kSection, name.c_str(), &number) && at.ini()) {
        Check(at.ReadText(kSection, name.c_str(), &text) && !text.empty() && text.size() <= 10);
        Check(text.find_first_not_of("0123456789") == std::string::npos && std::stoull(text) == number);
    }
    for (DWORD capacity : {1u, 4u, 9u}) {
        std::vector<char> buffer(capacity + 1, 'x');
        DWORD size = capacity, type = REG_NONE;
        if (!at.ReadValue(kSection, name.c_str(), buffer.data(), &size, &type)) continue;
        Check(size <= capacity && buffer[capacity] == 'x');
        if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
            Check(strnlen(buffer.data(), capacity) < capacity);
        }
    }
}

// Writes a text: it reads back cleaned (and as the INI reads any value: blanks and one pair of
// quotes around it gone), and every other value reads as before.
void CheckWrite(const qz::SettingsLocation& at, const std::map<std::string, std::string>& names,
                const std::string& name, const std::string& text) {
    if (name.empty()) return;
    std::map<std::string, std::string> before;
    for (const auto& entry : names) at.ReadText(kSection, entry.first.c_str(), &before[entry.first]);
    if (!at.WriteText(kSection, name.c_str(), text.c_str())) return;
    std::string cleaned = qz::StoreValueText(text.substr(0, text.find('\0'))), back;
    Check(at.ReadText(kSection, name.c_str(), &back));
    if (at.registry()) {
        Check(back == cleaned);
    } else {
        std::string trimmed = Trimmed(cleaned);
        Check(back == trimmed || (trimmed.size() >= 2 && back == trimmed.substr(1, trimmed.size() - 2)));
    }
    for (const auto& entry : before) {
        if (strcasecmp(entry.first.c_str(), Trimmed(name).c_str()) == 0) continue;
        std::string now;
        at.ReadText(kSection, entry.first.c_str(), &now);
        Check(now == entry.second);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> fields = Fields(data, size);
    qz::SettingsLocation at = qz::SettingsLocation::Parse(fields[0].c_str());
    CheckParse(fields[0], at);
    if (!at.registry()) at = qz::SettingsLocation::Parse("settings.ini");
    std::map<std::string, std::string> names = LoadStore(at, fields[1]);
    for (const auto& entry : names) CheckRead(at, entry.first);
    CheckWrite(at, names, fields[2], fields[3]);
    return 0;
}
