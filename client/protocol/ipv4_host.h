// Which IPv4 addresses name one host. No socket headers, so pure code can ask.
#pragma once

#include <cstdint>
#include <cstring>

// True for an IPv4 address in network byte order (as ServerInfo keeps it) that can name one
// host: not 0.0.0.0/8 "this network", 224.0.0.0/4 multicast, nor 240.0.0.0/4 reserved, which
// holds the limited broadcast.
inline bool Ipv4UnicastHost(uint32_t netOrderAddress) {
    uint8_t bytes[4];
    std::memcpy(bytes, &netOrderAddress, sizeof bytes);
    return bytes[0] != 0 && bytes[0] < 224;
}
