// What the ticks of a server window's session timer do to its analysis: a TimeOut tick repeats
// the overdue request, reports the server's network error after the third, then starts the
// analysis again; a Status tick asks for the next device list.
#pragma once

#include <windows.h>

// WM_TIMER kTimerTimeOut of a server window: a TimeOut or Status tick by the record's timer
// kind; a tick of a stopped session timer only kills it.
void OnSessionTimerTick(HWND serverWindow);

// The TimeOut and Status ticks themselves (kTimerStatus goes to OnStatusTick directly).
void OnTimeOutTick(HWND serverWindow);
void OnStatusTick(HWND serverWindow);
