#include "reply_server.h"

#include <cstring>

#include "ipv4_host.h"
#include "text_util.h"

void ServerFromParsedReply(const SearchReply& reply, ReplyServer* server) {
    *server = ReplyServer{};
    ServerInfo& info = server->info;
    std::memcpy(&info.ipAddress, reply.ipv4, sizeof info.ipAddress);
    std::memcpy(info.hardwareAddress, reply.hardwareAddress, sizeof info.hardwareAddress);
    CopyCut(FieldText(reply.hostName), info.hostName);
    CopyCut(FieldText(reply.model), info.modelName);
    CopyCut(FieldText(reply.firmware), info.firmwareVersion);
    info.rwpLevel = RwpLevel(reply.version);
    // The block is packed: its words are written from aligned ones, never through pointers.
    uint16_t function = 0;
    uint16_t status = 0;
    ModelTableWords(reply.model, reply.functionFlags, &function, &status);
    info.functionWord = function;
    info.statusWord = status;
    if (reply.flags & kReplyFlagFunction10) info.functionWord |= kServerFunctionFlag10;
    if (reply.flags & kReplyFlagOption) info.optionWord |= kServerOptionFlag100;
    uint32_t extraLength = reply.extraLength < sizeof info.extraData ? reply.extraLength : sizeof info.extraData;
    std::memcpy(info.extraData, reply.extra, extraLength);
    info.extraDataLength = extraLength;
    info.extraDataKind = reply.extraKind;
    server->version = reply.version;
    CopyCut(FieldText(reply.versionText), server->rwpVersionText);
    server->storage = reply.storage;
}

bool ServerAddressFits(uint32_t ipv4, bool acceptNone, const std::vector<LocalAddress>& locals) {
    if (ipv4 == 0) return acceptNone;
    if (!Ipv4UnicastHost(ipv4)) return false;
    // 127.0.0.0/8 is this PC's own loopback: never a server on the LAN.
    uint8_t first;
    std::memcpy(&first, &ipv4, sizeof first);
    if (first == 127) return false;
    for (const LocalAddress& local : locals) {
        if (local.mask == 0 || local.mask == 0xFFFFFFFFu) continue;
        if ((ipv4 & local.mask) != (local.address & local.mask)) continue;
        uint32_t host = ipv4 & ~local.mask;
        if (host == 0 || host == ~local.mask) return false;
    }
    return true;
}
