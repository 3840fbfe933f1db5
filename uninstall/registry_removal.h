// Removal of the registry entries the setup recorded ([APPLICATION] REG_nnn "root;subkey"),
// in every user's hive too, and of control-panel items.
#pragma once

#include "uninstall_context.h"

#include <recorded_registry.h>

// Always 1 once the section entry exists.
int DeleteRegistryEntries(HWND page, UninstallContext* context);
