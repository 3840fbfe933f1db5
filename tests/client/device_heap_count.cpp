// The device heap of the programs that link the library's objects: the local heap, like the
// DLL's, with a count of the live blocks.
#include "device_heap_count.h"

#include <windows.h>

#include <atomic>

namespace {
std::atomic<long> g_blocks{0};  // atomic: records are copied on several threads
}  // namespace

void* DeviceHeapAlloc(size_t size) {
    void* block = LocalAlloc(LPTR, size ? size : 1);
    if (block) ++g_blocks;
    return block;
}

void DeviceHeapFree(void* block) {
    if (!block) return;
    LocalFree(block);
    --g_blocks;
}

long DeviceHeapBlocksInUse() { return g_blocks.load(); }
