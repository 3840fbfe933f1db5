// The one entry through which the utility runs every connect, disconnect, storage mount and
// storage removal: a batch of device operations handed to RunDeviceOperations.
#pragma once

#include <windows.h>

#include "operation_list.h"

// Runs the batch with `caller` as the calling window and `owner` (or 0) as the owner of the
// progress dialog. Takes ownership of the list's array in every case.
void RunDeviceOperations(HWND caller, HWND owner, DeviceOperationList& list);
