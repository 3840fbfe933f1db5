// The Add/Remove Programs entry of an installed application of the script.
#pragma once

#include "setup_context.h"

#include <string>

// The Uninstall key of an application (by its whole APP_nn value) below HKEY_LOCAL_MACHINE, or
// its UNINSTALLPATH with -p; empty when it has none.
std::string ProductUninstallKey(const SetupContext* context, const std::string& app);
// "DisplayVersion" of the key, or "a.b.c" of its packed "Version" when that exists too.
std::string InstalledProductVersion(const std::string& key);
