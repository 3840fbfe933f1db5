#include "server_list.h"
#include "child_windows.h"

#include <commctrl.h>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "detected_servers.h"
#include "lib_lock.h"
#include "list_rows.h"
#include "local_addresses.h"
#include "lib_state.h"
#include "listview_util.h"
#include "log.h"
#include "messages.h"
#include "notify.h"
#include "row_index.h"
#include "search_filter.h"
#include "server_analysis.h"
#include "server_session_calls.h"
#include "text_util.h"
#include "win_handles.h"

HWND ServerListControl(HWND service) {
    if (!service || !IsWindow(service)) return nullptr;
    return ChildWindow(service, kIdServerList);
}

ServerEntry* NewServerEntry(HWND service) {
    std::unique_ptr<ServerEntry> entry(new (std::nothrow) ServerEntry);
    std::unique_ptr<ServerRecord> record(new (std::nothrow) ServerRecord);
    qz::HeapBlock info(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ServerInfo)));
    if (!entry || !record || !info) return nullptr;
    record->info = static_cast<ServerInfo*>(info.release());
    entry->owner = service;
    entry->record = record.release();
    return entry.release();
}

void FreeServerEntry(ServerEntry* entry) {
    std::unique_ptr<ServerEntry> owned(entry);
    if (!owned) return;
    std::unique_ptr<ServerRecord> record(owned->record);
    if (record) qz::HeapBlock(record->info).reset();
}

// From the library's record of the rows: any thread may ask. The order is the order the
// servers were added in, not the list's sorted one.
std::vector<ServerEntry*> ServerEntries(HWND service) {
    std::vector<ServerEntry*> entries;
    HWND list = ServerListControl(service);
    if (!list) return entries;
    LibraryLock lock;
    for (LPARAM data : ListRowsLocked(list)) {
        if (auto* entry = reinterpret_cast<ServerEntry*>(data)) entries.push_back(entry);
    }
    return entries;
}

static int RowOfEntry(HWND list, const ServerEntry* entry) {
    return RowOfItemData(list, reinterpret_cast<LPARAM>(entry));
}

// Any thread may ask, with or without the lock: the library's record of the rows answers.
bool ServerEntryListed(HWND service, const ServerEntry* entry) {
    HWND list = ServerListControl(service);
    if (!list || !entry) return false;
    LibraryLock lock;
    return ListRowOfLocked(list, reinterpret_cast<LPARAM>(entry)) >= 0;
}

void SendToServerWindows(HWND service, UINT message, WPARAM wParam, LPARAM lParam) {
    std::vector<HWND> windows;
    for (ServerEntry* entry : ServerEntries(service)) {
        LibraryLock lock;
        if (entry->serverWindow) windows.push_back(entry->serverWindow);
    }
    for (HWND window : windows) {
        if (IsWindow(window)) SendMessageA(window, message, wParam, lParam);
    }
}

void DestroyServerWindow(HWND service, ServerEntry* entry) {
    if (!entry) return;
    {
        // A window already being destroyed finishes that itself; destroying it again from a
        // notification it sends on the way would run its destruction twice.
        LibraryLock lock;
        if (entry->record && entry->record->closing) return;
    }
    if (entry->serverWindow && IsWindow(entry->serverWindow)) {
        DestroyWindow(entry->serverWindow);
        return;
    }
    RemoveServerRow(service, entry);
}

void RemoveServerRow(HWND service, ServerEntry* entry) {
    HWND list = ServerListControl(service);
    if (!list || !entry) return;
    int row = RowOfEntry(list, entry);
    if (row >= 0) ListView_DeleteItem(list, row);
}

namespace {
uint32_t g_searchGeneration = 0;  // GUI thread; read under the library lock as well
}  // namespace

void NoteSearchSent() {
    LibraryLock lock;
    ++g_searchGeneration;
}

uint32_t SearchGeneration() {
    LibraryLock lock;
    return g_searchGeneration;
}

bool ServerAnswersLocked(const ServerEntry* entry) {
    if (!entry || !entry->record || !entry->record->info) return false;
    if (entry->record->info->statusWord & kServerStatusNetworkError) return false;
    return entry->record->heardSearch + 1 >= g_searchGeneration;
}

