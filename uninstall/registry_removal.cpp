#include "registry_removal.h"

#include "local_users.h"
#include "setup_log.h"

#include <code_page_text.h>
#include <win_handles.h>

#include <userenv.h>

#include <vector>

namespace {

std::string ProfilesFolder(int osCode) {
    char folder[MAX_PATH] = "";
    DWORD size = sizeof folder;
    if (osCode > 4 && GetProfilesDirectoryA(folder, &size)) return folder;
    // Older systems: the first three components of the Favorites folder.
    char favourites[MAX_PATH] = "";
    DWORD bytes = sizeof favourites - 1;
    qz::RegKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_READ, key.put()) == ERROR_SUCCESS) {
        RegQueryValueExA(key.get(), "Favorites", nullptr, nullptr, reinterpret_cast<BYTE*>(favourites), &bytes);
    }
    std::string path = favourites;
    size_t cut = 0;
    for (int n = 0; n < 3 && cut != std::string::npos; ++n) cut = path.find('\\', cut + 1);
    return cut == std::string::npos ? path : path.substr(0, cut);
}

void DeleteUserHiveEntries(const UninstallContext& c, const std::vector<RegistryEntry>& entries) {
    LogPrintf("*** Registry Information 2 ***");
    if (c.osCode < 4) return;
    int count = 0;
    qz::LocalBlock block(EnumLocalUsers(&count));
    auto* users = static_cast<LocalUserEntry*>(block.get());
    if (!users || !SetTokenPrivilege(SE_RESTORE_NAME, TRUE)) return;
    std::string profiles = ProfilesFolder(c.osCode);
    for (int i = 0; i < count; ++i) {
        if (_strnicmp(users[i].sid, "S-1-5-21", 8) != 0) continue;
        std::wstring hive = UserHiveFile(users[i], profiles);
        LogPrintf("  Userfile: %s ", qz::WideToCodePage(hive.c_str()).c_str());
        // The hive of a user who is logged on (this one) does not load and is skipped.
        if (hive.empty() || Accounts().LoadHive(users[i].sid, hive.c_str()) != ERROR_SUCCESS) continue;
        for (const RegistryEntry& e : entries) {
            LogPrintf("  Delete : %s\\%s ", e.rootWord.c_str(), e.subKey.c_str());
            if (e.kind == RegistryEntryKind::kControlPanel) continue;
            DeleteEntryBelow(HKEY_USERS, users[i].sid, e);
        }
        Accounts().UnloadHive(users[i].sid);
    }
}

}  // namespace

int DeleteRegistryEntries(HWND /*page*/, UninstallContext* c) {
    if (!c->entries) return 0;
    std::vector<RegistryEntry> entries;
    for (uint32_t i = 0; i < c->entryCount; ++i) {
        if (!c->entries[i].enabled) continue;
        for (RegistryEntry& e : ReadRecordedRegistryEntries(c->listIni, c->entries[i].sections[kSecApplication],
                                                            SectionName(*c, kSecUninstall))) {
            entries.push_back(e);
        }
    }
    DeleteUserHiveEntries(*c, entries);
    for (const RegistryEntry& e : entries) DeleteEntryBelow(e.root, std::string(), e);
    return 1;
}
