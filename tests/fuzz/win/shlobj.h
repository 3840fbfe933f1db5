// The shell's folder look-ups the path macros make: the stand-ins give fixed folders.
#pragma once
#include "windows.h"
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
#define FAILED(hr) ((hr) < 0)
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_PROGRAM_FILES_COMMON 0x002b
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* list);
BOOL SHGetPathFromIDListA(LPITEMIDLIST list, LPSTR path);
void CoTaskMemFree(void* memory);
