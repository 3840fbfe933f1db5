// Feeds arbitrary datagram sequences to the reply parser of a reassembling stream.
//
// Input: one byte of set-up (bit 0: no reply buffer; bits 1-2: reply buffer size), then
// datagrams, each a 2-byte big-endian length followed by that many bytes (the last one takes
// what is left). Each datagram goes to ParseReply after a type-1 request was built; a
// complete reply starts a new request, as a monitor channel does. A fragment taken starts where
// the reply so far ends and lands unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "datagram_input.h"
#include "rwp_stream.h"
#include "taken_fragment.h"

namespace {

constexpr size_t kCapacities[4] = {1280, 65536, 600, 8};


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool noBuffer = data[0] & 1;
    const size_t capacity = kCapacities[(data[0] >> 1) & 3];
    data++;
    size--;

    // Exactly the capacity, so that ASan sees any write past the end.
    std::vector<uint8_t> reply(noBuffer ? 0 : capacity);
    CRwpStreamRecv stream;
    stream.SetReplyBuffer(noBuffer ? nullptr : reply.data(), reply.size());
    Check(stream.BuildRequest("GET USB_DEVICE_LIST", nullptr, 0));

    DatagramInput input{data, size};
    std::vector<uint8_t> datagram;
    while (input.Next(&datagram)) {
        const size_t receivedBefore = stream.ReceivedLength();
        int result = stream.ParseReply(datagram.data(), datagram.size());
        Check(result >= -3 && result <= 1);
        if (!noBuffer) Check(stream.ReceivedLength() <= capacity);
        if (result != kRwpParsed && result != kRwpComplete)
            Check(stream.ReceivedLength() == receivedBefore);
        if (result == kRwpParsed) {
            Check(stream.SendLength() == rwp::kHeaderSize);
            CheckTakenFragment(datagram, receivedBefore, stream.ReceivedLength(), noBuffer ? nullptr : reply.data());
        }
        if (result == kRwpComplete) Check(stream.BuildRequest("GET STORAGE_LIST", nullptr, 0));
    }
    return 0;
}
