#include "install_backup.h"

#include "own_folder.h"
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

void GiveBackWrittenFiles() {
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
}
