// Feeds arbitrary datagram sequences to the blocking request's reassembly step.
//
// Input: one byte of set-up (its low three bits pick the reply buffer's size), then datagrams
// (datagram_input.h). A last fragment or an overflow ends the request; the datagrams after it start the
// next one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_check.h"
#include "datagram_input.h"
#include "rwp_packet.h"

namespace {

constexpr size_t kCapacities[8] = {65536, 1280, 600, 8, 0, 512, 513, 1};


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t capacity = kCapacities[data[0] & 7];
    data++;
    size--;

    // Exactly the capacity, so that ASan sees any write past the end.
    std::vector<uint8_t> reply(capacity);
    uint8_t* buffer = capacity ? reply.data() : nullptr;
    size_t total = 0;
    DatagramInput input{data, size};
    std::vector<uint8_t> datagram;
    while (input.Next(&datagram)) {
        const size_t before = total;
        rwp::FragmentStep step =
            rwp::TakeBlockingFragment(datagram.data(), datagram.size(), buffer, capacity, &total);
        Check(total <= capacity);
        switch (step) {
        case rwp::FragmentStep::Skip:
        case rwp::FragmentStep::Overflow:
            Check(total == before);
            break;
        case rwp::FragmentStep::Taken:
            Check(total > before);  // every fragment that asks for more brings something
            break;
        case rwp::FragmentStep::Last:
            Check(total >= before);
            break;
        }
        if (step == rwp::FragmentStep::Last || step == rwp::FragmentStep::Overflow) total = 0;
    }
    return 0;
}
