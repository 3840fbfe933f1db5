// Restarting Windows at the end of the setup, through one small interface; the program's
// version (system_platforms.cpp) asks Windows.
#pragma once

#include <windows.h>

class RestartPlatform {
public:
    virtual ~RestartPlatform() = default;
    // Enables the named privilege in the process token; true when done.
    virtual bool EnablePrivilege(const char* name) = 0;
    // Restarts Windows (no forcing); true when the request was accepted.
    virtual bool Restart() = 0;
};
RestartPlatform& Restarter();

// `EnableShutdownPrivilege`: the named privilege of the process token.
int EnableShutdownPrivilege(const char* name);
// Enables "SeShutdownPrivilege" and asks for the restart; 1 when asked.
int RestartWindows();
