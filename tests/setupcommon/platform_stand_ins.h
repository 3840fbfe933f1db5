// The platforms the support library works on in the tests: the system's, or the stand-in that
// a test puts in place for as long as it lives (null: the system's again).
#pragma once

#include "driver_platform.h"
#include "local_users.h"
#include "os_info.h"
#include "spooler_platform.h"

void UseDrivers(DriverPlatform* platform);
void UseAccounts(AccountPlatform* platform);
void UseOsVersionSource(qz::OsVersionQuery* source);
void UseSpooler(SpoolerPlatform* platform);
