// Storage entries from storage-list replies, the storage requests' queue rules, and the choice
// of a drive letter for a share (with a fake network provider).
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "connect_queue.h"
#include "device_test_support.h"
#include "nas_info.h"
#include "platform_tables.h"
#include "pnxscapi.h"
#include "storage_list.h"
#include "storage_list_parse.h"

namespace {

struct ReplyShare {
    std::string storage, label, share;
    uint8_t flags;
    uint32_t value1 = 0;
};

std::vector<uint8_t> StorageReply(const std::vector<ReplyShare>& shares) {
    std::vector<uint8_t> out = {static_cast<uint8_t>(shares.size())};
    auto text = [&](const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    };
    for (const ReplyShare& s : shares) {  // one storage per share keeps the builder short
        text(s.storage);
        text("");
        out.insert(out.end(), {0x07, 0x81, 0x55, 0x83, 1});
        text(s.label);
        text(s.share);
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(s.value1 >> (8 * i)));
        out.insert(out.end(), {0, 0, 0, 0, s.flags});
    }
    return out;
}

// `storages` storages of `shares` mounted shares each, named prefix + number; `firstFlags` for
// the very first share.
std::vector<uint8_t> LongReply(int storages, int shares, uint8_t firstFlags, const std::string& prefix = "s") {
    std::vector<uint8_t> out = {static_cast<uint8_t>(storages)};
    auto text = [&](const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    };
    for (int s = 0; s < storages; ++s) {
        text("USB" + std::to_string(s));
        text("");
        out.insert(out.end(), {0x07, 0x81, 0x55, 0x83, static_cast<uint8_t>(shares)});
        for (int i = 0; i < shares; ++i) {
            text("");
            text(prefix + std::to_string(i));
            out.insert(out.end(), 8, 0);
            out.push_back(s == 0 && i == 0 ? firstFlags : kShareMounted);
        }
    }
    return out;
}

int g_listMessages = 0;
WNDPROC g_listProc = nullptr;
LRESULT CALLBACK CountingListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++g_listMessages;
    return CallWindowProcA(g_listProc, window, message, wParam, lParam);
}

class StorageList : public DeviceTest {
protected:
    void Update(const std::vector<ReplyShare>& shares) {
        client.received.clear();
        std::vector<uint8_t> reply = StorageReply(shares);
        UpdateNasList(server->serverWindow, reply.data(), reply.size());
    }
    std::vector<DeviceEntry*> Entries() {
        LibraryLock lock;
        return StorageEntriesLocked(server->serverWindow);
    }
    std::vector<uint16_t> NasKinds() const {
        std::vector<uint16_t> kinds;
        for (const auto& r : client.received) {
            if (r.message == PNXN_NAS) kinds.push_back(r.kind);
        }
        return kinds;
    }
};

TEST_F(StorageList, OnlyMountedSharesGetEntriesAndChangesAreReported) {
    ASSERT_EQ(PnxDefaultNasName(nullptr, L"Network Disk"), 1);
    Update({{"USB1", "", "share1", kShareMounted}, {"USB1", "Old", "share2", 0}});
    ASSERT_EQ(Entries().size(), 1u);  // the unmounted share gets none
    EXPECT_EQ(NasKinds(), std::vector<uint16_t>{PNXET_NEW});
    DeviceEntry* entry = Entries()[0];
    NasInfo info = {};
    ASSERT_EQ(PnxGetNasInfo(nullptr, entry, &info), 1);
    EXPECT_STREQ(info.label, L"Network Disk");
    EXPECT_STREQ(info.shareName, L"share1");
    EXPECT_EQ(info.state, kNasStateMounted);
    EXPECT_EQ(PnxGetDeviceType(nullptr, entry), 1);
    PnxFreeNasInfo(nullptr, &info);
    EXPECT_EQ(info.label, nullptr);

    // The same share unmounted (names match in any case): with no mounted share left the
    // entries first count as gone, then the share's own state 6 is taken, each a change.
    Update({{"usb1", "", "SHARE1", 0}});
    EXPECT_EQ(NasKinds(), (std::vector<uint16_t>{PNXET_CHANGE, PNXET_CHANGE}));
    ASSERT_EQ(PnxGetNasInfo(nullptr, entry, &info), 1);
    EXPECT_EQ(info.state, kNasStateNotMounted);
    PnxFreeNasInfo(nullptr, &info);
    Update({{"USB1", "", "share1", kShareMounted, 9}});
    EXPECT_EQ(NasKinds(), std::vector<uint16_t>{PNXET_CHANGE});

    // Gone from the list: no device (state 4); with remove-missing the entry is deleted.
    Update({{"USB9", "x", "other", 0}});
    ASSERT_EQ(PnxGetNasInfo(nullptr, entry, nullptr), 1);
    EXPECT_EQ(entry->storage->state, kNasStateNoDevice);
    {
        LibraryLock lock;
        server->record->removeMissing = true;
    }
    Update({});
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(NasKinds().back(), PNXET_DELETE);
}

