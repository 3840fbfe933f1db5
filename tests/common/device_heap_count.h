// The device heap of the test programs counts its blocks, so that a test sees that nothing
// leaks.
#pragma once

#include "device_heap.h"

// Blocks allocated and not yet released, process-wide.
long DeviceHeapBlocksInUse();
