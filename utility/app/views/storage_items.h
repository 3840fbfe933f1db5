// Storage entries of the servers as the commands act on them: opening their share, and mount
// and remove for one entry, the list's selection or every entry of the tree's selected server.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "../../../client/pnxscapi.h"
#include "device_operations.h"
#include "storage_state.h"
#include "view_rules.h"

BOOL ExploreStorageShare(HWND window, HPnxDv handle);
BOOL ExploreSelectedStorage(HWND window, HWND list);
BOOL ExploreAllStorage(HWND window, HWND tree);
BOOL MountStorage(HWND window, HPnxDv handle);
BOOL MountSelectedStorage(HWND window, HWND list);
BOOL MountAllStorage(HWND window, HWND tree);
BOOL RemoveStorage(HWND window, HPnxDv handle);
BOOL RemoveSelectedStorage(HWND window, HWND list);
BOOL RemoveAllStorage(HWND window, HWND tree);

