#include "shown_names.h"

#include "app.h"
#include "pnx_api.h"
#include "shown_text.h"

std::wstring DeviceFavouriteName(uint64_t device) {
    UsbDeviceInfo info{};
    PropertyInfo property{};
    HPnxDv handle = reinterpret_cast<HPnxDv>(static_cast<uintptr_t>(device));
    g_pnx.PnxInitUsbDeviceInfo(g_app.service, &info, &property);
    std::wstring name;
    if (g_pnx.PnxGetUsbDeviceInfo(g_app.service, handle, &info, &property)) {
        name = ShownText(property.favoriteName, CP_OEMCP);
        if (name.empty()) name = ShownText(info.name, CP_OEMCP);
    }
    g_pnx.PnxFreeUsbDeviceInfo(g_app.service, &info, &property);
    return name;
}

std::wstring StorageLabelOf(const NasInfo& info) {
    std::wstring label = info.label ? info.label : L"";
    qz::BlankControlCharacters(label.data());
    return label;
}

std::wstring StorageShareName(uint64_t entry) {
    NasInfo info{};
    g_pnx.PnxInitNasInfo(g_app.service, &info);
    std::wstring name;
    if (g_pnx.PnxGetNasInfo(g_app.service, reinterpret_cast<HPnxDv>(static_cast<uintptr_t>(entry)), &info)) {
        name = StorageLabelOf(info);
    }
    g_pnx.PnxFreeNasInfo(g_app.service, &info);
    return name;
}
