// The names shown for an item, read through the library: a storage share is named by its
// share, not by the storage that holds it, so that two shares of one storage differ in the
// tray menu, the removal question and the progress text (which all take StorageShareName).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "app.h"
#include "pnx_api.h"
#include "shown_names.h"

AppState g_app;

namespace {

// The library's record of two shares of one storage, "DISK1": handles 1 and 2.
wchar_t g_label1[] = L"Beta Media", g_label2[] = L"Beta\tPhotos", g_share[] = L"media";

int WINAPI FakeInitNas(HWND, NasInfo* info) {
    std::memset(info, 0, sizeof *info);
    return 1;
}
int WINAPI FakeGetNas(HWND, HPnxDv entry, NasInfo* info) {
    const auto which = reinterpret_cast<uintptr_t>(entry);
    if (which != 1 && which != 2) return 0;
    std::wcscpy(info->name, L"DISK1");
    std::wcscpy(info->text, L"Disk on port 2");
    info->label = which == 1 ? g_label1 : g_label2;
    info->shareName = g_share;
    return 1;
}
int WINAPI FakeFreeNas(HWND, NasInfo* info) {
    info->label = info->shareName = nullptr;
    return 1;
}

TEST(ShownNames, StorageSharesAreNamedByTheirShareNotTheirStorage) {
    g_pnx.PnxInitNasInfo = FakeInitNas;
    g_pnx.PnxGetNasInfo = FakeGetNas;
    g_pnx.PnxFreeNasInfo = FakeFreeNas;
    EXPECT_EQ(StorageShareName(1), L"Beta Media");
    EXPECT_EQ(StorageShareName(2), L"Beta Photos");  // a control character shows as a blank
    EXPECT_EQ(StorageShareName(3), L"");             // unknown to the library
    g_pnx = PnxApi{};
}

}  // namespace
