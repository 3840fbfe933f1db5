#include "install_backup.h"

#include "kept_keys.h"
#include "own_folder.h"
#include "pending_renames.h"
#include "path_helpers.h"
#include "setup_log.h"

#include <win_handles.h>

#include <string>

namespace {

struct KeptFile {
    std::string path;
    std::string copy;  // empty: no file was there
};

struct TakenEntry {
    std::string application;
    bool service;
    ComponentEntry entry;
};

struct Kept {
    std::string folder;
    qz::FileHandle held;
    std::vector<KeptFile> files;
    std::vector<TakenEntry> taken;
    std::vector<std::string> scheduled;  // copies set to replace a file in use at restart
};
Kept g_kept;

bool KnownAlready(const char* path) {
    for (const KeptFile& f : g_kept.files) {
        if (_stricmp(f.path.c_str(), path) == 0) return true;
    }
    return false;
}

bool MakeFolder() {
    if (!g_kept.folder.empty()) return true;
    char temp[MAX_PATH] = "";
    GetTempFolder(sizeof temp, temp);
    g_kept.folder = MakeOwnFolder(temp, "Qzk", g_kept.held);
    return !g_kept.folder.empty();
}

constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingRenames[] = L"PendingFileRenameOperations";
constexpr DWORD kMostPendingBytes = 16u << 20;

// The name the system records for a rename's source: the path behind "\??\".
std::u16string RecordedName(const std::string& path) {
    int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length : 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    wide.resize(wcslen(wide.c_str()));
    return u"\\??\\" + std::u16string(wide.begin(), wide.end());
}

// The run's pairs out of the system's pending renames; those of anyone else stay.
void TakeBackScheduledReplacements() {
    if (g_kept.scheduled.empty()) return;
    qz::RegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()) !=
        ERROR_SUCCESS) {
        return;
    }
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key.get(), kPendingRenames, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_MULTI_SZ || size > kMostPendingBytes) {
        return;
    }
    std::u16string list(size / sizeof(char16_t) + 1, u'\0');
    if (RegQueryValueExW(key.get(), kPendingRenames, nullptr, &type, reinterpret_cast<BYTE*>(list.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_MULTI_SZ) {
        return;
    }
    list.resize(size / sizeof(char16_t));
    std::vector<std::u16string> sources;
    for (const std::string& copy : g_kept.scheduled) sources.push_back(RecordedName(copy));
    size_t removed = 0;
    std::u16string rest = WithoutRenamesOf(list, sources, &removed);
    if (!removed) return;
    LONG result = HoldsNoRename(rest) ? RegDeleteValueW(key.get(), kPendingRenames)
                                      : RegSetValueExW(key.get(), kPendingRenames, 0, REG_MULTI_SZ,
                                                       reinterpret_cast<const BYTE*>(rest.data()),
                                                       static_cast<DWORD>(rest.size() * sizeof(char16_t)));
    LogPrintf("  Restart replace taken back: %u (%s)", static_cast<unsigned>(removed),
              result == ERROR_SUCCESS ? "done" : "failed");
}

}  // namespace

bool KeepBeforeWriting(const char* path) {
    if (!path || !*path || KnownAlready(path)) return true;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        g_kept.files.push_back({path, std::string()});
        return true;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;  // the write fails on its own
    std::string copy;
    if (MakeFolder()) copy = g_kept.folder + "\\kept" + std::to_string(g_kept.files.size());
    if (copy.empty() || !CopyFileA(path, copy.c_str(), FALSE)) {
        DWORD error = GetLastError();
        LogPrintf("  Not kept: %s (0x%08lx)", path, error);
        SetLastError(error);  // the caller tells a file in use from one that cannot be read
        return false;
    }
    g_kept.files.push_back({path, copy});
    return true;
}

void NoteTakenDown(const char* application, bool service, const ComponentEntry& entry) {
    g_kept.taken.push_back({application ? application : "", service, entry});
}

std::vector<ComponentEntry> TakenDown(const char* application, bool service) {
    std::vector<ComponentEntry> entries;
    for (const TakenEntry& t : g_kept.taken) {
        if (t.service == service && _stricmp(t.application.c_str(), application) == 0) entries.push_back(t.entry);
    }
    return entries;
}

void NoteScheduledReplacement(const char* copy) {
    if (copy && *copy) g_kept.scheduled.push_back(copy);
}

void GiveBackWrittenFiles() {
    // The file in use stays as it is: no copy replaces it at the next restart.
    TakeBackScheduledReplacements();
    for (const std::string& copy : g_kept.scheduled) {
        if (DeleteFileA(copy.c_str())) LogPrintf("  Delete: %s (done)", copy.c_str());
    }
    g_kept.scheduled.clear();
    for (auto it = g_kept.files.rbegin(); it != g_kept.files.rend(); ++it) {
        if (it->copy.empty()) {
            if (DeleteFileA(it->path.c_str())) LogPrintf("  Delete: %s (done)", it->path.c_str());
            continue;
        }
        SetFileAttributesA(it->path.c_str(), FILE_ATTRIBUTE_NORMAL);
        BOOL back = CopyFileA(it->copy.c_str(), it->path.c_str(), FALSE);
        LogPrintf("  Give back: %s (%s)", it->path.c_str(), back ? "done" : "failed");
    }
}

void DiscardKept() {
    for (const KeptFile& f : g_kept.files) {
        if (!f.copy.empty()) DeleteFileA(f.copy.c_str());
    }
    g_kept.held.reset();
    if (!g_kept.folder.empty()) RemoveDirectoryA(g_kept.folder.c_str());
    g_kept.folder.clear();
    g_kept.files.clear();
    g_kept.taken.clear();
    g_kept.scheduled.clear();  // a finished run's replaces stay due
    DiscardKeptKeys();
}
