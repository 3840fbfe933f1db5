// Feeds arbitrary search replies, and this PC's segments, to what makes a server of a reply:
// the address check and the information block. An accepted address names one host outside the
// loopback network and every segment's broadcast and network address; every text of the block
// is terminated in its field, the extra data inside theirs, and the words only hold the bits
// they can.
//
// Input: one byte of set-up (bit 0: replies without an address are taken; bits 1-2: the count
// of segments), 8 bytes per segment (address, mask, network byte order), then the reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "reply_server.h"

namespace {



uint32_t HostOrder(uint32_t net) {
    uint8_t b[4];
    std::memcpy(b, &net, sizeof b);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool acceptNone = data[0] & 1;
    const size_t segments = (data[0] >> 1) & 3;
    data++;
    size--;
    std::vector<LocalAddress> locals;
    for (size_t i = 0; i < segments && size >= 8; ++i, data += 8, size -= 8) {
        LocalAddress local;
        std::memcpy(&local.address, data, 4);
        std::memcpy(&local.mask, data + 4, 4);
        locals.push_back(local);
    }

    SearchReply parsed;
    if (!ParseSearchReply(data, size, &parsed)) return 0;
    uint32_t ipv4;
    std::memcpy(&ipv4, parsed.ipv4, sizeof ipv4);
    if (ServerAddressFits(ipv4, acceptNone, locals)) {
        const uint32_t host = HostOrder(ipv4);
        Check(ipv4 != 0 || acceptNone);
        if (ipv4 != 0) Check(host >> 24 != 0 && host >> 24 != 127 && host >> 24 < 224);
        for (const LocalAddress& local : locals) {
            const uint32_t mask = HostOrder(local.mask);
            if (ipv4 == 0 || mask == 0 || mask == 0xFFFFFFFFu) continue;
            if ((host & mask) != (HostOrder(local.address) & mask)) continue;
            Check((host & ~mask) != 0 && (host & ~mask) != ~mask);
        }
    }

    ReplyServer server;
    ServerFromParsedReply(parsed, &server);
    const ServerInfo& info = server.info;
    Check(info.ipAddress == ipv4);
    CheckTerminated(info.hostName);
    CheckTerminated(info.modelName);
    CheckTerminated(info.firmwareVersion);
    CheckTerminated(server.rwpVersionText);
    Check(info.extraDataLength <= sizeof info.extraData);
    Check(info.extraDataKind <= kExtraSixtyFour);
    Check((info.functionWord & ~0x1F) == 0 && (info.statusWord & ~0x1) == 0 && (info.optionWord & ~0x1) == 0);
    if (parsed.versionValid && ReplyVersionAccepted(parsed.version)) Check(info.rwpLevel >= 2 && info.rwpLevel <= 4);
    return 0;
}
