// The heap that device records' strings and arrays come from. Callers release what the
// library copied to them only through the library, so every block is allocated and freed
// here. The definitions (device_heap.cpp: the local heap) are built into the DLL alone, beside
// its entry; a program linking the library's objects gives its own.
#pragma once

#include <cstddef>

// A zero-filled block of `size` bytes (at least 1), or null.
void* DeviceHeapAlloc(size_t size);

// Releases a block from DeviceHeapAlloc; null is ignored.
void DeviceHeapFree(void* block);
