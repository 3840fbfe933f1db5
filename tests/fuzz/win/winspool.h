// The spooler's folder look-ups the path macros make: the stand-ins give fixed folders.
#pragma once
#include "windows.h"
BOOL GetPrinterDriverDirectoryA(LPSTR server, LPSTR environment, DWORD level, BYTE* out, DWORD size, LPDWORD needed);
BOOL GetPrintProcessorDirectoryA(LPSTR server, LPSTR environment, DWORD level, BYTE* out, DWORD size, LPDWORD needed);
