// The system folder of the running Windows itself. A 32-bit process on 64-bit Windows sees
// System32 redirected to SysWOW64, where the 32-bit system files live; kernel drivers are
// always native and live only in the real System32, which such a process reaches through the
// alias %windir%\Sysnative.
#pragma once

#include <windows.h>

#include <cstdio>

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

}  // namespace qz
