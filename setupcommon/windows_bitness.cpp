#include "windows_bitness.h"

#include "os_info.h"
#include "setup_log.h"

bool BuildFitsWindows(uint32_t osFlags) {
    if (sizeof(void*) == 8 || !(osFlags & kOsFlag64Bit)) return true;
    LogPrintf("  This 32-bit program cannot install drivers on 64-bit Windows: run %s.", kSetupFor64BitWindows);
    return false;
}
