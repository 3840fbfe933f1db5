#include "rwp_exchange.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "rwp_commands.h"
#include "rwp_packet.h"
#include "rwp_stream.h"
#include "udp_socket.h"

namespace {

constexpr int kBlockingAttempts = 5;  // sends of one fragment request before giving up

bool StartsWithNoCase(const uint8_t* text, size_t length, const char* prefix) {
    size_t prefixLength = std::strlen(prefix);
    if (length < prefixLength) return false;
    for (size_t i = 0; i < prefixLength; ++i) {
        uint8_t c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
        if (c != static_cast<uint8_t>(prefix[i])) return false;
    }
    return true;
}

// Waits for datagrams until `deadline` and feeds them to the stream. True when a fragment was
// taken (the stream then holds the next request), with *complete set when the end reply came.
bool AwaitProgress(UdpSocket& socket, CRwpStreamRecv& stream, ULONGLONG deadline,
                   bool* complete) {
    for (;;) {
        ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return false;
        int ready = socket.Wait(static_cast<uint32_t>(deadline - now));
        if (ready < 0) return false;
        if (ready == 0) continue;
        // Only the server's own address and port answer for it.
        int received = socket.ReceiveFromPeer(stream.ReceiveBuffer(), stream.ReceiveCapacity());
        if (received <= 0) continue;
        int result = stream.ParseReply(stream.ReceiveBuffer(), static_cast<size_t>(received));
        if (result == kRwpComplete) {
            *complete = true;
            return true;
        }
        // Duplicates, rejects and overflows leave the request as it is: keep waiting.
        if (result == kRwpParsed) return true;
    }
}

// Sends `request` and takes the reply into `reply` (rwp::TakeBlockingFragment). Skip after
// kBlockingAttempts sends without a fragment that makes progress, or when the exchange's
// `end` has come (a send made before it waits its one second).
rwp::FragmentStep FetchFragment(UdpSocket& socket, const AddressRecord& peer, const uint8_t* request,
                                uint8_t* reply, size_t capacity, size_t* total, ULONGLONG end) {
    uint8_t datagram[rwp::kReceiveBufferSize];
    for (int attempt = 0; attempt < kBlockingAttempts && ::GetTickCount64() < end; ++attempt) {
        int received = socket.SendAndWait(peer, request, rwp::kHeaderSize, datagram, sizeof(datagram));
        if (received < 0) continue;
        rwp::FragmentStep step =
            rwp::TakeBlockingFragment(datagram, static_cast<size_t>(received), reply, capacity, total);
        if (step != rwp::FragmentStep::Skip) return step;
    }
    return rwp::FragmentStep::Skip;
}

}  // namespace

int ClassifyRwpAnswer(const uint8_t* reply, size_t length) {
    if (!reply) return kRwpAnswerOk;
    if (StartsWithNoCase(reply, length, "er") || StartsWithNoCase(reply, length, "ng"))
        return kRwpAnswerNg;
    if (StartsWithNoCase(reply, length, "deny")) return kRwpAnswerDeny;
    return kRwpAnswerOk;
}

int RwpExchangeLoop(UdpSocket& socket, CRwpStreamRecv& stream, int /*commandIndex*/, uint32_t timeoutMs) {
    const uint32_t timeout = timeoutMs ? timeoutMs : kRwpDefaultTimeout;
    const ULONGLONG end = ::GetTickCount64() + RwpExchangeBound(timeout, kRwpTries);
    int tries = 0;
    while (tries < kRwpTries && ::GetTickCount64() < end) {
        ++tries;
        int sent = socket.Send(stream.SendData(), stream.SendLength());
        if (sent != static_cast<int>(stream.SendLength())) continue;  // this try is over
        bool complete = false;
        const ULONGLONG tryEnd = std::min(::GetTickCount64() + timeout, end);
        if (!AwaitProgress(socket, stream, tryEnd, &complete)) continue;
        if (complete) return static_cast<int>(stream.ReceivedLength());
        // A fragment was taken: the next or end request goes out at once, with fresh tries.
        tries = 0;
    }
    return -1;
}

int RwpCommandExchange(const AddressRecord& server, int commandIndex, const uint8_t* prefix,
                       const void* params, size_t paramLength, uint32_t timeoutMs) {
    const char* text = RwpCommandText(commandIndex);
    if (!text) return kRwpAnswerNone;
    uint8_t parameters[rwp::kCommandFieldSize];
    size_t parameterLength = 0;
    if (prefix) {
        std::memcpy(parameters, prefix, kRwpPrefixSize);
        parameterLength = kRwpPrefixSize;
    }
    if (params && paramLength) {
        if (paramLength > sizeof(parameters) - parameterLength) return kRwpAnswerNone;
        std::memcpy(parameters + parameterLength, params, paramLength);
        parameterLength += paramLength;
    }

    CRwpStreamRecv stream;
    uint8_t reply[kRwpCommandReplySize];
    stream.SetReplyBuffer(reply, sizeof(reply));
    if (!stream.BuildRequest(text, parameters, parameterLength)) return kRwpAnswerNone;

    // A command goes to one server, never to a group of hosts.
    if (!server.IsUnicastHost()) return kRwpAnswerNone;
    UdpSocket socket;
    AddressRecord local = AddressRecord::Any(server.kind);
    if (!socket.Create(server, &local)) return kRwpAnswerNone;
    int received = RwpExchangeLoop(socket, stream, commandIndex, timeoutMs);
    if (received < 0) return kRwpAnswerNone;
    return ClassifyRwpAnswer(reply, std::min(static_cast<size_t>(received), sizeof(reply)));
}

int RwpBlockingRequest(uint32_t serverAddressNet, const char* command, uint8_t* reply,
                       size_t capacity, uint16_t port) {
    if (!command || (!reply && capacity)) return -1;
    uint8_t request[rwp::kHeaderSize];
    if (!rwp::BuildShortRequest(request, rwp::kTypeRequest, command, 0)) return -1;

    const AddressRecord peer = AddressRecord::Ipv4Net(serverAddressNet, port);
    if (!peer.IsUnicastHost()) return -1;
    UdpSocket socket;  // closed on every way out
    if (!socket.CreateBound(0)) return -1;

    size_t total = 0;
    const ULONGLONG end =
        ::GetTickCount64() + RwpExchangeBound(UdpSocket::kSendAndWaitMs, kBlockingAttempts);
    for (;;) {
        switch (FetchFragment(socket, peer, request, reply, capacity, &total, end)) {
        case rwp::FragmentStep::Taken:
            rwp::BuildShortRequest(request, rwp::kTypeNext, command, static_cast<uint16_t>(total));
            break;
        case rwp::FragmentStep::Last: {
            // The end handshake only tells the server it may forget the reply; its answer
            // changes nothing here.
            uint8_t datagram[rwp::kReceiveBufferSize];
            rwp::BuildShortRequest(request, rwp::kTypeEnd, command, static_cast<uint16_t>(total));
            socket.SendAndWait(peer, request, rwp::kHeaderSize, datagram, sizeof(datagram));
            return static_cast<int>(total);
        }
        default:
            return -1;  // no fragment came, or the reply does not fit
        }
    }
}
