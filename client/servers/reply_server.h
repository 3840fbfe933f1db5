// What a search reply makes of a server, before any list or window sees it: the information
// block and whether the address it names can be a server's. Pure, so it is fuzzed natively.
#pragma once

#include <cstdint>
#include <vector>

#include "local_address.h"
#include "search_reply.h"
#include "server_info_block.h"

// The information block, version and storage flag that a reply gives a server.
struct ReplyServer {
    ServerInfo info = {};
    ReplyVersion version;
    char rwpVersionText[16] = {};
    bool storage = false;
};
// Builds it from a parsed reply (the model table, reply flags and extra data). Status bit 2
// (No Device) of a new server is set by the caller.
void ServerFromParsedReply(const SearchReply& reply, ReplyServer* server);

// An address a server can have (network byte order): a host address outside the loopback
// network that is not a directed broadcast or the network address of one of the segments of
// `locals` (this PC's). 0 is "no address", taken only with `acceptNone`.
bool ServerAddressFits(uint32_t ipv4, bool acceptNone, const std::vector<LocalAddress>& locals);