bool ServerClaimedElsewhereLocked(const ServerEntry* entry) {
    if (!entry || !entry->record || !entry->record->claimedSearch) return false;
    return entry->record->claimedSearch + 1 >= g_searchGeneration;
}

namespace {
// CommunicateMode bit: replies without an IPv4 address are taken too.
constexpr uint8_t kCommunicateAcceptNoAddress = 0x4;

// Server list columns.
constexpr int kColumnHardware = 0;
constexpr int kColumnIpv4 = 1;
constexpr int kColumnHost = 2;
constexpr int kColumnVersion = 3;

// Copies a text into a fixed field, cut to fit and always terminated.
std::string ServerIpv4Text(const ServerEntry* entry) {
    return entry && entry->record && entry->record->info ? Ipv4Text(entry->record->info->ipAddress) : std::string();
}
std::string ServerHardwareText(const ServerEntry* entry) {
    return entry && entry->record && entry->record->info ? HardwareAddressText(entry->record->info->hardwareAddress)
                                                         : std::string();
}

// Rows are ordered by the IPv4 text, then by the hardware-address text. Two servers that show
// the same IPv4 text cannot both be right: both are looked at again.
int CALLBACK CompareServerRows(LPARAM first, LPARAM second, LPARAM) {
    auto* a = reinterpret_cast<ServerEntry*>(first);
    auto* b = reinterpret_cast<ServerEntry*>(second);
    std::string ipA = ServerIpv4Text(a);
    std::string ipB = ServerIpv4Text(b);
    if (_stricmp(ipA.c_str(), ipB.c_str()) == 0 && a != b) {
        for (ServerEntry* entry : {a, b}) {
            if (entry && entry->record) entry->record->reexamine = true;
            LogLine(entry ? entry->serverWindow : nullptr, "  *** IP Address Reexamines. ***");
        }
    }
    int order = std::strcmp(ipA.c_str(), ipB.c_str());
    if (order == 0) order = std::strcmp(ServerHardwareText(a).c_str(), ServerHardwareText(b).c_str());
    return order;
}

// Adds the entry's row, unsorted: the batch sorts the list when it ends. False when the row
// could not be added (the entry is then still the caller's).
bool InsertServerRowLocked(HWND list, ServerEntry* entry, const ReplyServer& server) {
    std::string hardware = HardwareAddressText(server.info.hardwareAddress);
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<char*>(hardware.c_str());
    item.lParam = reinterpret_cast<LPARAM>(entry);
    int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return false;
    RowIndexAdd(list, hardware.c_str(), reinterpret_cast<LPARAM>(entry));
    ListViewSetText(list, row, kColumnIpv4, Ipv4Text(server.info.ipAddress).c_str());
    ListViewSetText(list, row, kColumnHost, server.info.hostName);
    ListViewSetText(list, row, kColumnVersion, server.rwpVersionText);
    return true;
}

void StoreReplyServer(ServerRecord* record, const ReplyServer& server, uint16_t sourcePort) {
    *record->info = server.info;
    record->versionMajor = server.version.major;
    record->versionMinor = server.version.minor;
    record->versionBuild = server.version.build;
    CopyCut(FieldText(server.rwpVersionText), record->rwpVersionText);
    record->storage = server.storage;
    if (sourcePort) record->rwpPort = sourcePort;
}

// Of two servers that no longer answer, the one not heard for longer.
bool HeardEarlier(const ServerEntry* a, const ServerEntry* b) {
    return !b || a->record->heardSearch < b->record->heardSearch;
}

// Room for one more server at `ipv4`: false when the list, or this address's share of it, is
// full of servers that still answer. Else the server not heard for longest among those that no
// longer answer (at this address when its share is full) gives way.
bool MakeRoom(HWND service, uint32_t ipv4, ServerBatch& batch) {
    std::vector<ServerEntry*> entries = ServerEntries(service);
    ServerEntry* silentHere = nullptr;
    ServerEntry* silent = nullptr;
    int here = 0;
    int listed = 0;
    {
        LibraryLock lock;
        for (ServerEntry* entry : entries) {
            if (!entry->record || !entry->record->info || entry->record->closing) continue;
            ++listed;
            const bool sameAddress = entry->record->info->ipAddress == ipv4;
            here += sameAddress ? 1 : 0;
            if (ServerAnswersLocked(entry)) continue;
            if (sameAddress && HeardEarlier(entry, silentHere)) silentHere = entry;
            if (HeardEarlier(entry, silent)) silent = entry;
        }
    }
    ServerEntry* victim = nullptr;
    if (here >= kMaxServersPerAddress) {
        if (!silentHere) {
            batch.AddressRefused();
            return false;
        }
        victim = silentHere;
    } else if (listed >= kMaxListedServers) {
        if (!silent) {
            batch.Refused();
            return false;
        }
        victim = silent;
    }
    if (!victim) return true;
    LogLine(service, "  *** %s - %s gives way: it no longer answers ***", ServerHardwareText(victim).c_str(),
            ServerIpv4Text(victim).c_str());
    DestroyServerWindow(service, victim);
    return !ServerEntryListed(service, victim);
}

int AddNewServer(HWND service, ReplyServer& server, uint16_t sourcePort, ServerBatch& batch) {
    HWND list = ServerListControl(service);
    if (list && !MakeRoom(service, server.info.ipAddress, batch)) return 0;
    std::string hardware = HardwareAddressText(server.info.hardwareAddress);
    LogLine(service, "  (New) %s - %s - %s", hardware.c_str(), server.info.hostName,
            Ipv4Text(server.info.ipAddress).c_str());
    server.info.statusWord |= kServerStatusNoDevice;
    ServerEntry* entry = list ? NewServerEntry(service) : nullptr;
    if (!entry) return 0;
    {
        LibraryLock lock;
        StoreReplyServer(entry->record, server, sourcePort);
        entry->record->heardSearch = g_searchGeneration;
        if (!InsertServerRowLocked(list, entry, server)) {
            FreeServerEntry(entry);
            return 0;
        }
    }
    batch.Added();
    HWND window = CreateServerWindow(service, hardware.c_str(), entry);
    if (!window) {
        // Without its window the server could never be reported deleted: drop it now.
        RemoveServerRow(service, entry);
        return 0;
    }
    NotifyServer(service, entry, PNXET_NEW, 0);
    PostMessageA(window, PNXM_ANALYSIS_START, 0, 0);
    return 1;
}

void UpdateRowTexts(HWND logWindow, HWND service, ServerEntry* entry, const ServerInfo& before, const ServerInfo& after) {
    HWND list = ServerListControl(service);
    int row = list ? RowOfEntry(list, entry) : -1;
    if (before.ipAddress != after.ipAddress) {
        std::string was = Ipv4Text(before.ipAddress);
        std::string now = Ipv4Text(after.ipAddress);
        ListViewSetText(list, row, kColumnIpv4, now.c_str());
        LogLine(logWindow, ">> IP Address Change !! %s --> %s <<", was.c_str(), now.c_str());
    }
    if (_stricmp(before.hostName, after.hostName) != 0) {
        ListViewSetText(list, row, kColumnHost, after.hostName);
        LogLine(logWindow, ">> Host Name Change !! %s --> %s <<", before.hostName, after.hostName);
    }
    if (_stricmp(before.modelName, after.modelName) != 0) {
        LogLine(logWindow, ">> Model Name Change !! %s --> %s <<", before.modelName, after.modelName);
    }
}

// Refreshes a known server from a reply. 1 when taken (changed or not), 0 when the server's
// record is gone.
int RefreshServer(HWND logWindow, ServerEntry* entry, ReplyServer& server, uint16_t sourcePort) {
    ServerInfo before;
    bool storageBefore;
    HWND serverWindow;
    HWND owner;
    {
        LibraryLock lock;
        if (!entry->record || !entry->record->info) return 0;
        owner = entry->owner;
        before = *entry->record->info;
        storageBefore = entry->record->storage;
        serverWindow = entry->serverWindow;
        if (sourcePort) entry->record->rwpPort = sourcePort;
        entry->record->heardSearch = g_searchGeneration;
    }
    ServerInfo& after = server.info;
    after.statusWord = static_cast<uint16_t>((after.statusWord & ~(kServerStatusNoDevice | kServerStatusNetworkError)) |
                                             (before.statusWord & kServerStatusNoDevice));
    if ((storageBefore != server.storage || (before.statusWord & kServerStatusNetworkError)) && !server.storage) {
        if (TheServerStorageHooks().reread) TheServerStorageHooks().reread(entry);
    }
    if (!ServerInfoDiffers(before, after)) {
        LogLine(logWindow, "  *** (Same Server) ***");
        return 1;
    }
    after.functionWordPrevious = before.functionWord;
    after.statusWordPrevious = before.statusWord;
    after.optionWordPrevious = before.optionWord;
    uint16_t flags = ServerChangeFlags(before, after);
    {
        LibraryLock lock;
        if (!entry->record || !entry->record->info) return 0;
        StoreReplyServer(entry->record, server, sourcePort);
    }
    UpdateRowTexts(logWindow, owner, entry, before, after);
    NotifyServer(logWindow, entry, PNXET_CHANGE, flags);
    // The client's handler may have ended the server or the service.
    if (!ServerEntryListed(owner, entry)) return 0;
    if (before.ipAddress != after.ipAddress && serverWindow && IsWindow(serverWindow)) {
        SendMessageA(serverWindow, PNXM_SESSION_TIMERS, 0, 0);
        {
            LibraryLock lock;
            if (entry->record) entry->record->analysisState = kStateAddressChanged;
        }
        RestartServerAnalysis(serverWindow);
    }
    return 1;
}

// A reply that names a listed server at another address: the server moved, or another host
// claims its hardware address. While the server still answers at its own address the claim is
// refused (and counted), so two claimants cannot make it flap and neither can take it over.
bool ClaimRefused(ServerEntry* entry, const ReplyServer& reply, ServerBatch& batch) {
    uint32_t kept;
    {
        LibraryLock lock;
        if (!entry->record || !entry->record->info) return false;
        kept = entry->record->info->ipAddress;
        if (kept == reply.info.ipAddress || !ServerAnswersLocked(entry)) return false;
        entry->record->claimedSearch = g_searchGeneration ? g_searchGeneration : 1;
    }
    batch.Conflict(HardwareAddressText(reply.info.hardwareAddress), Ipv4Text(reply.info.ipAddress), Ipv4Text(kept));
    return true;
}

// A probe reply for one server: taken only when it comes from that server.
int RefreshGivenServer(HWND window, ServerEntry* server, ReplyServer& reply, uint16_t sourcePort,
                       ServerBatch& batch) {
    uint8_t known[6];
    {
        LibraryLock lock;
        if (!server->record || !server->record->info) return 0;
        std::memcpy(known, server->record->info->hardwareAddress, sizeof known);
    }
    if (std::memcmp(known, reply.info.hardwareAddress, sizeof known) != 0) {
        batch.OtherHardware(known, reply.info.hardwareAddress);
        return 0;
    }
    if (ClaimRefused(server, reply, batch)) return 0;
    return RefreshServer(window, server, reply, sourcePort);
}

uint8_t CommunicateMode() {
    LibraryLock lock;
    return g_lib.properties.communicateMode;
}

// Steps 4-6: filter set A, the detected-server list, filter set B. A server the full
// detected-server list cannot take is counted in the batch and still goes on to filter set B.
bool PassesFilters(HWND service, const SearchReply& reply, uint32_t ipv4, ServerBatch& batch) {
    std::string ipText = Ipv4Text(ipv4);
    std::string hardware = HardwareAddressText(reply.hardwareAddress);
    if (!SearchFilterAccepts(kFilterSetA, ipText.c_str(), hardware.c_str(), reply.model)) return false;
    bool detected = DetectedServerKnown(service, hardware.c_str());
    if (!detected && DetectedServerCount(service) >= kMaxDetectedServers) {
        batch.DetectedRefused();
    } else if (!detected) {
        DetectedServer row = {};
        row.ipAddress = ipv4;
        std::memcpy(row.hardwareAddress, reply.hardwareAddress, sizeof row.hardwareAddress);
        CopyCut(FieldText(reply.hostName), row.hostName);
        CopyCut(FieldText(reply.model), row.modelName);
        AddDetectedServer(service, row);
    }
    return SearchFilterAccepts(kFilterSetB, ipText.c_str(), hardware.c_str(), reply.model);
}
}  // namespace