TEST_F(StorageList, ALongListIsCutAtTheBoundAndTheSameListAgainTouchesNoRow) {
    constexpr size_t kBound = 1024;  // the most shares taken from one list
    HWND window = server->serverWindow;
    std::vector<uint8_t> reply = LongReply(5, 250, kShareMounted);
    UpdateNasList(window, reply.data(), reply.size());
    ASSERT_EQ(Entries().size(), kBound);
    DeviceEntry* first = Entries()[0];

    // The same list again: not one message to the rows, no notice.
    HWND list = GetDlgItem(window, kIdNasList);
    g_listMessages = 0;
    g_listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingListProc)));
    client.received.clear();
    UpdateNasList(window, reply.data(), reply.size());
    SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listProc));
    EXPECT_EQ(g_listMessages, 0);
    EXPECT_TRUE(NasKinds().empty());

    // A share that changed is taken; so is the same list after a renew asked every entry again.
    std::vector<uint8_t> changed = LongReply(5, 250, 0);
    client.received.clear();
    UpdateNasList(window, changed.data(), changed.size());
    EXPECT_EQ(NasKinds(), std::vector<uint16_t>{PNXET_CHANGE});
    EXPECT_EQ(first->storage->state, kNasStateNotMounted);
    RenewServerStorage(window);
    client.received.clear();
    UpdateNasList(window, changed.data(), changed.size());
    EXPECT_EQ(NasKinds().size(), kBound);
    EXPECT_EQ(first->storage->state, kNasStateNotMounted);
    EXPECT_EQ(Entries().back()->storage->state, kNasStateMounted);

    // Other names: the entries gone stay until the next search, and no new one is made.
    std::vector<uint8_t> other = LongReply(5, 250, kShareMounted, "t");
    client.received.clear();
    UpdateNasList(window, other.data(), other.size());
    EXPECT_EQ(Entries().size(), kBound);
    EXPECT_EQ(Entries().back()->storage->state, kNasStateNoDevice);
    for (uint16_t kind : NasKinds()) EXPECT_NE(kind, PNXET_NEW);
}

// Shares named twice in one list (the names compare ignoring case): the first of a name decides
// its entry, so the same list taken again, once the entries changed otherwise, changes nothing.
TEST_F(StorageList, TheFirstShareOfANameDecidesAndTheSameListAgainChangesNothing) {
    struct Case {
        std::vector<std::vector<ReplyShare>> replies;
        size_t entries;
        const wchar_t* shareName;  // of the first entry
    } cases[] = {
        {{{{"USB1", "", "d", 0}, {"usb1", "", "D", kShareMounted}}}, 0, nullptr},
        {{{{"USB1", "a", "d", kShareMounted}, {"USB1", "b", "D", kShareMounted}}}, 1, L"d"},
        {{{{"USB1", "", "share1", kShareMounted}}, {{"usb1", "", "SHARE1", kShareMounted}}}, 1, L"SHARE1"},
    };
    for (const Case& c : cases) {
        {
            LibraryLock lock;
            server->record->removeMissing = true;
        }
        Update({});
        {
            LibraryLock lock;
            server->record->removeMissing = false;
        }
        for (const auto& reply : c.replies) Update(reply);
        {
            LibraryLock lock;
            StorageEntryChangedLocked(server->serverWindow);
        }
        Update(c.replies.back());
        EXPECT_TRUE(NasKinds().empty()) << c.entries;
        ASSERT_EQ(Entries().size(), c.entries);
        if (c.shareName) {
            EXPECT_STREQ(Entries()[0]->storage->shareName, c.shareName);
        }
    }
}

