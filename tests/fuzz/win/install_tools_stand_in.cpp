// The rest of the install tools and the utility that their command-line readers reach, for the
// natively built fuzz targets: the debug switches are taken as read, nothing is shown, the
// system's language is English (United States).
#include "windows.h"

#include "message_box.h"
#include "setup_log.h"
#include "utility_log.h"

#include <cstdint>

uint16_t LogFlags = 0;
int RtlLayout = 0;
char g_className[MAX_PATH] = "";

void ParseDebugOption(const char*) {}
BOOL ParseDebugSwitch(const char*, LogOptions*) { return TRUE; }
LANGID GetSystemDefaultLangID() { return 0x0409; }
BOOL SetProcessDefaultLayout(DWORD) { return TRUE; }
int ShowIniMessageBox(HWND, const char*, const char*, const char*, const char*, UINT, FormatArg, BOOL) { return 1; }
