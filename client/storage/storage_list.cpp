#include "storage_list.h"
#include "child_windows.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <unordered_set>
#include <utility>

#include "connect_queue.h"
#include "device_entry.h"
#include "lib_lock.h"
#include "list_rows.h"
#include "listview_util.h"
#include "live_session.h"
#include "log.h"
#include "messages.h"
#include "nas_info.h"
#include "notify.h"
#include "pnxscapi.h"
#include "server_devices.h"
#include "server_entry.h"
#include "server_session.h"
#include "storage_list_parse.h"
#include "storage_rows.h"

namespace {

constexpr uint16_t kNasChangeReason = 4;
constexpr int kStatusUpdateNoDevice = 1;
constexpr int kStatusUpdateDevices = 2;

std::wstring g_defaultNasName;  // library lock
uint32_t g_defaultNameEpoch = 0;  // library lock; counts the changes of g_defaultNasName

enum class NasMissing { TimeOut, ZeroDevice, NoDevice };

const char* MissingText(NasMissing mode) {
    switch (mode) {
    case NasMissing::TimeOut: return "*** (Time Out) ***";
    case NasMissing::ZeroDevice: return "*** (Zero Device) ***";
    default: return "*** (No Device) ***";
    }
}

HWND NasList(HWND serverWindow) {
    return serverWindow && IsWindow(serverWindow) ? ChildWindow(serverWindow, kIdNasList) : nullptr;
}

struct NasNotice {
    DeviceEntry* entry;
    uint16_t kind;
    const char* text;
};

// Tells the client of each notice; the batch holds its entries, and one deleted meanwhile by a
// handler is passed over.
void SendNotices(HWND serverWindow, const std::vector<NasNotice>& notices) {
    {
        LibraryLock lock;
        for (const NasNotice& n : notices) HoldDeviceEntryLocked(n.entry);
    }
    for (const NasNotice& n : notices) {
        std::wstring share;
        {
            LibraryLock lock;
            if (n.entry->removed) continue;
            if (n.entry->storage && n.entry->storage->shareName) share = n.entry->storage->shareName;
        }
        LogLine(serverWindow, "%s %ls", n.text, share.c_str());
        LogLine(serverWindow, ">> SendMessage(PNXN_NAS, %d : %d) <<", n.kind, kNasChangeReason);
        SendClientNotification(PNXN_NAS, n.kind, kNasChangeReason, reinterpret_cast<LPARAM>(n.entry));
    }
    LibraryLock lock;
    for (const NasNotice& n : notices) DropDeviceEntryLocked(n.entry);
}

int RowOfLocked(HWND list, const DeviceEntry* entry) { return ListRowOfLocked(list, reinterpret_cast<LPARAM>(entry)); }

void SetRowImage(HWND list, int row, int image) {
    if (row >= 0) ListView_SetItemState(list, row, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
}

int RowImage(HWND list, int row) {
    return static_cast<int>((ListView_GetItemState(list, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12);
}

// Deletes the entry's row; the entry goes when no request holds it.
void DeleteStorageRowLocked(HWND serverWindow, DeviceEntry* entry) {
    HWND list = NasList(serverWindow);
    int row = list ? RowOfLocked(list, entry) : -1;
    if (row < 0) return;
    ListView_DeleteItem(list, row);
    entry->removed = true;
    HoldDeviceEntryLocked(entry);
    DropQueuedRequestsLocked(entry);
    DropDeviceEntryLocked(entry);
}

// A share of the reply as the rows see it: its texts widened once, the label falling back to
// the default name.
StorageRowView ShareView(const StorageShare& share) {
    StorageRowView view;
    view.name = WidenAnsi(share.storageName, kStorageNameMax);
    view.values.label = share.label.empty() ? g_defaultNasName : WidenUtf8(share.label);
    view.values.shareName = WidenUtf8(share.shareName);
    view.values.value1 = share.value1;
    view.values.value2 = share.value2;
    view.values.mounted = (share.flags & kShareMounted) ? 1 : 0;
    view.values.shareFlag = (share.flags & kShareFlag) ? 1 : 0;
    view.values.state = share.State();
    return view;
}

StorageRowView RowView(const NasInfo& info) {
    StorageRowView view;
    view.name = info.name;
    if (info.label) view.values.label = info.label;
    if (info.shareName) view.values.shareName = info.shareName;
    view.values.value1 = info.value1;
    view.values.value2 = info.value2;
    view.values.mounted = info.mounted;
    view.values.shareFlag = info.shareFlag;
    view.values.state = info.state;
    return view;
}

// Fills a new entry's record from a share.
bool FillFromShare(NasInfo* info, const StorageShare& share, const StorageRowView& view) {
    std::wstring text = WidenAnsi(share.storageText, kStorageTextMax);
    wcsncpy(info->name, view.name.c_str(), kStorageNameMax);
    info->name[kStorageNameMax] = L'\0';
    wcsncpy(info->text, text.c_str(), kStorageTextMax);
    info->text[kStorageTextMax] = L'\0';
    info->vid = share.vid;
    info->pid = share.pid;
    info->value1 = view.values.value1;
    info->value2 = view.values.value2;
    info->mounted = view.values.mounted;
    info->state = view.values.state;
    info->shareFlag = view.values.shareFlag;
    return SetNasString(&info->label, view.values.label->c_str()) &&
           SetNasString(&info->shareName, view.values.shareName->c_str());
}

DeviceEntry* AddStorageEntryLocked(HWND serverWindow, const StorageShare& share, const StorageRowView& view) {
    HWND list = NasList(serverWindow);
    if (!list) return nullptr;
    auto* entry = new (std::nothrow) DeviceEntry{};
    auto* info = new (std::nothrow) NasInfo{};
    if (!entry || !info || !FillFromShare(info, share, view)) {
        if (info) FreeNasStrings(info);
        delete info;
        delete entry;
        return nullptr;
    }
    entry->serverWindow = serverWindow;
    entry->storage = info;
    RememberLiveEntry(entry);
    char text[32];
    snprintf(text, sizeof text, "VID:%04x, PID:%04x", share.vid, share.pid);
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = text;
    item.lParam = reinterpret_cast<LPARAM>(entry);
    int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) {
        DestroyDeviceEntry(entry);
        return nullptr;
    }
    SetRowImage(list, row, 2);
    return entry;
}

// A known entry takes its share's values (the plan found that they differ).
void TakeShareLocked(NasInfo* info, const StorageRowValues& share) {
    if (!info->label || share.label != info->label) SetNasString(&info->label, share.label->c_str());
    if (!info->shareName || share.shareName != info->shareName) SetNasString(&info->shareName, share.shareName->c_str());
    info->value1 = share.value1;
    info->value2 = share.value2;
    info->previousState = info->state;
    info->state = share.state;
    info->mounted = share.mounted;
    info->shareFlag = share.shareFlag;
}

// Any change to the entries but a storage-list reply's: the next reply is taken whole again.
void ForgetReplyLocked(HWND serverWindow) {
    ServerEntry* server = ServerEntryOfWindow(serverWindow);
    if (!server || !server->record) return;
    server->record->storageMemo.bytes.clear();
    ++server->record->storageMemo.changes;
}

void MarkMissing(HWND serverWindow, NasMissing mode, uint16_t state) {
    ServerEntry* server = ServerEntryOfWindow(serverWindow);
    std::vector<NasNotice> changes, deletions;
    std::unordered_set<DeviceEntry*> takingPart;
    {
        LibraryLock lock;
        HWND list = NasList(serverWindow);
        if (!list) return;
        int count = ListView_GetItemCount(list);
        for (int row = 0; row < count; ++row) {
            auto* entry = static_cast<DeviceEntry*>(ListViewItemData(list, row));
            if (!entry || !entry->storage) continue;
            if (mode == NasMissing::NoDevice && RowImage(list, row) != 1) continue;
            takingPart.insert(entry);
            NasInfo* info = entry->storage;
            uint16_t old = info->state;
            info->previousState = old;
            info->state = state;
            if ((old == kNasStateNoDevice || old == kNasStateError) && old == state) continue;
            changes.push_back({entry, PNXET_CHANGE, MissingText(mode)});
        }
    }
    SendNotices(serverWindow, changes);
    if (!server || !SessionAlive(serverWindow, server)) return;
    {
        LibraryLock lock;
        if (!server->record) return;
        bool marks = server->record->deviceDeleteMark, remove = server->record->removeMissing;
        for (DeviceEntry* entry : StorageEntriesLocked(serverWindow)) {
            bool part = takingPart.count(entry) != 0;
            if ((marks && entry->deleteMark) || (remove && part)) deletions.push_back({entry, PNXET_DELETE, MissingText(mode)});
        }
    }
    if (deletions.empty()) return;
    SendNotices(serverWindow, deletions);
    LibraryLock lock;
    for (const NasNotice& n : deletions) DeleteStorageRowLocked(serverWindow, n.entry);
}

// Each entry is either deleted (doomed(info): notice deleteText) or asked again (askText); the
// deletions come after every notice has gone out.
template <typename Doomed>
void RefreshEach(HWND serverWindow, Doomed doomedIf, const char* deleteText, const char* askText) {
    std::vector<NasNotice> notices;
    std::vector<DeviceEntry*> doomed;
    {
        LibraryLock lock;
        ForgetReplyLocked(serverWindow);
        for (DeviceEntry* entry : StorageEntriesLocked(serverWindow)) {
            NasInfo* info = entry->storage;
            info->previousState = info->state;
            if (doomedIf(*info)) {
                notices.push_back({entry, PNXET_DELETE, deleteText});
                doomed.push_back(entry);
            } else {
                info->state = kNasStateAsking;
                notices.push_back({entry, PNXET_CHANGE, askText});
            }
        }
    }
    SendNotices(serverWindow, notices);
    LibraryLock lock;
    for (DeviceEntry* entry : doomed) DeleteStorageRowLocked(serverWindow, entry);
}

// Every entry gets the same notice, and with destroy is deleted.
void RefreshAll(HWND serverWindow, const char* text, bool destroy) {
    RefreshEach(serverWindow, [destroy](const NasInfo&) { return destroy; }, text, text);
}

}  // namespace

// From the library's record of the rows: any thread may ask, with the lock held.
std::vector<DeviceEntry*> StorageEntriesLocked(HWND serverWindow) {
    std::vector<DeviceEntry*> entries;
    HWND list = NasList(serverWindow);
    if (!list) return entries;
    for (LPARAM data : ListRowsLocked(list)) {
        auto* entry = reinterpret_cast<DeviceEntry*>(data);
        if (entry && entry->storage) entries.push_back(entry);
    }
    return entries;
}

bool StorageListedLocked(HWND serverWindow, const DeviceEntry* entry) {
    HWND list = NasList(serverWindow);
    return list && entry && RowOfLocked(list, entry) >= 0;
}

bool ShareMatches(const NasInfo& info, const StorageShare& share) {
    return SameStorageShare(info.name, info.shareName ? info.shareName : L"", WidenAnsi(share.storageName, kStorageNameMax),
                            WidenUtf8(share.shareName));
}

void SetDefaultNasName(const wchar_t* name) {
    LibraryLock lock;
    g_defaultNasName = name ? name : L"";
    ++g_defaultNameEpoch;
}

void StorageEntryChangedLocked(HWND serverWindow) { ForgetReplyLocked(serverWindow); }

void UpdateNasList(HWND serverWindow, const uint8_t* data, size_t length) {
    ServerEntry* server = ServerEntryOfWindow(serverWindow);
    if (!server || !data) return;
    if (length == 1 && data[0] != 0) return;  // a count without its storages
    // The same reply as the last one taken, with the entries as it left them: nothing to match.
    uint32_t changes, nameEpoch;
    bool same, anyUp = false;
    {
        LibraryLock lock;
        if (!server->record) return;
        StorageReplyMemo& memo = server->record->storageMemo;
        nameEpoch = g_defaultNameEpoch;
        // Marks that delete entries still missing make the same reply do more than the last.
        bool deletes = server->record->deviceDeleteMark || server->record->removeMissing;
        same = !deletes && !memo.bytes.empty() && memo.nameEpoch == nameEpoch && memo.bytes.size() == length &&
               std::memcmp(memo.bytes.data(), data, length) == 0;
        if (same) anyUp = memo.anyUp;
        else memo.bytes.clear();
        changes = memo.changes;
    }
    if (same) {
        ApplyServerStatusUpdate(serverWindow, DeviceCount(server) > 0 || anyUp ? kStatusUpdateDevices : kStatusUpdateNoDevice, true);
        return;
    }
    bool cut = false;
    std::vector<StorageShare> shares = ParseStorageList(data, length, &cut);
    if (cut) LogLine(serverWindow, "  *** Storage list cut: %u shares taken at most ***", static_cast<unsigned>(kMaxStorageShares));
    {
        LibraryLock lock;
        HWND list = NasList(serverWindow);
        int count = list ? ListView_GetItemCount(list) : 0;
        for (int row = 0; row < count; ++row) SetRowImage(list, row, 1);
    }
    for (const StorageShare& s : shares) anyUp |= s.State() != kNasStateNotMounted;
    // Kept once the whole reply is taken, unless something else changed the entries meanwhile.
    auto remember = [&] {
        LibraryLock lock;
        if (!server->record || server->record->storageMemo.changes != changes) return;
        StorageReplyMemo& memo = server->record->storageMemo;
        memo.bytes.assign(data, data + length);
        memo.nameEpoch = nameEpoch;
        memo.anyUp = anyUp;
    };
    if (shares.empty() || !anyUp) MarkMissing(serverWindow, NasMissing::ZeroDevice, kNasStateNoDevice);
    if (!SessionAlive(serverWindow, server)) return;
    ApplyServerStatusUpdate(serverWindow, DeviceCount(server) > 0 || anyUp ? kStatusUpdateDevices : kStatusUpdateNoDevice, true);
    if (!SessionAlive(serverWindow, server)) return;
    if (shares.empty()) return remember();

    std::vector<NasNotice> changed;
    std::vector<StorageRowView> views;
    {
        LibraryLock lock;
        views.reserve(shares.size());
        for (const StorageShare& share : shares) views.push_back(ShareView(share));
        HWND list = NasList(serverWindow);
        int count = list ? ListView_GetItemCount(list) : 0;
        std::vector<std::pair<int, DeviceEntry*>> rows;
        std::vector<StorageRowView> rowViews;
        for (int row = 0; row < count; ++row) {
            auto* entry = static_cast<DeviceEntry*>(ListViewItemData(list, row));
            if (!entry || !entry->storage) continue;
            rows.emplace_back(row, entry);
            rowViews.push_back(RowView(*entry->storage));
        }
        StorageRowsPlan plan = PlanStorageRows(rowViews, views, kMaxStorageShares);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (plan.match[i] < 0) continue;
            auto [row, entry] = rows[i];
            if (plan.changed[i]) {
                TakeShareLocked(entry->storage, views[static_cast<size_t>(plan.match[i])].values);
                changed.push_back({entry, PNXET_CHANGE, "*** (Change NAS) ***"});
            }
            SetRowImage(list, row, 2);
        }
    }
    SendNotices(serverWindow, changed);
    if (!SessionAlive(serverWindow, server)) return;
    MarkMissing(serverWindow, NasMissing::NoDevice, kNasStateNoDevice);
    if (!SessionAlive(serverWindow, server)) return;

    // Entries of shares gone stay until the next search: new names in every reply must not add
    // rows without end.
    std::vector<NasNotice> added;
    size_t refused = 0;
    {
        LibraryLock lock;
        std::vector<StorageRowView> rowViews;
        for (DeviceEntry* entry : StorageEntriesLocked(serverWindow)) rowViews.push_back(RowView(*entry->storage));
        StorageRowsPlan plan = PlanStorageRows(rowViews, views, kMaxStorageShares);
        refused = plan.refused;
        for (size_t i : plan.added) {
            if (DeviceEntry* entry = AddStorageEntryLocked(serverWindow, shares[i], views[i])) {
                added.push_back({entry, PNXET_NEW, "*** (New NAS) ***"});
            }
        }
    }
    if (refused) {
        LogLine(serverWindow, "  *** Refused %u new shares: %u entries at most ***", static_cast<unsigned>(refused),
                static_cast<unsigned>(kMaxStorageShares));
    }
    SendNotices(serverWindow, added);
    if (SessionAlive(serverWindow, server)) remember();
}

void HandleStorageListReply(HWND serverWindow, UINT, const uint8_t* data, size_t length) {
    UpdateNasList(serverWindow, data, length);
}

void RenewServerStorage(HWND serverWindow) { RefreshAll(serverWindow, "*** (Renew) ***", false); }

void MarkServerStorageError(HWND serverWindow, int errorKind) {
    {
        LibraryLock lock;
        ForgetReplyLocked(serverWindow);
    }
    MarkMissing(serverWindow, NasMissing::TimeOut, static_cast<uint16_t>(errorKind));
}

void ClearServerStorage(HWND serverWindow) {
    {
        LibraryLock lock;
        ForgetReplyLocked(serverWindow);
    }
    MarkMissing(serverWindow, NasMissing::ZeroDevice, kNasStateNoDevice);
}

void DestroyServerStorage(HWND serverWindow) { RefreshAll(serverWindow, "*** (Destroy) ***", true); }

void RefreshServerStorageForSearch(HWND serverWindow) {
    RefreshEach(serverWindow, [](const NasInfo& info) { return info.state == kNasStateNoDevice; },
                "*** (SearchPacket - Error) ***", "*** (SearchPacket - GetStatus) ***");
}

int StorageGetInfo(HPnxDv entry, NasInfo* info) {
    if (!entry) return 0;
    LibraryLock lock;
    if (entry->removed || !entry->storage) return 0;
    if (!info) return 1;
    FreeNasStrings(info);
    return CopyNasInfo(info, *entry->storage) ? 1 : 0;
}

int IsStorageEntry(HPnxDv entry) {
    if (!entry) return 0;
    LibraryLock lock;
    return entry->storage ? 1 : 0;
}

int StorageEnum(HPnxSv server, uint32_t index, HPnxDv* entry) {
    if (!server || !entry) return 0;
    LibraryLock lock;
    if (!server->record) return 0;
    std::vector<DeviceEntry*> entries = StorageEntriesLocked(server->serverWindow);
    if (index >= entries.size()) return 0;
    *entry = entries[index];
    return 1;
}
