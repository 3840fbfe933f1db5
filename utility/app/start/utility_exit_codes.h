// Exit codes of the utility, for whoever starts it (the Startup shortcut, the setup, a script).
// 0: it ran and was ended, or it handed over to the instance already running. The numbers
// mean what the setup program's codes of the same value mean.
#pragma once

enum UtilityExit : int {
    kUtilityExitMissingFile = 10,  // message file (or its title), client library or theme missing or unusable
    kUtilityExitNoWindow = 11,     // the hidden main window or its class could not be made
    kUtilityExitNoInstance = 12,   // another instance holds the mutex but its window was not found
    kUtilityExitDriver = 13,       // the bus driver did not answer or is too old
};
