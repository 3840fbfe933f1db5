// The accessors the library's objects call, defined for the programs that link those objects
// without the DLL (the DLL's own are in client/dll_platforms.cpp).
#include "platform_tables.h"

AutomationPlatform& TestAutomation() {
    static AutomationPlatform table = WindowsAutomation();
    return table;
}

NetDriveApi& TestNetDrives() {
    static NetDriveApi table = WindowsNetDrives();
    return table;
}

const AutomationPlatform& Automation() { return TestAutomation(); }
const NetDriveApi& NetDrives() { return TestNetDrives(); }
