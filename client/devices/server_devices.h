// What the service window needs from a server's device list.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "pnxscapi.h"
#include "server_entry.h"

// Rows of the server's device list.
int DeviceCount(const ServerEntry* entry);

// Resets the status of the server's devices before a search.
void RefreshDeviceStatusForSearch(ServerEntry* entry);

// The devices of a lost server that are connected or have a connect action, as items of
// type kAutoDeviceServerLost.
void CollectLostServerDevices(ServerEntry* entry, std::vector<AutoDeviceItem>& items);

// The server window that a device belongs to, or null.
HWND DeviceServerWindow(HPnxDv device);
