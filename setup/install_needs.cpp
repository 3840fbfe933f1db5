#include "install_needs.h"

#include "monitor_install.h"

void GetRebootConnectNeeds(const SetupContext* c, int* anyMonitor, int* anyComponents) {
    *anyMonitor = 0;
    *anyComponents = 0;
    for (uint32_t i = 0; c->applications && i < c->applicationCount; ++i) {
        const ApplicationRecord& r = c->applications[i];
        if (!r.checked || !r.name[0]) continue;
        if (HasPortMonitor(r)) *anyMonitor = 1;
        if (r.components) *anyComponents = 1;
    }
}
