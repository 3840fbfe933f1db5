// Brings the library's process-wide state back to what it is right after load, between tests
// that share one test process. Compiled into the test programs only.
#include "state_reset.h"

#include <cstring>
#include <utility>

#include "broadcast_state.h"
#include "lib_lock.h"
#include "lib_state.h"
#include "log.h"
#include "service_properties.h"
#include "watch_state.h"

void ResetLogForTests() {
    const LogSettings off{};
    LogSetup(nullptr, &off);
}

void ResetLibStateForTests() {
    g_lib.clientWindow = nullptr;
    g_lib.serviceWindow = nullptr;
    std::memset(g_lib.driverName, 0, sizeof g_lib.driverName);  // none stored until registration
    std::memset(g_lib.location, 0, sizeof g_lib.location);
    g_lib.options = 0;
    ResetServiceProperties();
    g_lib.autoSearchTimerRunning = false;
    g_lib.autoSearchOn = false;
    g_lib.searchRunning = false;
    g_lib.renewAllRunning = false;
    g_lib.serviceStarted = false;
    g_lib.requesterWindow = nullptr;
    g_lib.specialNotification = 0;
}

void ResetBroadcastListForTests() {
    LibraryLock lock;
    g_broadcast = BroadcastState{};
}

void ResetServicePropertiesStoreForTests() {
    // An empty location chooses no store; with none the port is only kept in memory.
    LoadServiceProperties("");
    StoreRdpPort(kDefaultRdpPort);
}

void SetProcessesForTests(std::vector<RunningProcess> processes) {
    LibraryLock lock;
    g_processes = std::move(processes);
}
