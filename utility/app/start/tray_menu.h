// The tray callback's mouse part, the owner-drawn tray menu and its commands (which open the
// property, request and about dialogs), and disconnecting all of this PC's devices around a
// system suspend.
#pragma once

#include <windows.h>

// 0x81F6: the mouse and balloon part of the tray callback.
void OnTrayCallback(HWND window, LPARAM event);
void ShowTrayMenu(HWND window);
// FALSE when `id` is none of the tray menu's device ids.
BOOL OnTrayMenuCommand(HWND window, UINT id);

// Disconnects this PC's devices; with `remember` they are listed for ReconnectDevices.
void DisconnectAllDevices(bool remember);
void ReconnectDevices();
// A device of the list is connected here (or its state is not yet known) by this PC.
bool AnyDeviceInUse();
