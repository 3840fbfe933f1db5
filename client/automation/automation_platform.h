// What automation asks of Windows: the running processes, the program associated with a
// document, starting a program, and the spooler's printers, jobs and change notifications.
// Each of Windows' own calls passes straight through. Automation() is defined beside the DLL's
// entry (dll_platforms.cpp), not in the object library: the DLL gives Windows' calls, and a
// program linking the objects gives a table of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct RunningProcess {
    DWORD id;
    std::string path;  // full path of its program file
};

struct LocalPrinter {
    std::string name;
    std::string driver;
    std::string port;
};

// What one printer change notification reported.
struct PrinterChange {
    bool jobsChanged = false;   // a job was added or deleted
    bool portChanged = false;
    bool deleted = false;       // the printer was deleted
    bool hasJobCount = false;
    uint32_t jobCount = 0;
};

struct AutomationPlatform {
    std::vector<RunningProcess> (*processes)();
    std::string (*associatedProgram)(const std::string& document);  // empty: none
    // Opens the file with the verb "open", shown normally; false with the start error (an
    // instance value below 33). The started process's handle, when the shell gives one, is the
    // caller's to close.
    bool (*launch)(const std::string& path, HANDLE* process, DWORD* error);
    // WaitForInputIdle: 0 once the process is idle for input, WAIT_TIMEOUT or WAIT_FAILED.
    DWORD (*waitIdle)(HANDLE process, DWORD ms);
    std::vector<LocalPrinter> (*localPrinters)();
    HANDLE (*openPrinter)(const std::string& name);
    void (*closePrinter)(HANDLE printer);
    // A waitable change notification for job add/set/delete and printer set/delete with the
    // job-count and port-name fields; INVALID_HANDLE_VALUE when it cannot be set up.
    HANDLE (*watchPrinter)(HANDLE printer);
    void (*unwatchPrinter)(HANDLE notification);
    bool (*readChange)(HANDLE notification, PrinterChange* change);
    uint32_t (*firstJobBytes)(HANDLE printer);  // the size of the printer's first job, 0 none
};

// The calls the automations make.
const AutomationPlatform& Automation();
// Windows' own calls.
const AutomationPlatform& WindowsAutomation();