ServerBatch::~ServerBatch() {
    HWND list = ServerListControl(service_);
    if (list && added_ > 0) SendMessageA(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(CompareServerRows));
    if (refused_ > 0) {
        LogLine(service_, "  *** Refused %d new servers: the list holds %d at most ***", refused_, kMaxListedServers);
    }
    if (addressRefused_ > 0) {
        LogLine(service_, "  *** Refused %d new servers: the list holds %d at one address at most ***", addressRefused_,
                kMaxServersPerAddress);
    }
    if (conflicts_ > 0) {
        LogLine(service_, "  *** Address conflict: %s (%d replies) ***", firstConflict_.c_str(), conflicts_);
    }
    const int more[] = {misnamed_ - 1, noServerAddress_ - 1, otherHardware_ - 1};
    const char* what[] = {"naming another address", "without a server address", "with another hardware address"};
    for (size_t i = 0; i < 3; ++i) {
        if (more[i] > 0) LogLine(logWindow_, "  *** Refused %d more replies %s ***", more[i], what[i]);
    }
    if (detectedRefused_ > 0) {
        LogLine(service_, "  *** Refused %d detected servers: the list holds %d at most ***", detectedRefused_,
                kMaxDetectedServers);
    }
}

void ServerBatch::Misnamed(uint32_t named, uint32_t source) {
    if (misnamed_++ == 0)
        LogLine(logWindow_, "  *** Refused reply: names %s, came from %s ***", Ipv4Text(named).c_str(),
                Ipv4Text(source).c_str());
}

