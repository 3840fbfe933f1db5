#include "storage_state.h"

#include <cwchar>

#include "app.h"
#include "message_text.h"
#include "../../../client/nas_info.h"
#include "pnx_api.h"
#include "safe_format.h"
#include "shown_names.h"

namespace {

// For a storage entry in state 7: empty when its mounted flag is 0, else [MAIN] MOUNT with
// its free space and capacity. Other states leave `text` unchanged. TRUE for a storage entry.
BOOL FormatStorageSize(HPnxDv handle, wchar_t* text, size_t textChars) {
    if (!handle || !text || textChars == 0 || !IsStorageDevice(handle)) return FALSE;
    StorageFacts facts;
    if (!ReadStorageFacts(handle, &facts) || facts.state != kStorageStateMounted) return TRUE;
    if (!facts.mounted) {
        text[0] = L'\0';
        return TRUE;
    }
    const std::wstring format = ReadIniValue(g_app.iniPath, L"MAIN", L"MOUNT", 511);
    const std::wstring sized = StorageSizeText(format.c_str(), facts.capacityMiB, facts.usedMiB);
    wcsncpy(text, sized.c_str(), textChars - 1);
    text[textChars - 1] = L'\0';
    return TRUE;
}

}  // namespace

bool IsStorageDevice(HPnxDv handle) {
    if (!handle || !g_pnx.module) return false;
    return (g_pnx.PnxGetDeviceType(g_app.service, handle) & 0xFFFF) != 0;
}

bool ReadStorageFacts(HPnxDv handle, StorageFacts* facts) {
    if (!handle || !g_pnx.module) return false;
    NasInfo info{};
    g_pnx.PnxInitNasInfo(g_app.service, &info);
    const bool ok = g_pnx.PnxGetNasInfo(g_app.service, handle, &info) == 1;
    if (ok) {
        info.name[31] = L'\0';
        facts->storageName = info.name;
        info.text[260] = L'\0';
        facts->text = info.text;
        facts->label = StorageLabelOf(info);
        facts->shareName = info.shareName ? info.shareName : L"";
        facts->capacityMiB = info.value1;
        facts->usedMiB = info.value2;
        facts->mounted = info.mounted;
        facts->state = info.state;
    }
    g_pnx.PnxFreeNasInfo(g_app.service, &info);
    return ok;
}

std::wstring StorageStateText(HPnxDv handle, const std::wstring& stateText) {
    wchar_t size[520];
    wcsncpy(size, stateText.c_str(), 519);
    size[519] = L'\0';
    return FormatStorageSize(handle, size, 520) ? std::wstring(size) : stateText;
}
