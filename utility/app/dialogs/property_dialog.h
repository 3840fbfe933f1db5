// The device property dialog (a tab container with the device page and the options page) and
// the printer selection dialog of printer devices.
#pragma once

#include <windows.h>

#include "../../../client/pnxscapi.h"

// Modal; suspends the library while it is open. 1 when settings were applied.
int ShowPropertyDialog(HWND owner, HPnxDv device);
// The open dialog, or null; other commands refuse to run while one is open.
HWND GetPropertyDialogWindow();
