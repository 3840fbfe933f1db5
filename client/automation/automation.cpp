#include "automation.h"

#include <string>
#include <vector>

#include "auto_application.h"
#include "auto_printer.h"
#include "device_entry.h"
#include "device_ids.h"
#include "device_printers.h"
#include "lib_lock.h"
#include "pnp_tree.h"
#include "checked_registry.h"
#include "server_list.h"
#include "settings_store.h"
#include "usb_device_info.h"
#include "win_handles.h"

namespace {

std::vector<DeviceEntry*> Devices(HWND serverWindow) {
    LibraryLock lock;
    return DeviceEntriesLocked(serverWindow);
}

// The device's printers as Auto Printer watches them: the manual names, or the (driver, port)
// pairs of its installed printers. False when there are none.
bool PrintersOf(DeviceEntry* device, bool manual, std::vector<PrinterPair>* pairs, std::string* names, uint32_t* count) {
    if (manual) {
        std::string key;
        {
            LibraryLock lock;
            key = DeviceKeyOfLocked(device);
        }
        SettingsStore store = CurrentSettingsStore();
        qz::RegKey stored;
        if (!OpenDeviceStoreKey(store, key.c_str(), false, &stored)) return false;
        return ReadRegistryDword(stored.get(), "PrnManualCount", count) && *count &&
               ReadRegistryText(stored.get(), "PrnManualNames", names);
    }
    std::vector<PrinterInfo> entries;
    if (!FindInstalledPrinters(device, &entries)) return false;
    for (const PrinterInfo& e : entries) pairs->push_back({e.first, e.second});
    return !pairs->empty();
}

}  // namespace

void StartDeviceAutomation(HWND serverWindow, DeviceEntry* device, uint16_t mode) {
    uint16_t property, printer;
    uint32_t printerInterfaces;
    bool listChanged, watchesPrograms;
    {
        LibraryLock lock;
        if (device->removed || !device->info || !device->property || !device->ids) return;
        property = device->property->property;
        printer = device->property->printer;
        printerInterfaces = device->ids->printerInterfaces;
        listChanged = device->printerListChanged != 0;
        watchesPrograms = !ApplicationPaths(device->property->applicationList, device->property->applicationSize).empty();
    }
    // A watcher (a thread) only for a device with programs to watch, whatever number of devices
    // the servers report: a list set later is looked at from the next device-list update on.
    if (watchesPrograms) StartAutoApplication(serverWindow, device);
    if (mode == 1 || printerInterfaces == 0) return;
    if (!(printer & kPrinterAutoPrinter) || !(property & kPropertyAutomatic)) {
        EndAutoPrinter(device);
        return;
    }
    if (listChanged) {
        EndAutoPrinter(device);
        LibraryLock lock;
        device->printerListChanged = 0;
    }
    if (HasAutoPrinter(device)) return;
    bool manual = (printer & kPrinterManualList) != 0;
    std::vector<PrinterPair> pairs;
    std::string names;
    uint32_t count = 0;
    if (!PrintersOf(device, manual, &pairs, &names, &count)) return;
    StartAutoPrinter(device, std::move(pairs), manual, std::move(names), count);
}

void StartServerAutomation(HWND serverWindow) {
    for (DeviceEntry* device : Devices(serverWindow)) StartDeviceAutomation(serverWindow, device, 0);
}

void NotifyPrinterAppeared(HWND service) {
    for (ServerEntry* server : ServerEntries(service)) {
        for (DeviceEntry* device : Devices(server->serverWindow)) RenewAutoPrinter(device);
    }
}

void FreeDeviceEntryCopy(void* copy) {
    LibraryLock lock;
    DropDeviceEntryLocked(static_cast<DeviceEntry*>(copy));
}

void SuspendServerAutomation(HWND serverWindow, bool keepAutoPrinter) {
    for (DeviceEntry* device : Devices(serverWindow)) {
        PauseAutoApplication(device);
        if (!keepAutoPrinter) SuspendAutoPrinter(device);
    }
}

void ResumeServerAutomation(HWND serverWindow) {
    for (DeviceEntry* device : Devices(serverWindow)) {
        ResumeAutoApplication(device);
        ResumeAutoPrinter(device);
        StartDeviceAutomation(serverWindow, device, 0);
    }
}

void RunDeviceApplications(HWND serverWindow, WPARAM wParam, LPARAM lParam) {
    // A start asked just before the device's watcher was paused (the library suspended) is
    // made by the watcher after the resume instead. Only a device still listed is looked at.
    {
        LibraryLock lock;
        for (DeviceEntry* device : DeviceEntriesLocked(serverWindow)) {
            if (reinterpret_cast<WPARAM>(device) != wParam || !WithdrawApplicationStartLocked(device)) continue;
            delete[] reinterpret_cast<char*>(lParam);
            return;
        }
    }
    RunAutoApplication(serverWindow, lParam);
}

void ReleaseDeviceAutomation(DeviceEntry* device) {
    if (!device) return;
    // Only tells the threads to end: this runs inside a row's deletion, under the lock, on the
    // thread the automation threads post to.
    StopAutoApplication(device);
    EndAutoPrinter(device);
}
