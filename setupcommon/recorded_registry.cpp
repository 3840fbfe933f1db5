#include "recorded_registry.h"

#include "ini_text.h"
#include "setup_log.h"

#include <code_page_text.h>
#include <registry_roots.h>
#include <win_handles.h>

#include <shlwapi.h>

#include <algorithm>

namespace {

constexpr char kTreeMark[] = "*.*";
// The key of the suite's own settings (the utility's, the library's) below every root.
constexpr char kSuiteKey[] = "Software\\Orvik\\Quelbo Plus";
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kControlPanelMark[] = "@CPL";
constexpr DWORD kStepPauseMs = 50;
constexpr char kNameSpaceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace";
const char* const kClassSubKeys[] = {"DefaultIcon", "Shell\\Open\\Command", "Shell\\Open", "Shell", "ShellFolder", ""};

int CountComponents(const std::string& key) {
    int count = 0;
    size_t start = 0;
    while (start <= key.size()) {
        size_t cut = key.find('\\', start);
        size_t end = cut == std::string::npos ? key.size() : cut;
        if (end > start) ++count;
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    return count;
}

// One plain key name: not empty, no backslash.
bool OneName(const std::string& name) { return !name.empty() && name.find('\\') == std::string::npos; }

std::string TrimBackslashes(std::string key) {
    while (!key.empty() && key.back() == '\\') key.pop_back();
    return key;
}

std::string Below(const std::string& prefix, const std::string& key) { return prefix.empty() ? key : prefix + "\\" + key; }

// A "Shortcut" value is written where the user may write too: only a shortcut file (".lnk",
// a plain file, no link to elsewhere) is taken, never what else the value might name.
bool IsShortcutFile(const std::wstring& file) {
    if (file.size() < 5 || _wcsicmp(file.c_str() + file.size() - 4, L".lnk") != 0) return false;
    DWORD attributes = GetFileAttributesW(file.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

void DeleteShortcutFile(const std::wstring& file) {
    if (file.empty()) return;
    std::string logged = qz::WideToCodePage(file.c_str());
    if (!IsShortcutFile(file)) {
        LogPrintf("  Refused : %s", logged.c_str());
        return;
    }
    DeleteFileW(file.c_str());
    LogPrintf("  Delete : %s", logged.c_str());
    Sleep(kStepPauseMs);
}

// Key names, values and the files they name are read wide: a name with characters outside the
// code page would come back with '?' in their place and name nothing.
std::wstring ShortcutValue(HKEY key) {
    wchar_t file[MAX_PATH + 1] = L"";
    DWORD size = MAX_PATH * sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, L"Shortcut", nullptr, &type, reinterpret_cast<BYTE*>(file), &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::wstring();
    }
    file[size / sizeof(wchar_t) < MAX_PATH ? size / sizeof(wchar_t) : MAX_PATH] = L'\0';
    return file;
}

void DeleteShortcutValueFiles(HKEY root, const std::string& key, bool tree) {
    qz::RegKey opened;
    if (RegOpenKeyExW(root, qz::CodePageToWide(key.c_str()).c_str(), 0, KEY_READ, opened.put()) != ERROR_SUCCESS) return;
    if (!tree) {
        DeleteShortcutFile(ShortcutValue(opened.get()));
        return;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(opened.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return;
        qz::RegKey child;
        if (RegOpenKeyExW(opened.get(), name, 0, KEY_READ, child.put()) == ERROR_SUCCESS) {
            DeleteShortcutFile(ShortcutValue(child.get()));
        }
    }
}

void DeleteLogged(HKEY root, const char* rootText, const std::string& key) {
    LONG error = RegDeleteKeyA(root, key.c_str());
    LogPrintf("  Delete: %s\\%s, Error(0x%08lx)", rootText, key.c_str(), static_cast<unsigned long>(error));
}

void DeleteControlPanelEntry(const std::string& classId) {
    qz::RegKey probe;
    std::string nameSpace = std::string(kNameSpaceKey) + "\\" + classId;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, nameSpace.c_str(), 0, KEY_READ, probe.put()) == ERROR_SUCCESS) {
        probe.reset();
        DeleteLogged(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", nameSpace);
    }
    std::string classKey = "CLSID\\" + classId;
    for (const char* sub : kClassSubKeys) {
        std::string key = *sub ? classKey + "\\" + sub : classKey;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, probe.put()) != ERROR_SUCCESS) continue;
        probe.reset();
        DeleteLogged(HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", key);
    }
    Sleep(kStepPauseMs);
}

void DeleteKeyTree(HKEY root, const std::string& prefix, const RegistryEntry& e) {
    std::string key = Below(prefix, e.key);
    qz::RegKey probe;
    switch (e.kind) {
    case RegistryEntryKind::kControlPanel: DeleteControlPanelEntry(e.key); return;
    case RegistryEntryKind::kTree:
        if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, probe.put()) == ERROR_SUCCESS) {
            probe.reset();
            // The wide call enumerates the subkeys by their own names, whatever they hold.
            SHDeleteKeyW(root, qz::CodePageToWide(key.c_str()).c_str());
        }
        break;
    case RegistryEntryKind::kPlainKey:
        // RegDeleteKey leaves a key that still has subkeys.
        if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, probe.put()) == ERROR_SUCCESS) {
            probe.reset();
            RegDeleteKeyA(root, key.c_str());
        }
        break;
    case RegistryEntryKind::kRefused: return;
    }
    LogPrintf("  %s %s", e.rootWord.c_str(), e.subKey.c_str());
    Sleep(kStepPauseMs);
}

