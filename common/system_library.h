// DLL loading of the privileged programs (the install tools, which run elevated and may start
// from a folder that the user can write, and the helper service, which runs as LocalSystem):
// the DLL search is limited to System32, and system libraries, the delay imports among them,
// are loaded by their full path there. The suite's own libraries are loaded by full path by
// their callers.
#pragma once

#include <windows.h>
#include <delayimp.h>

#include <cstdio>

// The system library of that file name from System32, null when it is not there.
inline HMODULE LoadSystemLibrary(const char* name) {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    char full[MAX_PATH];
    int written = snprintf(full, sizeof full, "%s\\%s", path, name);
    if (written < 0 || written >= static_cast<int>(sizeof full)) return nullptr;
    // The library's own imports are then looked for beside it, in System32.
    return LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Every delay import is a system library (cmake/delay_imports.cmake): each is loaded from
// System32 by its full path, also where the search order cannot be limited.
// The common controls by name: a program whose manifest asks for version 6 gets that assembly's
// copy, any other the one of System32; its own imports come from System32 either way.
inline FARPROC WINAPI LoadDelayImport(unsigned note, PDelayLoadInfo info) {
    if (note != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
    if (_stricmp(info->szDll, "comctl32.dll") == 0) {
        // Systems without the search flags refuse them: the copy of System32 then.
        if (HMODULE controls = LoadLibraryExA("comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            return reinterpret_cast<FARPROC>(controls);
        }
    }
    return reinterpret_cast<FARPROC>(LoadSystemLibrary(info->szDll));
}

// Limits the search of every later load to System32, takes the current folder out of it and
// sends the delay imports through LoadSystemLibrary. The first call of the program's entry.
inline void RestrictDllSearch() {
    using SetDefaultFn = BOOL(WINAPI*)(DWORD);
    // Found by name: systems before Windows 8 without the update that added it lack it.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    auto setDefault = kernel ? reinterpret_cast<SetDefaultFn>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")))
                             : nullptr;
    if (setDefault) setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
    SetDllDirectoryA("");
    __pfnDliNotifyHook2 = LoadDelayImport;
}
