#include "automation_notify.h"

#include <new>

#include "device_entry.h"
#include "lib_lock.h"
#include "lib_state.h"
#include "pnxscapi.h"

namespace {

void Post(UINT message, DeviceEntry* device, uint16_t kind, uint16_t reason, const char* text = nullptr) {
    HWND service;
    auto* notice = new (std::nothrow) AutoNotice{message, device, kind, reason, text};
    if (!notice) return;
    {
        LibraryLock lock;
        service = g_lib.serviceWindow;
        if (!service || device->removed) {
            delete notice;
            return;
        }
        HoldDeviceEntryLocked(device);
    }
    if (!PostMessageA(service, PNXM_AUTO_NOTIFY, 0, reinterpret_cast<LPARAM>(notice))) {
        LibraryLock lock;
        DropDeviceEntryLocked(device);
        delete notice;
    }
}

}  // namespace

void NotifyAutoDevice(DeviceEntry* device, uint16_t kind, uint16_t reason) { Post(PNXN_DEVICE, device, kind, reason); }

void NotifyApplication(DeviceEntry* device, uint16_t kind) { Post(PNXN_APPLICATION, device, kind, 0); }

void NotifyDeviceChange(DeviceEntry* device, uint16_t reason, const char* text) {
    Post(PNXN_DEVICE, device, PNXET_CHANGE, reason, text);
}
