#include "server_session_calls.h"

#include "lib_lock.h"
#include "lib_state.h"
#include "live_session.h"
#include "messages.h"
#include "notify.h"
#include "search_reply.h"

namespace {

ServerStorageHooks g_storage;
constexpr int kServerWindowWidth = 550;
constexpr int kServerWindowHeight = 600;

// Status word changes of a server status update; `type` as ApplyServerStatusUpdate takes it.
uint16_t UpdatedStatus(uint16_t status, int type) {
    switch (type) {
    case 0:  // network error
        return static_cast<uint16_t>((status | kServerStatusNetworkError) & ~kServerStatusGetStatus);
    case 1:  // no device
        return static_cast<uint16_t>((status | kServerStatusNoDevice) & ~kServerStatusGetStatus);
    case 2:  // clear
        return static_cast<uint16_t>(status &
                                     ~(kServerStatusNoDevice | kServerStatusNetworkError | kServerStatusGetStatus));
    case 3:  // get status
        return static_cast<uint16_t>((status | kServerStatusGetStatus) &
                                     ~(kServerStatusOverCurrent | kServerStatusNetworkError));
    default:
        return status;
    }
}
}  // namespace

void SetServerStorageHooks(const ServerStorageHooks& hooks) {
    g_storage = hooks;
}

const ServerStorageHooks& TheServerStorageHooks() {
    return g_storage;
}

HWND CreateServerWindow(HWND service, const char* hardwareText, ServerEntry* entry) {
    if (!entry) return nullptr;
    return CreateWindowExA(0, kServerWindowClass, hardwareText ? hardwareText : "", WS_CAPTION | WS_CLIPCHILDREN,
                           CW_USEDEFAULT, CW_USEDEFAULT, kServerWindowWidth, kServerWindowHeight, service, nullptr,
                           g_lib.instance, entry);
}

void ApplyServerStatusUpdate(HWND serverWindow, int type, bool apply) {
    ServerEntry* entry = ServerEntryOfWindow(serverWindow);
    if (!entry) return;
    bool changed;
    {
        LibraryLock lock;
        if (!entry->record || !entry->record->info) return;
        ServerInfo& info = *entry->record->info;
        info.statusWordPrevious = info.statusWord;
        if (apply) info.statusWord = UpdatedStatus(info.statusWord, type);
        changed = info.statusWord != info.statusWordPrevious;
    }
    if (changed) NotifyServer(serverWindow, entry, PNXET_CHANGE, kServerChangeStatus);
}
