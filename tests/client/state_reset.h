// Test programs only: the library's process-wide state back to its state after load.
#pragma once

#include <vector>

#include "automation_platform.h"

// Logging off, with no window and no folder.
void ResetLogForTests();
// The library state's fields that registration and the exports set.
void ResetLibStateForTests();
// No broadcast store, the default INI name and empty lists.
void ResetBroadcastListForTests();
// No service properties store, the default desktop port.
void ResetServicePropertiesStoreForTests();
// What the process watcher's last look found.
void SetProcessesForTests(std::vector<RunningProcess> processes);
