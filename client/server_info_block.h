// The caller-visible information block of a server: what PnxGetServerInfo fills. No Windows
// types, so the code that makes it from a search reply also builds natively (fuzz target).
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Caller-owned record filled by PnxGetServerInfo; also the information block of a server record.
struct ServerInfo {
    uint32_t ipAddress;          // network byte order
    uint8_t hardwareAddress[6];
    char hostName[16];
    char modelName[33];
    uint16_t rwpLevel;           // 1..4
    char firmwareVersion[16];
    uint8_t extraData[64];
    uint32_t extraDataLength;
    uint16_t extraDataKind;      // 0 raw, 1 seven bytes, 2 sixty-four bytes
    uint16_t functionWordPrevious;
    uint16_t functionWord;       // 1 Encryption, 2 Wireless, 4 keep-alive, 8 Access Point, 0x10
    uint16_t statusWordPrevious;
    uint16_t statusWord;         // 1 Over current, 2 No Device, 4 Network Error, 8 Get Status
    uint16_t optionWordPrevious;
    uint16_t optionWord;
};
#pragma pack(pop)
static_assert(sizeof(ServerInfo) == 159);
static_assert(offsetof(ServerInfo, hardwareAddress) == 4);
static_assert(offsetof(ServerInfo, hostName) == 10);
static_assert(offsetof(ServerInfo, modelName) == 26);
static_assert(offsetof(ServerInfo, rwpLevel) == 59);
static_assert(offsetof(ServerInfo, firmwareVersion) == 61);
static_assert(offsetof(ServerInfo, extraData) == 77);
static_assert(offsetof(ServerInfo, extraDataLength) == 141);
static_assert(offsetof(ServerInfo, extraDataKind) == 145);
static_assert(offsetof(ServerInfo, functionWordPrevious) == 147);
static_assert(offsetof(ServerInfo, functionWord) == 149);
static_assert(offsetof(ServerInfo, statusWordPrevious) == 151);
static_assert(offsetof(ServerInfo, statusWord) == 153);
static_assert(offsetof(ServerInfo, optionWordPrevious) == 155);
static_assert(offsetof(ServerInfo, optionWord) == 157);
