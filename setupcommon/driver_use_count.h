// How many applications of the maker use each shared driver, and the request that makes the
// bus driver drop every COM port before the COM port driver goes.
#pragma once

#include <windows.h>

// 1 at start; 0 once a removal run kept the bus driver for another application.
extern int BusDriverRemovable;

constexpr DWORD ZkuptpClearComPorts = 0x806021C4;

// Whether an application name can name its own sub-key of the use count, and a driver name its
// value: not empty, no blank at either end, no control character or backslash, and at most 255
// (application) or 63 (driver) characters, so that it never names the top key or another's key.
bool IsUseCountName(const char* name, bool application);
// Counts the application as a user of the driver once; 0 when a name is refused or not written.
int CountDriverUser(const char* application, const char* driver);
// Whether the driver may go; unless checkOnly, also lowers the count and forgets the application.
// A refused name keeps the driver (0) and changes nothing.
int ReleaseDriverUser(const char* application, const char* driver, BOOL checkOnly);
int Zkuptp_AllClearComInfo();
HANDLE OpenDriverDevice(const char* name);
int CloseDriverDevice(HANDLE device);
