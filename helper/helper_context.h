// What the hidden window shares with its pipe server and printer watcher threads.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "win_handles.h"

struct HelperContext {
    HWND window = nullptr;
    HWND list = nullptr;  // the pair table
    std::string pipeName;
    std::wstring iniPath;
    std::string markKey;       // the mark store under HKEY_LOCAL_MACHINE
    std::string olderMarkKey;  // where an older service kept it; taken over once at the start

    // Every instance of the pipe. Owned by the pipe server thread while it runs; it closes them
    // when it ends.
    std::vector<qz::FileHandle> pipes;
    // Pipe server thread only: the refusal of a record for a full pair table has been logged
    // (once until the table has room again).
    bool tableFullLogged = false;
    ULONGLONG tableFullLoggedAt = 0;  // when it was last logged; 0 never
    // Set by the window thread when the service stops: the pipe server ends (manual reset).
    qz::Handle stopEvent;
    // Wakes the watcher (auto reset).
    qz::Handle watchEvent;
    // Written by the window thread, read by the watcher.
    std::atomic<bool> watchRun{false};

    // Window thread only.
    qz::Handle pipeThread;
    qz::Handle watchThread;
    bool pipeServerRunning = false;
    bool watcherRunning = false;
};
