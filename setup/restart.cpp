#include "restart.h"

int EnableShutdownPrivilege(const char* name) { return Restarter().EnablePrivilege(name) ? 1 : 0; }

int RestartWindows() {
    EnableShutdownPrivilege("SeShutdownPrivilege");
    return Restarter().Restart() ? 1 : 0;
}