void ServerBatch::NoServerAddress(uint32_t ipv4) {
    if (noServerAddress_++ == 0) LogLine(logWindow_, "  *** Refused reply: %s is no server address ***", Ipv4Text(ipv4).c_str());
}

void ServerBatch::OtherHardware(const uint8_t* known, const uint8_t* named) {
    if (otherHardware_++ > 0) return;
    LogLine(logWindow_, "  *** Not Same Ethernet Address! ***");
    LogLine(logWindow_, "     Old : %s", HardwareAddressText(known).c_str());
    LogLine(logWindow_, "     New : %s", HardwareAddressText(named).c_str());
}

void ServerBatch::Conflict(const std::string& hardware, const std::string& claimant, const std::string& kept) {
    if (conflicts_++ == 0) firstConflict_ = hardware + " claimed by " + claimant + ", kept at " + kept;
}

bool ServerInfoDiffers(const ServerInfo& a, const ServerInfo& b) {
    if (a.extraDataKind != b.extraDataKind || a.extraDataLength != b.extraDataLength) return true;
    if (a.ipAddress != b.ipAddress) return true;
    if (_strnicmp(a.hostName, b.hostName, sizeof a.hostName) != 0) return true;
    if (_strnicmp(a.modelName, b.modelName, sizeof a.modelName) != 0) return true;
    if (_strnicmp(a.firmwareVersion, b.firmwareVersion, sizeof a.firmwareVersion) != 0) return true;
    if (a.statusWord != b.statusWord || a.functionWord != b.functionWord) return true;
    if (a.rwpLevel != b.rwpLevel || a.optionWord != b.optionWord) return true;
    size_t length = a.extraDataLength < sizeof a.extraData ? a.extraDataLength : sizeof a.extraData;
    return length != 0 && std::memcmp(a.extraData, b.extraData, length) != 0;
}

