// Bringing a window to the front from a program that is not the foreground one (a second start
// that hands over to the running copy, a setup stage started by another): the window's thread
// joins the input of the foreground window's thread for the call, which the system's
// foreground lock asks for. No narrow or wide calls.
#pragma once

#include <windows.h>

namespace qz {

inline bool ForceForeground(HWND window) {
    DWORD own = GetWindowThreadProcessId(window, nullptr);
    DWORD front = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    bool attached = front && own && front != own && AttachThreadInput(own, front, TRUE);
    BOOL result = SetForegroundWindow(window);
    if (attached) AttachThreadInput(own, front, FALSE);
    return result != FALSE;
}

}  // namespace qz