TEST_F(StorageList, ARemoveWaitingForAnEntryTakesNoOtherRequest) {
    Update({{"USB1", "a", "share1", kShareMounted}});
    DeviceEntry* entry = Entries().at(0);
    // No message is dispatched here, so the worker does not start and the requests wait.
    ASSERT_EQ(PnxNasConnectDrive(service, nullptr, entry), 1);
    ASSERT_EQ(PnxNasConnectDrive(service, nullptr, entry), 1);
    ASSERT_EQ(PnxNasSafeRemove(service, nullptr, entry), 1);
    ASSERT_EQ(PnxNasSafeRemove(service, nullptr, entry), 1);
    ASSERT_EQ(PnxNasConnectDrive(service, nullptr, entry), 1);
    std::vector<uint16_t> messages;
    ConnectEnumItem item;
    for (int i = 0; PnxEnumConnect(service, i, &item); ++i) messages.push_back(item.message);
    EXPECT_EQ(messages, (std::vector<uint16_t>{kRequestNasConnect, kRequestNasConnect, kRequestNasRemove}));
    // Deleting the entry drops its waiting requests.
    {
        LibraryLock lock;
        server->record->removeMissing = true;
    }
    Update({});
    EXPECT_FALSE(PnxEnumConnect(service, 1, &item));
    PumpUntil([&] { return !PnxEnumConnect(service, 0, &item); }, 5000);
}

// A storage entry is no USB device, nor a USB device a storage entry: every request, mark and
// printer list of the other kind is refused and queues nothing.
TEST_F(StorageList, EveryConnectExportRefusesAnEntryOfTheOtherKind) {
    Update({{"USB1", "a", "share1", kShareMounted}});
    DeviceEntry* storage = Entries().at(0);
    DeviceEntry* usb = Create(Named("Disk"));
    ASSERT_NE(usb, nullptr);
    HWND r = client.get();
    struct Case {
        const char* name;
        DeviceEntry* entry;
        std::function<intptr_t(DeviceEntry*)> call;
    };
    const Case cases[] = {
        {"PnxConnectUsbDevice", storage, [&](HPnxDv d) { return PnxConnectUsbDevice(service, r, d, 1, 1, nullptr, 0); }},
        {"PnxConnectInterruption", storage, [&](HPnxDv d) { return PnxConnectInterruption(service, r, d, 1, 1, 0); }},
        {"PnxDisconnectUsbDevice", storage, [&](HPnxDv d) { return PnxDisconnectUsbDevice(service, r, d, 1); }},
        {"PnxDisconnectInterruption", storage, [&](HPnxDv d) { return PnxDisconnectInterruption(service, r, d, 1, 0); }},
        {"PnxSetAutoConnect", storage, [&](HPnxDv d) { return PnxSetAutoConnect(service, d, 4); }},
        {"PnxDeleteAutoConnect", storage, [&](HPnxDv d) { return PnxDeleteAutoConnect(service, d, 2); }},
        {"PnxSafeRemovalDevice", storage, [&](HPnxDv d) { return PnxSafeRemovalDevice(service, d); }},
        {"PnxGetConnectAction", storage, [&](HPnxDv d) { return PnxGetConnectAction(service, d); }},
        {"PnxSetPrinterInfo", storage, [&](HPnxDv d) { return PnxSetPrinterInfo(service, d, "P\0", 1); }},
        {"PnxGetPrinterInfo", storage,
         [&](HPnxDv d) {
             uint32_t n = 0, size = 0;
             PrinterInfo* b = nullptr;
             return PnxGetPrinterInfo(service, d, &n, &b, &size, 0);
         }},
        {"PnxNasConnectDrive", usb, [&](HPnxDv d) { return PnxNasConnectDrive(service, r, d); }},
        {"PnxNasSafeRemove", usb, [&](HPnxDv d) { return PnxNasSafeRemove(service, r, d); }},
    };
    ConnectEnumItem item;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(c.entry), 0);
        EXPECT_FALSE(PnxEnumConnect(service, 0, &item));
    }
}

