// What a storage entry of a server reports, read through the library: the test that tells it
// from a USB device, its facts, and the state text the views show for it. Below the list, the
// tree and the storage commands, which all read it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "../../../client/pnxscapi.h"
#include "view_rules.h"

constexpr uint16_t kStorageStateMounted = 7;

bool IsStorageDevice(HPnxDv handle);
bool ReadStorageFacts(HPnxDv handle, StorageFacts* facts);
// The state text of a view's row or item for `handle`: `stateText` for a USB device; for a
// mounted storage entry (state 7) its free space and capacity, or nothing when its share is
// not mounted.
std::wstring StorageStateText(HPnxDv handle, const std::wstring& stateText);