// A recorded value, or nothing when it is longer than any the list holds: the cut start of a
// name would name another key.
std::string WholeValue(const char* list, const char* section, const char* key) {
    char text[MAX_PATH + 1] = "";
    DWORD n = GetPrivateProfileStringA(section, key, "", text, sizeof text, list);
    return n < MAX_PATH ? std::string(text, n) : std::string();
}

// [SHARED] SHAREDKEY: company and product, each one key name; false when either is not.
bool SharedKeyNames(const char* list, std::string& company, std::string& product) {
    std::string value = WholeValue(list, "SHARED", "SHAREDKEY");
    size_t semi = value.find(';');
    if (semi == std::string::npos) return false;
    company = value.substr(0, semi);
    product = value.substr(semi + 1);
    product = product.substr(0, product.find(';'));
    return OneName(company) && OneName(product);
}

// The keys below which a whole tree may go: the suite's own key, and the keys that the setup
// recorded as its own (the shared-use key, the Uninstall entry), by their path below any root.
std::vector<std::string> OwnTreeKeys(const char* list, const char* uninstallSection) {
    std::vector<std::string> keys = {kSuiteKey};
    std::string company, product;
    if (SharedKeyNames(list, company, product)) keys.push_back("Software\\" + company + "\\" + product);
    std::string registKey = WholeValue(list, uninstallSection, "REGISTKEY");
    if (CountComponents(registKey) == 1 && OneName(registKey)) keys.push_back(std::string(kUninstallKey) + "\\" + registKey);
    return keys;
}

// The key itself or one below it, compared whole component by component (any case).
bool AtOrBelow(const std::string& key, const std::string& base) {
    if (key.size() < base.size() || _strnicmp(key.c_str(), base.c_str(), base.size()) != 0) return false;
    return key.size() == base.size() || key[base.size()] == '\\';
}

}  // namespace

std::vector<std::string> ReadIniList(const char* iniPath, const char* section, const char* keyFormat, size_t maxChars) {
    std::vector<std::string> values;
    for (int n = 0;; ++n) {
        std::string value(maxChars + 1, '\0');
        DWORD got = GetPrivateProfileStringA(section, IniListKey(keyFormat, n).c_str(), "", value.data(),
                                             static_cast<DWORD>(value.size()), iniPath);
        if (got == 0) return values;
        value.resize(got);
        // Longer than any value of the list: what was read is the cut start of another name.
        if (got >= maxChars) {
            LogPrintf("  Refused : %s", value.c_str());
            continue;
        }
        values.push_back(value);
    }
}

