// What a reassembling stream may do with a reply datagram it takes: the fragment starts where
// the reply received so far ends, the reply grows by exactly its length, and its bytes land in
// the reply buffer unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "rwp_packet.h"

inline void CheckTakenFragment(const std::vector<uint8_t>& datagram, size_t receivedBefore, size_t receivedAfter,
                               const uint8_t* reply) {
    Check(datagram.size() >= rwp::kReplyHeaderSize);
    const size_t offset = size_t(datagram[4]) << 8 | datagram[5];
    const size_t length = size_t(datagram[6]) << 8 | datagram[7];
    Check(offset == receivedBefore && receivedAfter == offset + length);
    Check(datagram.size() >= rwp::kReplyHeaderSize + length);
    if (reply && length) Check(std::memcmp(reply + offset, datagram.data() + rwp::kReplyHeaderSize, length) == 0);
}
