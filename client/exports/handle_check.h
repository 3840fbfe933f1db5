// The handle checks of the exports. A caller may keep a handle after its server or device was
// reported deleted, or pass anything at all: a handle is used only once it has been found
// among the library's own lists, and a pointer that was not found is never dereferenced.
// Servers are deleted on the thread that owns the library's windows, which is the thread the
// client calls from, so a server found here is still there for the body that runs next. A
// device entry may go on another thread (a connect worker's last hold of it): the check holds
// the entry for the body, which sees it marked removed at worst, never freed.
#pragma once

#include <windows.h>

#include "pnxscapi.h"

// True when `service` is the library's registered service window and still exists.
bool LiveService(HWND service);

// True while `server` is a row of the service window's server list.
bool ListedServer(HPnxSv server);

// A device handle found a row of some listed server's device list or storage list, held until
// the end of the export's expression that checked it ("return ListedDevice(d) ? Body(d) : 0;").
class DeviceUse {
public:
    explicit DeviceUse(HPnxDv device);  // null, or not listed: holds nothing and tests false
    ~DeviceUse();
    DeviceUse(const DeviceUse&) = delete;
    DeviceUse& operator=(const DeviceUse&) = delete;
    explicit operator bool() const { return held_ != nullptr; }

private:
    HPnxDv held_ = nullptr;
};

inline DeviceUse ListedDevice(HPnxDv device) { return DeviceUse(device); }

// The two checks of an export that takes the service handle and a server or device handle.
inline bool ServiceAndServer(HWND service, HPnxSv server) { return LiveService(service) && ListedServer(server); }
inline DeviceUse ServiceAndDevice(HWND service, HPnxDv device) { return DeviceUse(LiveService(service) ? device : nullptr); }
