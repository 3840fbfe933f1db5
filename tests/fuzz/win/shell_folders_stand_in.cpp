// The shell's, the spooler's and the shell's text calls the path macros reach: fixed folders of
// an English 64-bit Windows.
#include "shlobj.h"
#include "shlwapi.h"
#include "winspool.h"

#include <cstring>
#include <strings.h>

namespace {

ITEMIDLIST* const kCommonAppData = reinterpret_cast<ITEMIDLIST*>(1);
ITEMIDLIST* const kCommonFiles = reinterpret_cast<ITEMIDLIST*>(2);

BOOL CopyFolder(const char* folder, BYTE* out, DWORD size, LPDWORD needed) {
    DWORD length = static_cast<DWORD>(std::strlen(folder)) + 1;
    if (needed) *needed = length;
    if (length > size) return FALSE;
    std::memcpy(out, folder, length);
    return TRUE;
}

}  // namespace

HRESULT SHGetSpecialFolderLocation(HWND, int csidl, LPITEMIDLIST* list) {
    *list = csidl == CSIDL_COMMON_APPDATA ? kCommonAppData : csidl == CSIDL_PROGRAM_FILES_COMMON ? kCommonFiles : nullptr;
    return *list ? 0 : -1;
}

BOOL SHGetPathFromIDListA(LPITEMIDLIST list, LPSTR path) {
    std::strcpy(path, list == kCommonAppData ? "C:\\ProgramData" : "C:\\Program Files\\Common Files");
    return TRUE;
}

void CoTaskMemFree(void*) {}

BOOL GetPrinterDriverDirectoryA(LPSTR, LPSTR, DWORD, BYTE* out, DWORD size, LPDWORD needed) {
    return CopyFolder("C:\\Windows\\system32\\spool\\DRIVERS\\x64", out, size, needed);
}

BOOL GetPrintProcessorDirectoryA(LPSTR, LPSTR, DWORD, BYTE* out, DWORD size, LPDWORD needed) {
    return CopyFolder("C:\\Windows\\system32\\spool\\prtprocs\\x64", out, size, needed);
}

LPSTR StrStrIA(LPCSTR text, LPCSTR find) {
    size_t length = std::strlen(find);
    for (LPCSTR at = text; *at; ++at) {
        if (strncasecmp(at, find, length) == 0) return const_cast<LPSTR>(at);
    }
    return length == 0 ? const_cast<LPSTR>(text) : nullptr;
}
