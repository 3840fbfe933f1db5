// Feeds arbitrary sequences of datagrams from two peers, timer ticks and the holder's answers to
// both sides of a request-use exchange, as a LAN and the user may order them. Every datagram
// parsed keeps its texts terminated and builds again within the largest datagram. The holder
// answers a second requester only with BUSY and sends nothing else to anyone but its peer;
// the requester sends only to the holder it asked and nothing at all once its exchange ended,
// after which the owner is told once more at most; each side's timer runs exactly while its
// state says so, and every record the owner gets has its texts terminated.
//
// Input: steps, each an operation byte (low three bits: datagram from peer A or B to the
// holder, datagram from A or a stranger to the requester, holder tick, requester tick, holder
// answer, requester stops polling or this PC's own request comes or goes) followed, for a datagram, by a 2-byte big-endian length and
// the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "datagram_input.h"
#include "fuzz_check.h"
#include "use_request_codec.h"
#include "use_request_exchange.h"

namespace {

constexpr uint32_t kPeerA = 0x0A00010A;
constexpr uint32_t kPeerB = 0x0B00010A;
constexpr uint16_t kPeerPort = 50000;

void CheckCodec(const std::vector<uint8_t>& datagram) {
    RequestPacket packet{};
    if (!ParseRequestPacket(datagram.data(), datagram.size(), &packet)) return;
    Check(datagram.size() >= kRequestFixedBytes);
    CheckTerminated(packet.deviceName);
    CheckTerminated(packet.locations);
    CheckTerminated(packet.pcName);
    uint8_t out[kRequestDatagramMax];
    const size_t length = BuildRequestPacket(packet, out, sizeof out);
    Check(length >= kRequestFixedBytes && length <= kRequestDatagramMax);
}

class CheckingTransport : public RequestTransport {
public:
    explicit CheckingTransport(const RequestExchangeState& state) : state_(state) {}

    int Send(uint32_t address, uint16_t port, const uint8_t* data, size_t size) override {
        Check(!closed_ && size <= kRequestDatagramMax);
        RequestPacket sent{};
        Check(ParseRequestPacket(data, size, &sent));
        if (state_.holder) {
            // Only a second requester is answered besides the peer, and only with BUSY.
            Check(address == kPeerA || address == kPeerB);
            Check((address == state_.peerAddress && port == state_.peerPort) || sent.command == SRU_BUSY);
        } else {
            Check(address == kPeerA && port == kRequestUdpPort);
        }
        return static_cast<int>(size);
    }
    void Notify(const UseRequestRecord& record, uint32_t) override {
        CheckTerminated(record.otherPcName);
        CheckTerminated(record.deviceName);
        CheckTerminated(record.locations);
        if (closed_) Check(++notifiedAfterClose_ <= 1);
    }
    void StartTimer(int id, uint32_t) override {
        Check(!closed_);
        timers_.insert(id);
    }
    void StopTimer(int id) override { timers_.erase(id); }
    bool HasOutgoingRequest() override { return outgoing; }
    void Close() override { closed_ = true; }

    bool Running(int id) const { return timers_.count(id) != 0; }

    bool outgoing = false;  // this PC has a request of its own out

private:
    const RequestExchangeState& state_;
    std::set<int> timers_;
    bool closed_ = false;
    int notifiedAfterClose_ = 0;
};

void HolderAnswers(RequestExchangeState& holder, CheckingTransport& transport, uint8_t choice) {
    if (!holder.busy) return;  // the owner answers only a request it was shown
    switch (choice % 4) {
        case 0: HolderSendAccepted(holder, transport); break;
        case 1: HolderSendFinal(holder, transport, static_cast<uint16_t>(SRU_REFUSE + (choice >> 2) % 2)); break;
        case 2: HolderSendCountdown(holder, transport, true, choice); break;
        default: HolderSendCountdown(holder, transport, false, 0); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RequestExchangeState holder;
    holder.holder = true;
    RequestExchangeState requester;
    requester.peerAddress = kPeerA;
    requester.peerPort = kRequestUdpPort;
    requester.command = SRU_REQUEST;
    CheckingTransport holderSide(holder), requesterSide(requester);

    std::vector<uint8_t> datagram;
    for (size_t at = 0; at < size;) {
        const uint8_t op = data[at++];
        const bool wasBusy = holder.busy != 0;
        if (op % 8 < 4) {
            DatagramInput input{data + at, size - at};
            if (!input.Next(&datagram)) break;
            at = size - input.size;
            CheckCodec(datagram);
        }
        switch (op % 8) {
            case 0: OnExchangeDatagram(holder, holderSide, datagram.data(), datagram.size(), kPeerA, kPeerPort); break;
            case 1: OnExchangeDatagram(holder, holderSide, datagram.data(), datagram.size(), kPeerB, kPeerPort); break;
            case 2:
                OnExchangeDatagram(requester, requesterSide, datagram.data(), datagram.size(), kPeerA, kRequestUdpPort);
                break;
            case 3:
                OnExchangeDatagram(requester, requesterSide, datagram.data(), datagram.size(), kPeerB, kRequestUdpPort);
                break;
            case 4:
                if (holderSide.Running(kHolderCountdownTimer)) OnExchangeTimer(holder, holderSide, kHolderCountdownTimer);
                break;
            case 5:
                if (requesterSide.Running(kRequesterPollTimer)) OnExchangeTimer(requester, requesterSide, kRequesterPollTimer);
                break;
            case 6: HolderAnswers(holder, holderSide, op >> 3); break;
            default:
                if (op & 8) holderSide.outgoing = !holderSide.outgoing;
                else RequesterStopPolling(requester, requesterSide);
                break;
        }
        Check(!holder.busy == (holder.peerAddress == 0) && (!holder.busy || holder.peerAddress == kPeerA || holder.peerAddress == kPeerB));
        // While this PC asks for a device itself, it takes no request for one of its own.
        if (holderSide.outgoing && !wasBusy) Check(!holder.busy);
        Check(holderSide.Running(kHolderCountdownTimer) == holder.countdownTimer);
        Check(requesterSide.Running(kRequesterPollTimer) == requester.pollTimer);
        CheckTerminated(holder.peerPcName);
        CheckTerminated(holder.deviceName);
        CheckTerminated(holder.locations);
        CheckTerminated(requester.peerPcName);
        Check(requester.peerAddress == kPeerA);
    }
    return 0;
}
