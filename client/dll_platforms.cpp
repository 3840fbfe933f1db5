// The platform calls of the DLL: Windows' own. Like the entry, this file is the DLL's alone;
// the object library leaves these accessors to the program that links it.
#include "automation_platform.h"
#include "net_drives.h"

const AutomationPlatform& Automation() { return WindowsAutomation(); }
const NetDriveApi& NetDrives() { return WindowsNetDrives(); }
