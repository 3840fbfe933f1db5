// The input of the request/response fuzz targets after their set-up byte: datagrams, each a
// 2-byte big-endian length followed by that many bytes (the last one takes what is left). The
// length field's top bit is a mark the channel target gives a meaning; the others never set it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct DatagramInput {
    const uint8_t* data;
    size_t size;

    // The next datagram as a copy of exactly its bytes (so reads past it are caught), and the
    // mark of its length field; false at the end of the input.
    bool Next(std::vector<uint8_t>* datagram, bool* marked = nullptr, bool useMark = false) {
        if (size == 0) return false;
        size_t length = size;
        bool mark = false;
        if (size >= 2) {
            size_t field = (size_t(data[0]) << 8) | data[1];
            if (useMark) {
                mark = field & 0x8000;
                field &= 0x7FFF;
            }
            length = std::min(field, size - 2);
            data += 2;
            size -= 2;
        }
        datagram->assign(data, data + length);
        data += length;
        size -= length;
        if (marked) *marked = mark;
        return true;
    }
};
