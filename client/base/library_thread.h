// The threads the library starts: each holds a reference to the library from its creation to
// its last instruction, so that FreeLibrary by the caller never unmaps code a thread still runs.
#pragma once

#include <windows.h>

// The stack reservation of the library's watcher and automation threads (pass it with
// STACK_SIZE_PARAM_IS_A_RESERVATION). They keep their lists on the heap; the program's default
// is megabytes, which some systems commit whole for every thread.
constexpr SIZE_T kLibraryThreadStack = 256 * 1024;

// Starts `main(context)` on a new thread that holds a reference to this library and leaves
// through FreeLibraryAndExitThread. Null (and no thread) when the reference or the thread cannot
// be had. `flags` and `id` are CreateThread's (STACK_SIZE_PARAM_IS_A_RESERVATION is added).
HANDLE StartLibraryThread(LPTHREAD_START_ROUTINE main, void* context, SIZE_T stack, DWORD flags, DWORD* id);
