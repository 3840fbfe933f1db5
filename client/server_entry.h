// The server list's records: the entry behind an HPnxSv, the library's own server record and
// the caller-visible ServerInfo block it owns (server_info_block.h).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "server_info_block.h"

// What the storage code keeps of the last storage-list reply it took whole, so that the same
// reply again is not matched against the entries again.
struct StorageReplyMemo {
    std::vector<uint8_t> bytes;  // the reply, while the entries are as it left them; empty: none
    uint32_t nameEpoch = 0;      // the default storage name it was taken with
    bool anyUp = false;          // a share of it was mounted
    uint32_t changes = 0;        // counts the other changes to the entries (each empties bytes)
};

// One per server, owned by its ServerEntry. The server session adds its channel state.
struct ServerRecord {
    ServerInfo* info = nullptr;  // heap block; null until the first accepted search reply
    uintptr_t callerValue = 0;   // PnxGetServerParam / PnxSetServerParam
    uint16_t callerOption = 0;   // PnxSetServerOption
    uint16_t analysisState = 0;  // the server session's analysis state
    uint16_t timerKind = 0;      // active session timer: 0 none, 1 TimeOut, 2 Status
    uint16_t timerCount = 0;     // retries of the active timer
    uint32_t versionMajor = 0;   // the version of the last accepted reply
    uint32_t versionMinor = 0;
    uint32_t versionBuild = 0;
    char rwpVersionText[16] = {};  // the reply's version text, always terminated
    uint16_t rwpPort = 0;        // source port of the last search reply (the server's RWP port)
    bool searched = false;       // asked again by the running search cycle
    bool notSeen = false;        // not heard since the renew-all or subnet check began
    uint32_t heardSearch = 0;    // the search (SearchGeneration) in which a reply last named it
    uint32_t claimedSearch = 0;  // the last search in which another address claimed it (0 none)
    bool reexamine = false;      // another server showed the same IPv4 text: look again
    bool storage = false;        // the server has network storage
    uint32_t localAddress = 0;   // this PC's address toward the server, network byte order
    uint32_t localMask = 0;      // its mask, network byte order

    // The server session (server window).
    uint32_t localSegment = 0;   // localAddress AND localMask
    HWND channel1 = nullptr;     // monitor channel to the RWP port: device lists
    HWND channel2 = nullptr;     // monitor channel to port 19541: storage lists
    ULONGLONG lastNetworkNotice = 0;  // tick of the last network-error notice
    bool networkNoticeSent = false;   // lastNetworkNotice holds a tick
    bool keepAliveTimer = false;      // timer 5 runs
    bool blackoutWatch = false;       // the blackout check is on for this server
    bool blackoutTimer = false;       // timer 7 runs
    bool closing = false;        // its window is being destroyed: nothing may start on it

    // What the device-list update does with devices that vanish from a reply.
    bool removeMissing = false;      // delete them rather than keep them with status 4
    bool keepRemoveMissing = false;  // removeMissing survives a reply without devices
    bool deviceDeleteMark = false;   // a device was marked for deletion by the last reply

    StorageReplyMemo storageMemo;    // library lock
};

// The item data of a server list row; HPnxSv is a pointer to it. The server window keeps a
// pointer to it in its window user data.
struct ServerEntry {
    HWND owner = nullptr;         // the service window
    HWND serverWindow = nullptr;
    ServerRecord* record = nullptr;
};

// The server entry that a server window belongs to, or null.
inline ServerEntry* ServerEntryOfWindow(HWND serverWindow) {
    if (!serverWindow || !IsWindow(serverWindow)) return nullptr;
    return reinterpret_cast<ServerEntry*>(GetWindowLongPtrA(serverWindow, GWLP_USERDATA));
}
