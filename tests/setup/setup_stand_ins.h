// The version service the setup's file copy works with in the tests: the system's, or the
// stand-in that a test puts in place for as long as it lives (null: the system's again).
#pragma once

#include "version_install.h"

void UseVersionInstaller(VersionInstallService* service);
