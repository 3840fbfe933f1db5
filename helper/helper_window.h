// The service's hidden window and the thread that owns it. The window holds the pair table,
// starts the pipe server and the printer watcher, and runs the stop sequence: close, stop event,
// pipe server ends, watcher ends, every mark is taken back, quit.
#pragma once

#include <windows.h>

#include <string>

struct HelperWindowConfig {
    std::string pipeName;  // the helper pipe
    std::wstring iniPath;  // the message INI with [PRINTER] COMMENT
    std::wstring logPath;  // the service's log file
    std::string markKey;   // the comments its marks replaced, under HKEY_LOCAL_MACHINE
    std::string olderMarkKey;  // where an older service kept them (empty: none)
};

// The service's own: the helper pipe, the Pnxmsg.ini and log file beside the program, and the
// mark store in the suite's key, which outlives the service's own key (an older service kept
// it there).
HelperWindowConfig DefaultHelperConfig();

// Starts the window thread and waits until its window exists and serves the pipe. False when
// the thread could not start or is running already, or when the pipe cannot be served (the
// thread has ended then, and the last error says why).
bool StartWindowThread(const HelperWindowConfig& config);

// Closes the window and waits up to boundMs for its thread to end. True when it ended (or
// none ran); false when the bound ran out, the thread is then left to the end of the process.
bool StopWindowThread(DWORD boundMs);

// The hidden window while its thread runs, else null.
HWND HelperWindow();
