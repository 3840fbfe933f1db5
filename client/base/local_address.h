// One address of this PC's adapters, as the library keeps them.
#pragma once

#include <cstdint>

// Both in network byte order.
struct LocalAddress {
    uint32_t address;
    uint32_t mask;
};
