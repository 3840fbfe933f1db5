#include "setup_log.h"

#include "os_info.h"
#include "path_helpers.h"

#include <win_handles.h>

#include <aclapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

uint16_t LogFlags = 0;

namespace {

// Guards the paths, the folder flag and the appends. Every line is one open-append-close,
// made under this lock so that the GUI thread and the worker never share a write position.
std::mutex g_logLock;
char g_stepLogPath[MAX_PATH] = "";
char g_fileLogPath[MAX_PATH] = "";
DWORD g_folderAttribute = FILE_ATTRIBUTE_NORMAL;
bool g_foldersMade = false;

// The root of the Windows drive, such as "C:\".
std::string WindowsDriveRoot() {
    char windows[MAX_PATH] = "";
    UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    if (n == 0 || n >= sizeof windows) return "C:\\";
    const char* slash = std::strchr(windows, '\\');
    return slash ? std::string(windows, static_cast<size_t>(slash + 1 - windows)) : std::string(windows) + "\\";
}

void CopyPath(char (&dest)[MAX_PATH], const std::string& text) {
    lstrcpynA(dest, text.c_str(), MAX_PATH);
}

bool IsAbsolutePath(const char* path) {
    bool drive = ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && path[2] == '\\';
    return drive || (path[0] == '\\' && path[1] == '\\');
}

// The full long form of a path, with the "\\?\" prefix of final paths taken off.
std::string ComparablePath(const std::string& path) {
    std::string text = path;
    if (text.rfind("\\\\?\\UNC\\", 0) == 0) {
        text = "\\\\" + text.substr(8);
    } else if (text.rfind("\\\\?\\", 0) == 0) {
        text = text.substr(4);
    }
    char full[MAX_PATH * 2] = "";
    DWORD n = GetFullPathNameA(text.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return text;
    char longer[MAX_PATH * 2] = "";
    n = GetLongPathNameA(full, longer, sizeof longer);
    return n == 0 || n >= sizeof longer ? std::string(full) : std::string(longer);
}

// The setup and the uninstaller append to their logs elevated, in folders a user may have made
// beforehand (the root of the Windows drive, or the folder of the log setting): the line goes
// only into a plain file that is what its path names, never through a link, a hard link or a
// redirected folder into another file.
bool IsPlainFileAtPath(HANDLE file, const char* path) {
    if (GetFileType(file) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info = {};
    if (!GetFileInformationByHandle(file, &info)) return false;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (info.nNumberOfLinks > 1) return false;
    char final[MAX_PATH * 2] = "";
    DWORD n = GetFinalPathNameByHandleA(file, final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= sizeof final) return false;
    return lstrcmpiA(ComparablePath(final).c_str(), ComparablePath(path).c_str()) == 0;
}

// The owner of a log that is there already is the system, the administrators, or this
// program's own user: a log an ordinary user made beforehand (the root of the Windows drive
// lets any user make files) is not appended to by an elevated program, which would otherwise
// write its lines into the user's file.
bool OwnedByAdministratorsOrUs(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    qz::LocalBlock held(descriptor);
    if (!owner) return false;
    if (IsWellKnownSid(owner, WinLocalSystemSid) || IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) return true;
    qz::Handle token;
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    token.reset(raw);
    alignas(TOKEN_USER) BYTE user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE] = {};
    DWORD size = 0;
    return GetTokenInformation(token.get(), TokenUser, user, sizeof user, &size) &&
           EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
}

// The folder part of a file path, without its last backslash unless it is a drive's root.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos) return std::string();
    return path.substr(0, slash == 2 && path[1] == ':' ? slash + 1 : slash);
}

// True when no folder on the way to `folder`, itself included, is a link or a mount point. The
// attributes of a path are those of its last part as it stands, not followed: each part is asked
// in turn, from the drive's root or the share on.
bool NoLinkOnTheWay(const std::string& folder) {
    size_t slash = folder.rfind("\\\\", 0) == 0 ? folder.find('\\', folder.find('\\', 2) + 1) : folder.find('\\', 3);
    for (;;) {
        DWORD attributes = GetFileAttributesA(folder.substr(0, slash).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
        if (slash == std::string::npos) return true;
        slash = folder.find('\\', slash + 1);
    }
}

// The folder, opened without delete sharing (so that neither it nor a folder above it can be
// renamed or replaced while it is held), when it is a folder that is what its path names: no
// link or mount point anywhere on the way. Else null.
qz::FileHandle OpenFolderAtPath(const std::string& folder) {
    qz::FileHandle handle(CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info = {};
    char final[MAX_PATH * 2] = "";
    if (!handle || !GetFileInformationByHandle(handle.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != FILE_ATTRIBUTE_DIRECTORY ||
        !NoLinkOnTheWay(folder)) {
        return qz::FileHandle();
    }
    DWORD n = GetFinalPathNameByHandleA(handle.get(), final, sizeof final, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= sizeof final || lstrcmpiA(ComparablePath(final).c_str(), ComparablePath(folder).c_str()) != 0) {
        return qz::FileHandle();
    }
    return handle;
}

// A path that names no file of a disk folder: a device or pipe ("\\.\", "\\?\"), a stream
// ("Setup.txt:more"), or a device name as its last part ("NUL", "COM1.txt"), which Windows opens
// as the device whatever the folder.
bool NamesNoDiskFile(const std::string& path) {
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("\\\\?\\", 0) == 0) return true;
    if (path.find(':', 2) != std::string::npos) return true;
    std::string name = path.substr(path.find_last_of('\\') + 1);
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    CharUpperBuffA(name.data(), static_cast<DWORD>(name.size()));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (name == device) return true;
    }
    return name.size() == 4 && (name.rfind("COM", 0) == 0 || name.rfind("LPT", 0) == 0) && name[3] >= '0' &&
           name[3] <= '9';
}

// The log file opened for appending, checked before anything is opened at its path: its folder
// must be what its path names (and is held meanwhile); a file that is there is opened as it
// stands (a link as the link, not what it leads to), a missing one is made as a new file. Null
// when the path names anything but a plain file of its own.
qz::FileHandle OpenLogForAppend(const char* path) {
    if (NamesNoDiskFile(path)) return qz::FileHandle();
    qz::FileHandle folder = OpenFolderAtPath(FolderOf(path));
    if (!folder) return qz::FileHandle();
    constexpr DWORD kAccess = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;
    constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
    qz::FileHandle file(
        CreateFileA(path, kAccess, kShare, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file && GetLastError() == ERROR_FILE_NOT_FOUND) {
        file.reset(CreateFileA(path, kAccess, kShare, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    }
    if (!file || !IsPlainFileAtPath(file.get(), path) || !OwnedByAdministratorsOrUs(file.get())) return qz::FileHandle();
    return file;
}

// Appends one line to a log file; opened with append access only, so that a write from
// another process (a component program logging to the same file) also lands at the end.
int AppendLine(char (&path)[MAX_PATH], const char* defaultName, const std::string& line) {
    std::lock_guard<std::mutex> guard(g_logLock);
    if (!path[0]) CopyPath(path, WindowsDriveRoot() + defaultName);
    if (!g_foldersMade) {
        CreateLogFolders(path);
        g_foldersMade = true;
    }
    qz::FileHandle file = OpenLogForAppend(path);
    if (!file) return 0;
    DWORD written = 0;
    return WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ? 1 : 0;
}

std::string FormatLine(const char* format, va_list args) {
    char buffer[1024];
    int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    if (n < 0) buffer[0] = 0;
    return buffer;
}

}  // namespace

void ParseDebugOption(const char* token) {
    if (!token || std::strlen(token) <= 2) return;
    if (token[0] != '-' || (token[1] | 0x20) != 'd') return;
    if (std::strstr(token, "out")) LogFlags = kLogDebugger;
    if (std::strstr(token, "log")) LogFlags |= kLogStepFile;
    if (std::strstr(token, "qa")) LogFlags |= kLogFileOps;
}

void SetLogFile(const char* value) {
    if (!value) return;
    std::string text(value);
    size_t semi = text.find(';');
    std::string first = text.substr(0, semi);
    if (first.empty()) return;
    std::lock_guard<std::mutex> guard(g_logLock);
    // The setting replaces the last one whole: its folders are made on its own first line and
    // hidden only when it says so.
    g_folderAttribute = FILE_ATTRIBUTE_NORMAL;
    g_foldersMade = false;
    if (semi != std::string::npos) {
        std::string second = text.substr(semi + 1);
        second = second.substr(0, second.find(';'));
        if (lstrcmpiA(second.c_str(), "HIDE") == 0) g_folderAttribute = FILE_ATTRIBUTE_HIDDEN;
    }
    char expanded[MAX_PATH] = "";
    DWORD n = ExpandEnvironmentStringsA(first.c_str(), expanded, sizeof expanded);
    if (n == 0 || n > sizeof expanded) lstrcpynA(expanded, first.c_str(), sizeof expanded);
    if (lstrcmpiA(expanded, first.c_str()) != 0 || IsAbsolutePath(expanded)) {
        // An expanded or absolute path is the log file itself; only a relative one is placed
        // at the root of the Windows drive.
        lstrcpynA(g_stepLogPath, expanded, MAX_PATH);
    } else {
        CopyPath(g_stepLogPath, WindowsDriveRoot());
        AppendPath(g_stepLogPath, MAX_PATH, first.c_str());
    }
    std::string folder(g_stepLogPath);
    size_t slash = folder.find_last_of('\\');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    CopyPath(g_fileLogPath, folder + "Filelog.txt");
}

int WriteSetupLog(const char* text) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d  ", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond);
    return AppendLine(g_stepLogPath, "Setup.txt", std::string(stamp) + (text ? text : "") + "\r\n");
}

int WriteFileLog(const char* text) {
    return AppendLine(g_fileLogPath, "Filelog.txt", std::string(text ? text : "") + "\r\n");
}

int LogPrintf(const char* format, ...) {
    if (LogFlags == 0) return 0;
    va_list args;
    va_start(args, format);
    std::string line = FormatLine(format, args);
    va_end(args);
    if (LogFlags & kLogStepFile) WriteSetupLog(line.c_str());
    if (LogFlags & kLogDebugger) OutputDebugStringA(line.c_str());
    return 1;
}

int FileLogPrintf(const char* format, ...) {
    if (LogFlags == 0) return 0;
    va_list args;
    va_start(args, format);
    std::string line = FormatLine(format, args);
    va_end(args);
    if (LogFlags & kLogFileOps) WriteFileLog(line.c_str());
    return 1;
}

// Creates every folder of a file path, then gives the last one the folder attribute when this
// call made it: a folder that was there (the root of the drive, a user's own) keeps its own.
// Folders are made only below the deepest one that is there, and only when that one is what its
// path names: none is made through a link into another folder.
void CreateLogFolders(const char* path) {
    if (!path || !*path) return;
    std::string folder = FolderOf(path);
    if (folder.empty()) return;
    std::string there = folder;
    while (GetFileAttributesA(there.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::string parent = FolderOf(there);
        if (parent.empty() || parent == there) return;
        there = parent;
    }
    qz::FileHandle held = OpenFolderAtPath(there);
    if (!held) return;
    if (there != folder && CreateFolderPath(nullptr, folder.c_str(), nullptr, nullptr)) {
        SetFileAttributesA(folder.c_str(), g_folderAttribute);
    }
}

void LogProgramStart(const char* headline, const char* version, const char* workFolder, const char* commandLine) {
    if (!LogFlags) return;
    char description[260] = "";
    GetOsDescription(description, sizeof description);
    char windows[MAX_PATH] = "";
    GetWindowsFolder(windows, sizeof windows);
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, sizeof system);
    LogPrintf("--------------------------------------------------");
    LogPrintf("%s%s", headline, version);
    LogPrintf("--------------------------------------------------");
    LogPrintf("*** OS Information ***");
    LogPrintf("  OS             : %s", description);
    LogPrintf("  Work Folder    : %s", workFolder);
    LogPrintf("  Windows Folder : %s", windows);
    LogPrintf("  System Folder  : %s", system);
    LogPrintf("  CommandLine    : %s", commandLine);
}
