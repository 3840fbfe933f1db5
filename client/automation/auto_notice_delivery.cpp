#include "auto_notice_delivery.h"

#include <string>
#include <vector>

#include "auto_application.h"
#include "auto_connect_list.h"
#include "auto_printer.h"
#include "automation_notify.h"
#include "device_entry.h"
#include "lib_lock.h"
#include "log.h"
#include "notify.h"
#include "pnxscapi.h"

namespace {

// A request that its source would no longer make: it was posted just before the source was
// suspended (or, for Auto Printer, ended), and nothing is asked once the suspend has returned.
// A watched program's start or end counts too: the client connects or disconnects on it.
bool WithdrawnLocked(const AutoNotice& notice) {
    if (notice.text) return false;
    if (notice.message == PNXN_APPLICATION) return WithdrawApplicationRequestLocked(notice.device, true);
    if (notice.reason == kAutoReasonAutoPrinter) return !AutoPrinterMayAskLocked(notice.device);
    if (notice.reason == kAutoReasonApplication) return WithdrawApplicationRequestLocked(notice.device, false);
    return false;
}

}  // namespace

void DeliverAutoNotice(HWND service, LPARAM param) {
    auto* notice = reinterpret_cast<AutoNotice*>(param);
    if (!notice) return;
    std::string name;
    bool alive;
    {
        LibraryLock lock;
        alive = !notice->device->removed && !WithdrawnLocked(*notice);
        if (alive && notice->device->info && notice->device->info->name) name = notice->device->info->name;
    }
    if (alive && notice->text) {
        DeviceChangeRecord record;
        bool filled;
        {
            LibraryLock lock;
            filled = FillChangeRecord(&record, notice->device, notice->kind, notice->reason, notice->text, nullptr);
        }
        if (filled) NotifyDevices(service, &record, 1);
    } else if (alive && notice->message == PNXN_DEVICE) {
        char kindText[64] = "", reasonText[128] = "";
        EventKindText(notice->kind, kindText, sizeof kindText);
        DeviceEventText(notice->kind, notice->reason, reasonText, sizeof reasonText);
        LogLine(service, "  *** (AutoDevice) ***");
        LogLine(service, "  %s", name.c_str());
        LogLine(service, ">> SendMessage(PNXN_DEVICE(AutoDevice) %s, %s) <<", kindText, reasonText);
        std::vector<AutoDeviceItem> items = {{reinterpret_cast<uintptr_t>(notice->device), notice->reason}};
        AutoDeviceList list = {1, items.data()};
        SendClientNotification(PNXN_DEVICE, notice->kind, notice->reason, reinterpret_cast<LPARAM>(&list));
    } else if (alive) {
        SendClientNotification(PNXN_APPLICATION, notice->kind, 0, reinterpret_cast<LPARAM>(notice->device));
    }
    LibraryLock lock;
    DropDeviceEntryLocked(notice->device);
    delete notice;
}
