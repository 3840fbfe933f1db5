// The server windows: one hidden window of class "MARDANE_TECH_ZKUPTP" per server, which runs
// the server's session (analysis, timers, keep-alive) and owns its device and storage lists.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "server_analysis.h"
#include "server_entry.h"
#include "server_session_calls.h"

struct DeviceEntry;

bool RegisterServerWindowClass(HINSTANCE instance);
void UnregisterServerWindowClass(HINSTANCE instance);

// What a server window hands on to automation, which registers these at library start
// (LibraryAttach); until then the messages do nothing.
struct ServerAutomationHooks {
    void (*suspend)(HWND serverWindow, bool keepAutoPrinter) = nullptr;  // PNXM_AUTO_PRINTER 0
    void (*resume)(HWND serverWindow) = nullptr;                         // PNXM_AUTO_PRINTER 1
    void (*runApplications)(HWND serverWindow, WPARAM wParam, LPARAM lParam) = nullptr;  // PNXM_RUN_APPLICATION
    void (*deviceRowDeleted)(DeviceEntry* device) = nullptr;             // a device row's delete notice
};
void SetServerAutomationHooks(const ServerAutomationHooks& hooks);

// Handles a search reply waiting on the service window's search socket.
void HandleSearchReply(HWND service, WPARAM wParam, LPARAM lParam);