uint16_t ServerChangeFlags(const ServerInfo& before, const ServerInfo& after) {
    uint16_t flags = 0;
    size_t length = before.extraDataLength < sizeof before.extraData ? before.extraDataLength : sizeof before.extraData;
    bool extraChanged = before.extraDataKind != after.extraDataKind || before.extraDataLength != after.extraDataLength ||
                        std::memcmp(before.extraData, after.extraData, length) != 0;
    if (extraChanged || before.ipAddress != after.ipAddress ||
        _strnicmp(before.hostName, after.hostName, sizeof before.hostName) != 0 ||
        _strnicmp(before.modelName, after.modelName, sizeof before.modelName) != 0) {
        flags |= kServerChangeBase;
    }
    if (before.functionWord != after.functionWord) flags |= kServerChangeFunction;
    if (before.statusWord != after.statusWord || before.optionWord != after.optionWord) flags |= kServerChangeStatus;
    return flags;
}

ServerEntry* FindServerByHardwareText(HWND service, const char* text) {
    // The hardware text is the row's first column, set when the row goes in and never changed.
    return reinterpret_cast<ServerEntry*>(FindRowByKey(ServerListControl(service), kColumnHardware, text));
}

int ServerFromNetworkReply(HWND window, const uint8_t* reply, size_t length, ServerEntry* server,
                           const AddressRecord& from, ServerBatch* batch) {
    if (from.kind != AddressKind::Ipv4) return ServerFromReplyAt(window, reply, length, server, 0, batch);
    // A reply that names an address must come from it: else the channels would talk to a host
    // that never answered, or to many.
    uint32_t named = 0;
    if (length >= kReplyIpv4Offset + sizeof named) std::memcpy(&named, reply + kReplyIpv4Offset, sizeof named);
    HWND service = server ? server->owner : window;
    ServerBatch own(service, window);
    ServerBatch& taking = batch ? *batch : own;
    if (named != 0 && named != from.ipv4.sin_addr.s_addr) {
        taking.Misnamed(named, from.ipv4.sin_addr.s_addr);
        return 0;
    }
    // A server's probe went to its own address: only that address answers it.
    if (server) {
        uint32_t probed = 0;
        {
            LibraryLock lock;
            if (server->record && server->record->info) probed = server->record->info->ipAddress;
        }
        if (probed != from.ipv4.sin_addr.s_addr) {
            taking.Misnamed(probed, from.ipv4.sin_addr.s_addr);
            return 0;
        }
    }
    return ServerFromReplyAt(window, reply, length, server, from.Port(), &taking);
}

