// A 32-bit process on 64-bit Windows (WoW64) and what it shares with the 64-bit programs.
// Windows redirects such a process: System32 to SysWOW64, where the 32-bit system files live
// (kernel drivers are always native and live only in the real System32, which it reaches through
// the alias %windir%\Sysnative), and HKLM\Software to its Wow6432Node (the suite's machine-wide
// keys are written by the 64-bit setup in the 64-bit view, and the 32-bit library and utility
// read and write them there too).
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "win_handles.h"

namespace qz {

// True in a 32-bit process on 64-bit Windows.
inline bool RunsUnderWow64() {
#ifdef _WIN64
    return false;
#else
    using IsWow64Fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    // Found by name: Windows before XP SP2 lacks it (and has no WoW64).
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto isWow64 =
        kernel ? reinterpret_cast<IsWow64Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process"))) : nullptr;
    BOOL wow64 = FALSE;
    return isWow64 && isWow64(GetCurrentProcess(), &wow64) && wow64;
#endif
}

// The native system folder (no trailing backslash): GetSystemDirectory, or <windows>\Sysnative
// under WoW64. False when it does not fit `size`.
inline bool NativeSystemFolder(char* out, size_t size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    char folder[MAX_PATH] = {};
    if (RunsUnderWow64()) {
        UINT length = GetSystemWindowsDirectoryA(folder, sizeof folder);
        if (length == 0 || length >= sizeof folder) return false;
        int written = std::snprintf(out, size, "%s%sSysnative", folder, folder[length - 1] == '\\' ? "" : "\\");
        return written > 0 && static_cast<size_t>(written) < size;
    }
    UINT length = GetSystemDirectoryA(folder, sizeof folder);
    if (length == 0 || length >= sizeof folder) return false;
    int written = std::snprintf(out, size, "%s", folder);
    return written > 0 && static_cast<size_t>(written) < size;
}

// The access flag that puts a key below `root` in the one view that both builds share: the
// 64-bit view for HKEY_LOCAL_MACHINE under WoW64, nothing elsewhere (HKEY_CURRENT_USER\Software
// is not redirected, and Windows without WoW64 has one view; Windows 2000 refuses the flag).
inline REGSAM SharedKeyView(HKEY root) {
    return root == HKEY_LOCAL_MACHINE && RunsUnderWow64() ? KEY_WOW64_64KEY : 0;
}

// RegDeleteTreeA(root, path), the key itself included, in the shared view: the flag cannot be
// passed to it, so the key's parent is opened in that view and the tree deleted below it.
inline LONG DeleteSharedKeyTree(HKEY root, const char* path) {
    REGSAM view = SharedKeyView(root);
    const char* leaf = path ? std::strrchr(path, '\\') : nullptr;
    if (!view || !leaf) return RegDeleteTreeA(root, path);
    RegKey parent;
    LONG rc = RegOpenKeyExA(root, std::string(path, leaf).c_str(), 0, KEY_ALL_ACCESS | view, parent.put());
    return rc == ERROR_SUCCESS ? RegDeleteTreeA(parent.get(), leaf + 1) : rc;
}

}  // namespace qz
