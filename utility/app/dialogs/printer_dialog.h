// The printer selection dialog (1006) of a printer device, opened from its property page.
#pragma once

#include <windows.h>

#include "../../../client/pnxscapi.h"

// Modal for `device`: 1 OK, 2 Cancel (also at once while one is open).
INT_PTR ShowPrinterDialog(HWND owner, HPnxDv device);
