// Feeds arbitrary datagram sequences to a reassembling stream with a growing reply buffer, as a
// monitor channel runs it: the buffer grows with the reply up to the reassembly size, a
// complete reply is read and the next request built, and a request may be asked again while
// its reply is under way (the time-out's retry). A fragment taken starts where the reply so far
// ends and lands unchanged.
//
// Input: one byte of set-up (its low two bits pick the growth limit), then datagrams
// (datagram_input.h). A length with its top bit set asks the request again before the
// datagram is fed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_check.h"
#include "datagram_input.h"
#include "rwp_stream.h"
#include "taken_fragment.h"

namespace {

constexpr size_t kLimits[4] = {65536, 8192, 1280, 8};


// Reads every byte a channel hands on as its reply, as the owner does.
void ReadReply(const CRwpStreamRecv& stream, const std::vector<uint8_t>& store) {
    const size_t length = std::min(stream.ReceivedLength(), store.size());
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + store[i]);
    (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t limit = kLimits[data[0] & 3];
    data++;
    size--;

    std::vector<uint8_t> store;
    CRwpStreamRecv stream;
    stream.SetGrowingReplyBuffer(&store, limit);
    Check(stream.BuildRequest("GET USB_DEVICE_LIST_EX_II", nullptr, 0));

    DatagramInput input{data, size};
    std::vector<uint8_t> datagram;
    bool askAgain = false;
    while (input.Next(&datagram, &askAgain, true)) {
        if (askAgain) Check(stream.BuildRequest("GET STORAGE_LIST", nullptr, 0));

        const size_t grownBefore = store.size();
        const size_t receivedBefore = stream.ReceivedLength();
        int result = stream.ParseReply(datagram.data(), datagram.size());
        Check(result >= -3 && result <= 1);
        Check(store.size() >= grownBefore && store.size() <= limit);
        Check(stream.ReceivedLength() <= store.size());
        Check(store.empty() ? stream.ReplyBuffer() == nullptr : stream.ReplyBuffer() == store.data());
        if (result != kRwpParsed && result != kRwpComplete) Check(stream.ReceivedLength() == receivedBefore);
        if (result == kRwpParsed) CheckTakenFragment(datagram, receivedBefore, stream.ReceivedLength(), store.data());
        if (result == kRwpComplete) {
            ReadReply(stream, store);
            Check(stream.BuildRequest("GET USB_DEVICE_LIST_EX_II", nullptr, 0));
        }
    }
    return 0;
}
