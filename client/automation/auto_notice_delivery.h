// The service window's side of the automation notices: it delivers what the automation
// threads posted (automation_notify.h), unless the source would no longer ask it.
#pragma once

#include <windows.h>

// The service window's handler of PNXM_AUTO_NOTIFY.
void DeliverAutoNotice(HWND service, LPARAM notice);
