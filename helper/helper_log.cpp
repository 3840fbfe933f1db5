#include "helper_log.h"

#include <windows.h>

#include <cstdarg>
#include <mutex>

#include "helper_messages.h"
#include "win_handles.h"

namespace {

// Guards g_logPath and serialises the appends of the service's threads.
std::mutex g_logMutex;
std::wstring g_logPath;  // guarded by g_logMutex

// A file of its own on a disk: not a link (opened as the link, it says so), a hard link of
// another file, a folder or a device.
bool IsPlainFile(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info = {};
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
           info.nNumberOfLinks == 1;
}

// The service appends as LocalSystem: whatever was put at the log's path is opened as it stands,
// never followed, and written only when it is a plain file; a missing log is made new.
qz::FileHandle OpenForAppend(const std::wstring& path) {
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
    qz::FileHandle file(
        CreateFileW(path.c_str(), kAccess, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file && GetLastError() == ERROR_FILE_NOT_FOUND) {
        file.reset(CreateFileW(path.c_str(), kAccess, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    }
    if (file && !IsPlainFile(file.get())) file.reset();
    return file;
}

// A file that has grown past its bound becomes the previous log (replacing the one before) and
// a new one starts: nobody can fill the disk through the service, and lines a client can cause
// cannot empty the log of what came before them.
qz::FileHandle OpenLogFile(const std::wstring& path) {
    qz::FileHandle file = OpenForAppend(path);
    if (!file) return file;
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(file.get(), &size) && size.QuadPart > kHelperLogMaxBytes) {
        file.reset();
        // When the move fails the log grows on: a longer log is better than a lost one.
        MoveFileExW(path.c_str(), (path + kHelperLogPreviousSuffix).c_str(), MOVEFILE_REPLACE_EXISTING);
        file = OpenForAppend(path);
        if (!file) return file;
    }
    SetFilePointer(file.get(), 0, nullptr, FILE_END);
    return file;
}

}  // namespace

void SetHelperLogFile(const std::wstring& path) {
    std::lock_guard<std::mutex> guard(g_logMutex);
    g_logPath = path;
}

void HelperLog(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    for (char* c = text; *c; ++c) {
        if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) *c = '?';
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    char line[sizeof text + 32];
    n = std::snprintf(line, sizeof line, "%04d/%02d/%02d %02d:%02d:%02d  %s\r\n", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond, text);
    if (n <= 0) return;
    DWORD length = static_cast<size_t>(n) < sizeof line ? static_cast<DWORD>(n) : static_cast<DWORD>(sizeof line - 1);

    std::lock_guard<std::mutex> guard(g_logMutex);
    if (g_logPath.empty()) return;
    qz::FileHandle file = OpenLogFile(g_logPath);
    if (!file) return;
    DWORD written = 0;
    WriteFile(file.get(), line, length, &written, nullptr);
}
