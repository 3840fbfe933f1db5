// Feeds arbitrary uninstall lists (INI files that the setup wrote and that may have been
// changed since) through the removal's readers. A recorded registry entry is taken only with a
// known root and a key of its kind (a tree of two names or more at or below the suite's key,
// the recorded shared-use key or the recorded Uninstall entry; a control-panel item of one
// name); the shared-use key is used only when it names a company and a product of one name
// each; the Uninstall entry is one name below the Uninstall key or a key below Software; and a
// path is inside a folder only when no part of it climbs out once Windows has resolved it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "path_helpers.h"
#include "recorded_registry.h"
#include "win/profile_stand_in.h"

namespace {

constexpr char kList[] = "C:\\Program Files\\Quelbo\\uninst.ini";
constexpr char kSuiteKey[] = "Software\\Orvik\\Quelbo Plus";
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::string Value(const char* section, const char* key) {
    char text[1100] = "";
    GetPrivateProfileStringA(section, key, "", text, sizeof text, kList);
    return text;
}

// A single value as the removal takes it: not at all when longer than it reads.
std::string Whole(const char* section, const char* key) {
    std::string value = Value(section, key);
    return value.size() < MAX_PATH ? value : std::string();
}

bool OneName(const std::string& name) { return !name.empty() && name.find('\\') == std::string::npos; }

std::vector<std::string> Names(const std::string& key) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find('\\', start);
        if (end == std::string::npos) end = key.size();
        if (end > start) names.push_back(key.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

bool AtOrBelow(const std::string& key, const std::string& base) {
    return key.size() >= base.size() && strncasecmp(key.c_str(), base.c_str(), base.size()) == 0 &&
           (key.size() == base.size() || key[base.size()] == '\\');
}

// The shared-use key as recorded, when it names one company and one product.
std::string SharedKey() {
    std::string value = Whole("SHARED", "SHAREDKEY");
    size_t semi = value.find(';');
    if (semi == std::string::npos) return {};
    std::string company = value.substr(0, semi), product = value.substr(semi + 1);
    product = product.substr(0, product.find(';'));
    return OneName(company) && OneName(product) ? "Software\\" + company + "\\" + product : std::string();
}

void CheckEntry(const std::string& value) {
    RegistryEntry e = ParseRegistryEntry(value);
    if (e.kind == RegistryEntryKind::kRefused) return;
    Check(e.root != nullptr && value.compare(0, e.rootWord.size(), e.rootWord) == 0);
    Check(e.rootWord.size() <= 3 && value[e.rootWord.size()] == ';');
    switch (e.kind) {
    case RegistryEntryKind::kControlPanel: Check(OneName(e.key)); break;
    case RegistryEntryKind::kTree:
        Check(Names(e.key).size() >= 2 && e.key.back() != '\\');
        Check(e.subKey.size() >= 3 && e.subKey.compare(e.subKey.size() - 3, 3, "*.*") == 0);
        break;
    case RegistryEntryKind::kPlainKey: Check(!Names(e.key).empty() && e.key.back() != '\\'); break;
    case RegistryEntryKind::kRefused: break;
    }
}

void CheckRecordedEntries() {
    std::vector<std::string> own = {kSuiteKey};
    if (!SharedKey().empty()) own.push_back(SharedKey());
    std::string registKey = Whole("UNINSTALL", "REGISTKEY");
    if (OneName(registKey)) own.push_back(std::string(kUninstallKey) + "\\" + registKey);
    for (const RegistryEntry& e : ReadRecordedRegistryEntries(kList, "APPLICATION", "UNINSTALL")) {
        Check(e.kind != RegistryEntryKind::kRefused);
        if (e.kind != RegistryEntryKind::kTree) continue;
        Check(std::any_of(own.begin(), own.end(), [&](const std::string& k) { return AtOrBelow(e.key, k); }));
    }
    bool recorded = DeleteRecordedSharedKey(kList) != SharedKeyRemoval::kNotRecorded;
    Check(recorded == !SharedKey().empty());
    std::string entry = RecordedEntryKey(kList, "UNINSTALL");
    Check(entry.empty() || entry == std::string(kUninstallKey) + "\\" + registKey ||
          (AtOrBelow(entry, "Software") && entry.size() > 9 && entry.back() != '\\'));
    Check(entry.empty() || OneName(registKey));
}

// A path that IsInsideFolder accepts, resolved as Windows does, never leaves the folder.
void CheckInside(const std::string& path) {
    const std::string folder = "C:\\Temp\\qz1";
    if (!IsInsideFolder(path, folder + "\\")) return;
    Check(path.size() > folder.size() + 1 && strncasecmp(path.c_str(), folder.c_str(), folder.size()) == 0);
    Check(path[folder.size()] == '\\' && path.find_first_of("/:", folder.size()) == std::string::npos);
    for (const std::string& name : Names(path.substr(folder.size() + 1))) {
        Check(name.find_first_not_of(". ") != std::string::npos);
    }
    Check(Names(path.substr(folder.size())).size() == static_cast<size_t>(std::count(path.begin() + folder.size(), path.end(), '\\')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_ini::Load(reinterpret_cast<const char*>(data), size);
    fuzz_registry::Clear();
    for (int n = 0; n < 64; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "REG_%03d", n);
        std::string value = Value("APPLICATION", key);
        if (value.empty()) break;
        CheckEntry(value);
        CheckInside("C:\\Temp\\qz1\\" + value);
        CheckInside(value);
    }
    CheckRecordedEntries();
    return 0;
}
