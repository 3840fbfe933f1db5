#include "device_heap.h"

#include <windows.h>

void* DeviceHeapAlloc(size_t size) { return LocalAlloc(LPTR, size ? size : 1); }

void DeviceHeapFree(void* block) {
    if (block) LocalFree(block);
}