int ServerFromReplyAt(HWND window, const uint8_t* reply, size_t length, ServerEntry* server, uint16_t sourcePort,
                      ServerBatch* batch) {
    SearchReply parsed;
    if (!ParseSearchReply(reply, length, &parsed) || parsed.type != kSearchReplyType) return 0;
    uint32_t ipv4;
    std::memcpy(&ipv4, parsed.ipv4, sizeof ipv4);
    HWND service = server ? server->owner : window;
    ServerBatch own(service, window);
    ServerBatch& taking = batch ? *batch : own;
    if (!ServerAddressFits(ipv4, (CommunicateMode() & kCommunicateAcceptNoAddress) != 0, LocalAddressesSnapshot())) {
        taking.NoServerAddress(ipv4);
        return 0;
    }
    if (!parsed.versionValid || !ReplyVersionAccepted(parsed.version)) return 0;
    if (!PassesFilters(service, parsed, ipv4, taking)) return 0;

    ReplyServer next;
    ServerFromParsedReply(parsed, &next);
    if (server) return RefreshGivenServer(window, server, next, sourcePort, taking);

    std::string hardware = HardwareAddressText(parsed.hardwareAddress);
    ServerEntry* known = FindServerByHardwareText(service, hardware.c_str());
    if (!known) return AddNewServer(service, next, sourcePort, taking);
    if (ClaimRefused(known, next, taking)) return 0;
    int taken = RefreshServer(known->serverWindow ? known->serverWindow : service, known, next, sourcePort);
    if (!ServerEntryListed(service, known)) return taken;
    LibraryLock lock;
    if (taken && known->record) known->record->notSeen = false;
    return taken;
}
