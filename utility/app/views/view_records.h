// The records the views keep for each list row and tree item, and the handler types through
// which the command layer answers their menus and double-clicks: what the list and the tree,
// their state and their handle index all read, below each of them.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>
#include <cstdint>

// The data shown in one row. Allocated zero-filled by the notification handlers.
struct DeviceRowData {
    wchar_t displayName[512];
    uint32_t classRow;
    uint32_t stateRow;
    wchar_t modelName[32];
    wchar_t hostName[32];
    wchar_t addressText[32];
    uint8_t macAddress[6];
    uint32_t autoConnect;  // the device's automatic connect is on
    wchar_t userPcName[256];
};
static_assert(offsetof(DeviceRowData, classRow) == 1024);
static_assert(offsetof(DeviceRowData, modelName) == 1032);
static_assert(offsetof(DeviceRowData, macAddress) == 1224);
static_assert(offsetof(DeviceRowData, userPcName) == 1236);

// Tray menu command ids a row carries (given and read by the tray menu).
enum RowTrayCommand { kTrayConnect, kTrayDisconnect, kTrayRequest, kTrayProperty, kTrayCommandCount = 7 };

// The item data of one row; the list owns it and its DeviceRowData (freed on delete-item).
struct ListRowRecord {
    uint64_t handle;           // HPnxDv of the device or the storage entry
    uint32_t trayCommands[kTrayCommandCount];
    DeviceRowData* data;       // null rows are skipped by painting and cell texts
    uint32_t lastState;        // the last non-zero state the device reported
    uint32_t applicationMark;  // a watched application of the device runs
};

// The row context menu and the double-click action: the list calls them with the list and the
// point (screen) or record.
using ListRowMenuHandler = void (*)(HWND list, POINT screenPoint);
using ListDoubleClickHandler = void (*)(HWND list, ListRowRecord* record);

struct TreeServerData {
    uint16_t imageIndex;   // into the theme's server image list
    uint16_t status;       // the server's status word
    uint8_t macAddress[6];
    wchar_t addressText[16];
    wchar_t hostName[64];
    wchar_t modelName[43];
};

struct TreeDeviceData {
    uint32_t classRow;
    uint32_t stateRow;
    wchar_t deviceName[65];
    wchar_t displayName[65];
    wchar_t userPcName[64];
};

// The item data of every tree item; the tree owns it and its data (freed on delete-item).
struct TreeItemRecord {
    uint64_t server;  // HPnxSv, server items only
    uint64_t device;  // HPnxDv, device and storage items only
    TreeServerData* serverData;
    TreeDeviceData* deviceData;
};

using TreeMenuHandler = void (*)(HWND tree, HTREEITEM item, POINT screenPoint);
using TreeDoubleClickHandler = void (*)(HWND tree, TreeItemRecord* record);
