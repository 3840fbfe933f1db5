// The platforms of the support library in the setup program and the uninstaller: the system's
// own. Only the programs compile this file.
#include "driver_platform.h"
#include "local_users.h"
#include "os_info.h"
#include "spooler_platform.h"

#include <os_version_system.h>

namespace {

SystemDriverPlatform g_drivers;
SystemAccountPlatform g_accounts;
qz::SystemOsVersionQuery<char> g_osVersion;
SystemSpoolerPlatform g_spooler;

}  // namespace

DriverPlatform& Drivers() { return g_drivers; }
AccountPlatform& Accounts() { return g_accounts; }
qz::OsVersionQuery& OsVersionSource() { return g_osVersion; }
SpoolerPlatform& Spooler() { return g_spooler; }
