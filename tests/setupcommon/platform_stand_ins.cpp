#include "platform_stand_ins.h"

#include <os_version_system.h>

namespace {

SystemDriverPlatform g_systemDrivers;
SystemAccountPlatform g_systemAccounts;
qz::SystemOsVersionQuery<char> g_systemOsVersion;
SystemSpoolerPlatform g_systemSpooler;

DriverPlatform* g_drivers = nullptr;
AccountPlatform* g_accounts = nullptr;
qz::OsVersionQuery* g_osVersion = nullptr;
SpoolerPlatform* g_spooler = nullptr;

}  // namespace

DriverPlatform& Drivers() { return g_drivers ? *g_drivers : g_systemDrivers; }
AccountPlatform& Accounts() { return g_accounts ? *g_accounts : g_systemAccounts; }
qz::OsVersionQuery& OsVersionSource() { return g_osVersion ? *g_osVersion : g_systemOsVersion; }
SpoolerPlatform& Spooler() { return g_spooler ? *g_spooler : g_systemSpooler; }

void UseDrivers(DriverPlatform* platform) { g_drivers = platform; }
void UseAccounts(AccountPlatform* platform) { g_accounts = platform; }
void UseOsVersionSource(qz::OsVersionQuery* source) { g_osVersion = source; }
void UseSpooler(SpoolerPlatform* platform) { g_spooler = platform; }
