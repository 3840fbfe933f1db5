// What the handlers of a server window's session (analysis, ticks, the server list) call back
// into: the storage list's hooks, a server status update and a new server's window. Kept apart
// from server_session.h, whose window procedure dispatches to those handlers, so that the
// handlers need nothing of the dispatch.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "server_entry.h"

// What a server's session hands on to its storage list, which registers these at library start
// (LibraryAttach); until then they do nothing.
struct ServerStorageHooks {
    void (*listReply)(HWND serverWindow, UINT message, const uint8_t* data, size_t length) = nullptr;
    void (*renew)(HWND serverWindow) = nullptr;                   // the storage list is due again
    void (*markError)(HWND serverWindow, int errorKind) = nullptr;  // a network error of the server
    void (*destroy)(HWND serverWindow) = nullptr;                 // the server window goes
    void (*reread)(ServerEntry* entry) = nullptr;                 // the storage flag changed
};
void SetServerStorageHooks(const ServerStorageHooks& hooks);
const ServerStorageHooks& TheServerStorageHooks();

// Creates the hidden window of a new server, owned by the service window, with the
// hardware-address text as its caption; the entry becomes its user data and the window is
// stored in the entry. Null when the window cannot be made.
HWND CreateServerWindow(HWND service, const char* hardwareText, ServerEntry* entry);

// Applies a server status update (0 network error, 1 no device, 2 clear, 3 get status).
void ApplyServerStatusUpdate(HWND serverWindow, int type, bool apply);
