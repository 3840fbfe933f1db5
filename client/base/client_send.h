// Every message the library sends to a client window goes through SendToClient. A client may
// unregister and unload the library inside its handler (the natural place to tear down after
// PNXN_COMPLETE), and the library's code that made the send still has to return through its
// own frames. So each send holds a reference to the library, and a thread of the library lets
// go of it once the sending thread is out of the library's code: when that thread next serves
// a message outside the library's own waits.
#pragma once

#include <windows.h>

// SendMessageA to a client window, with the library held across it (on a thread that does not
// hold the library for its whole life already).
LRESULT SendToClient(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// At unload: the marker window class goes.
void CloseClientSend(HINSTANCE instance);
