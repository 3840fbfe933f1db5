// The platform calls the library's objects make in a test program: Windows' own until a test
// replaces some of them (and puts the saved table back).
#pragma once

#include "automation_platform.h"
#include "net_drives.h"

AutomationPlatform& TestAutomation();
NetDriveApi& TestNetDrives();
