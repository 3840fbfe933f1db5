// What the checked applications of a run bring along, which the closing pages decide by.
#pragma once

#include "setup_context.h"

// Both outputs 1 when some checked application holds a port-monitor record, respectively a
// component set.
void GetRebootConnectNeeds(const SetupContext* context, int* anyMonitor, int* anyComponents);