RegistryEntry ParseRegistryEntry(const std::string& value) {
    RegistryEntry e;
    size_t semi = value.find(';');
    if (semi == std::string::npos) return e;
    e.rootWord = value.substr(0, semi);
    e.subKey = value.substr(semi + 1);
    static const char* const kWords[] = {"HLM", "HCU", "HCR", "HU", "HCC"};
    bool known = false;
    for (const char* word : kWords) known = known || _stricmp(e.rootWord.c_str(), word) == 0;
    if (!known) return e;
    e.root = FindRegistryRoot(e.rootWord.c_str(), e.rootWord.size());
    const std::string& sub = e.subKey;
    if (sub.empty()) return e;
    if (sub[0] == '@') {
        // "@CPL", one separator, then the class id of a control-panel item.
        if (sub.size() < 6 || _strnicmp(sub.c_str(), kControlPanelMark, 4) != 0) return e;
        std::string classId = sub.substr(5);
        if (!OneName(classId)) return e;
        e.key = classId;
        e.kind = RegistryEntryKind::kControlPanel;
        return e;
    }
    size_t mark = sub.find(kTreeMark);
    if (mark != std::string::npos && mark + 3 == sub.size()) {
        e.key = TrimBackslashes(sub.substr(0, mark));
        if (CountComponents(e.key) < 2) return e;
        e.kind = RegistryEntryKind::kTree;
        return e;
    }
    e.key = TrimBackslashes(sub);
    if (CountComponents(e.key) < 1) return e;
    e.kind = RegistryEntryKind::kPlainKey;
    return e;
}

std::vector<RegistryEntry> ReadRecordedRegistryEntries(const char* list, const char* applicationSection,
                                                       const char* uninstallSection) {
    std::vector<RegistryEntry> entries;
    std::vector<std::string> ownKeys = OwnTreeKeys(list, uninstallSection);
    for (const std::string& value : ReadIniList(list, applicationSection, "REG_%03d", MAX_PATH)) {
        RegistryEntry e = ParseRegistryEntry(value);
        if (e.kind == RegistryEntryKind::kTree &&
            std::none_of(ownKeys.begin(), ownKeys.end(), [&](const std::string& own) { return AtOrBelow(e.key, own); })) {
            e.kind = RegistryEntryKind::kRefused;
        }
        if (e.kind == RegistryEntryKind::kRefused) {
            LogPrintf("  Refused : %s", value.c_str());
            continue;
        }
        entries.push_back(e);
    }
    return entries;
}

void DeleteEntryBelow(HKEY root, const std::string& prefix, const RegistryEntry& e) {
    if (e.kind == RegistryEntryKind::kRefused) return;
    if (e.kind != RegistryEntryKind::kControlPanel) {
        DeleteShortcutValueFiles(root, Below(prefix, e.key), e.kind == RegistryEntryKind::kTree);
    }
    DeleteKeyTree(root, prefix, e);
}

SharedKeyRemoval DeleteRecordedSharedKey(const char* list) {
    std::string company, product;
    // Both parts must be there: an empty one would name a key of someone else.
    if (!SharedKeyNames(list, company, product)) return SharedKeyRemoval::kNotRecorded;
    std::string companyKey = "Software\\" + company;
    std::string productKey = companyKey + "\\" + product;
    if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, productKey.c_str()) == ERROR_SUCCESS) {
        LogPrintf("  HKEY_LOCAL_MACHINE\\%s", productKey.c_str());
    }
    qz::RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, companyKey.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
        return SharedKeyRemoval::kKept;
    }
    DWORD subKeys = 1;
    RegQueryInfoKeyA(key.get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    key.reset();
    // While another product of the company remains, the shared files stay.
    if (subKeys != 0) return SharedKeyRemoval::kKept;
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, companyKey.c_str());
    LogPrintf("  Delete: HKEY_LOCAL_MACHINE\\%s", companyKey.c_str());
    return SharedKeyRemoval::kGone;
}

std::string RecordedEntryKey(const char* list, const char* uninstallSection) {
    std::string name = WholeValue(list, uninstallSection, "REGISTKEY");
    if (!OneName(name)) return {};
    // An install without an Add/Remove Programs entry (-p) names where it kept its entry: a key
    // of its own below Software.
    std::string other = WholeValue(list, uninstallSection, "ENTRYKEY");
    if (_strnicmp(other.c_str(), "Software\\", 9) == 0 && other.size() > 9 && other.back() != '\\') return other;
    return std::string(kUninstallKey) + "\\" + name;
}

EntryRemoval DeleteUninstallEntry(const std::string& path) {
    EntryRemoval result;
    qz::RegKey key;
    result.open = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, key.put());
    if (result.open != ERROR_SUCCESS) return result;
    result.value = RegDeleteValueA(key.get(), "UninstallString");
    key.reset();
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path.c_str());
    LogPrintf("  HKEY_LOCAL_MACHINE, %s", path.c_str());
    return result;
}