// A network provider and shell of the test's own.
struct FakeDrives {
    static inline std::set<wchar_t> taken;
    static inline std::vector<wchar_t> added, opened;
    static inline std::vector<std::wstring> notices;  // "+Q", "-Q": drive added, removed
    static inline std::wstring mappedRemote;
    static inline bool mappedAvailable = true;
    static inline DWORD refuse = 0;  // error of every add; 0: success
    static void Reset() {
        taken.clear();
        added.clear();
        opened.clear();
        notices.clear();
        mappedRemote.clear();
        mappedAvailable = true;
        refuse = 0;
    }
    static NetDriveApi Api() {
        return {[](const std::wstring&) { return false; },
                [](const std::wstring& remote, bool* available) {
                    *available = mappedAvailable;
                    return remote == mappedRemote ? L'Q' : L'\0';
                },
                [](wchar_t letter) { return taken.count(letter) > 0; },
                [](const std::wstring&, wchar_t letter) {
                    if (refuse) return refuse;
                    added.push_back(letter);
                    return static_cast<DWORD>(NO_ERROR);
                },
                [](wchar_t) { return static_cast<DWORD>(NO_ERROR); },
                [](wchar_t letter) { notices.push_back(std::wstring(L"+") + letter); },
                [](wchar_t letter) { notices.push_back(std::wstring(L"-") + letter); },
                [](wchar_t letter) { opened.push_back(letter); }};
    }
};

TEST(NetDrives, TheHighestFreeLetterIsMappedAndOpenedAndAKnownMappingOpensNothing) {
    NetDriveApi saved = TestNetDrives();
    TestNetDrives() = FakeDrives::Api();
    const std::wstring share = L"\\\\10.77.0.5\\s";
    struct Case {
        std::wstring remote;
        std::set<wchar_t> taken;
        std::wstring mapped;
        bool available;
        DWORD refuse;
        DWORD result;
        std::vector<wchar_t> opened;
        std::vector<std::wstring> notices;
    } cases[] = {
        {share, {}, L"", true, 0, ERROR_SUCCESS, {L'Z'}, {L"+Z"}},
        {share, {L'Z', L'Y'}, L"", true, 0, ERROR_SUCCESS, {L'X'}, {L"+X"}},
        {share, {}, share, true, 0, ERROR_SUCCESS, {}, {}},
        // Mapped but unavailable: connected again on its own letter, not on a second one.
        {share, {L'Q'}, share, false, 0, ERROR_SUCCESS, {L'Q'}, {L"-Q", L"+Q"}},
        {share, {L'Q'}, share, false, ERROR_BAD_NET_NAME, ERROR_BAD_NET_NAME, {}, {L"-Q"}},
        {share, {}, L"", true, ERROR_BAD_NET_NAME, ERROR_BAD_NET_NAME, {}, {}},
        // A share name no network path can carry maps nothing.
        {L"\\\\10.77.0.5\\" + std::wstring(1024, L's'), {}, L"", true, 0, ERROR_BAD_NET_NAME, {}, {}},
        {L"\\\\10.77.0.5\\s\\..\\t", {}, L"", true, 0, ERROR_BAD_NET_NAME, {}, {}},
        {L"\\\\10.77.0.5\\a\r\nb\x01", {}, L"", true, 0, ERROR_BAD_NET_NAME, {}, {}},
    };
    for (const Case& c : cases) {
        FakeDrives::Reset();
        FakeDrives::taken = c.taken;
        FakeDrives::mappedRemote = c.mapped;
        FakeDrives::mappedAvailable = c.available;
        FakeDrives::refuse = c.refuse;
        EXPECT_EQ(ConnectShare(c.remote, nullptr), c.result) << c.remote.size();
        EXPECT_EQ(FakeDrives::opened, c.opened);
        EXPECT_EQ(FakeDrives::notices, c.notices);
    }
    EXPECT_EQ(ShareRemoteName(L"10.77.0.5", std::wstring(kMaxShareName, L's')).size(), kMaxShareName + 12);
    EXPECT_EQ(ShareRemoteName(L"10.77.0.5", std::wstring(kMaxShareName + 1, L's')), L"");
    FakeDrives::Reset();
    for (wchar_t l = L'C'; l <= L'Z'; ++l) FakeDrives::taken.insert(l);
    EXPECT_EQ(ConnectShare(share, nullptr), static_cast<DWORD>(ERROR_NO_MORE_ITEMS));
    TestNetDrives() = saved;
}

}  // namespace
