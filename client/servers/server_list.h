// The server list (service window list 1001): its rows hold the server entries (HPnxSv).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "address_record.h"
#include "reply_server.h"
#include "search_reply.h"
#include "server_entry.h"

// The server list control of a service window, or null.
HWND ServerListControl(HWND service);

// A new entry with its record and a zeroed information block; null when memory fails.
ServerEntry* NewServerEntry(HWND service);
// Frees an entry with its record and information block (row deletion of the server list).
void FreeServerEntry(ServerEntry* entry);

// The entries of the list in row order, taken under the library lock. Walk this snapshot
// rather than the rows when anything in the loop can destroy a server window: destroying one
// deletes its row and shifts the rows behind it.
std::vector<ServerEntry*> ServerEntries(HWND service);

// True while the entry is still a row of the list.
bool ServerEntryListed(HWND service, const ServerEntry* entry);

// Sends a message to every server window (none of them under the library lock).
void SendToServerWindows(HWND service, UINT message, WPARAM wParam, LPARAM lParam);

// Deletes the entry's row (which frees the entry); nothing when it is no row.
void RemoveServerRow(HWND service, ServerEntry* entry);

// Destroys the server's window, which reports the server deleted and deletes its row. An
// entry whose window is gone already loses its row here.
void DestroyServerWindow(HWND service, ServerEntry* entry);

// The most servers the list holds: each costs windows, sockets and a poll, and a host may
// answer a search with as many made-up servers as it likes. A reply that would make one more
// is refused (and counted in the log); servers already listed are still refreshed.
constexpr int kMaxListedServers = 256;
// The most servers listed at one address. Two servers cannot both be right at one address, so
// the second is only room for a server that changed its hardware address; a host that makes up
// servers cannot take more of the list than this.
constexpr int kMaxServersPerAddress = 2;

// Counts the searches sent: an entry answers while a reply named it in the latest search or
// the one before. One that no longer answers gives way to a new server when the list (or its
// address's share) is full, and does not keep its address from changing.
void NoteSearchSent();
uint32_t SearchGeneration();
// True while the server answers: named by a reply in the latest two searches, and its status
// without Network Error. The caller holds the library lock.
bool ServerAnswersLocked(const ServerEntry* entry);
// True while another address claimed the server in the latest two searches: a server that
// stops answering then is not dropped as lost, so the claim can be taken as its move.
bool ServerClaimedElsewhereLocked(const ServerEntry* entry);

// Search replies taken one after another on one notice. The list is sorted once, when the
// batch ends, instead of after every new server; replies refused because the server list or
// the detected-server list was full are logged then, once per list, with their count.
class ServerBatch {
public:
    // Refusals of single replies are logged to `logWindow` (the service window when none): the
    // first of each kind in full, the rest as one count when the batch ends.
    explicit ServerBatch(HWND service, HWND logWindow = nullptr)
        : service_(service), logWindow_(logWindow ? logWindow : service) {}
    ~ServerBatch();
    ServerBatch(const ServerBatch&) = delete;
    ServerBatch& operator=(const ServerBatch&) = delete;

    void Added() { ++added_; }
    void Refused() { ++refused_; }
    void AddressRefused() { ++addressRefused_; }
    void DetectedRefused() { ++detectedRefused_; }
    // A reply that claimed a listed server's hardware address from another address while the
    // server still answers at its own; the first one of the batch is logged with its addresses.
    void Conflict(const std::string& hardware, const std::string& claimant, const std::string& kept);
    // A reply that named another address than its source's.
    void Misnamed(uint32_t named, uint32_t source);
    // A reply whose address is no server's.
    void NoServerAddress(uint32_t ipv4);
    // A probe reply with another hardware address than its server's.
    void OtherHardware(const uint8_t* known, const uint8_t* named);

private:
    HWND service_;
    HWND logWindow_;
    int misnamed_ = 0;
    int noServerAddress_ = 0;
    int otherHardware_ = 0;
    int added_ = 0;
    int refused_ = 0;
    int addressRefused_ = 0;
    int detectedRefused_ = 0;
    int conflicts_ = 0;
    std::string firstConflict_;
};

// Takes one search reply (accepted by type and rule on receipt) for `window`: the service
// window, or with `server` the server window whose probe socket received it. Steps: type,
// address (0 only with CommunicateMode 4), version gate, filter set A, the detected-server
// list, filter set B; then, with `server`, refreshes that server when the hardware address is
// its own; without, adds the server (row, server window, PNXET_NEW) or refreshes the known one.
// 1 when a server was created or refreshed, 0 when the reply was dropped. Without a batch
// the list is sorted before it returns. `sourcePort` is the source port of the reply (the
// server's request/response port, kept in the record; 0 keeps the port known).
int ServerFromReplyAt(HWND window, const uint8_t* reply, size_t length, ServerEntry* server, uint16_t sourcePort,
                      ServerBatch* batch = nullptr);
// A reply as it came from the network: refused when it names an address other than its
// source's, or, for a server's probe, when it does not come from that server's address; else
// ServerFromReplyAt with the source's port.
int ServerFromNetworkReply(HWND window, const uint8_t* reply, size_t length, ServerEntry* server,
                           const AddressRecord& from, ServerBatch* batch = nullptr);

// True when two information blocks differ in what the client is told about.
bool ServerInfoDiffers(const ServerInfo& a, const ServerInfo& b);
// The PNXET_CHANGE flags between an old and a new block: 1 base (address, host name, model,
// extra data), 2 function word, 4 status or option word.
uint16_t ServerChangeFlags(const ServerInfo& before, const ServerInfo& after);

// The entry whose hardware-address text (column 0) equals `text` (case-insensitive), or null.
ServerEntry* FindServerByHardwareText(HWND service, const char* text);
