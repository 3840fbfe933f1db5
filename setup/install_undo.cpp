#include "install_undo.h"

#include "checked_applications.h"
#include "component_runner.h"
#include "firewall.h"
#include "ini_text.h"
#include "monitor_steps.h"
#include "recorded_registry.h"
#include "run_once.h"
#include "script_text.h"
#include "setup_log.h"
#include "uninstall_records.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The entries of one kind that ran to their end in install mode, last first, set to be removed.
std::vector<ComponentEntry> InstalledLastFirst(const ComponentEntry* entries, uint32_t count) {
    std::vector<ComponentEntry> undo;
    for (uint32_t i = 0; entries && i < count; ++i) {
        if (entries[i].mode != kModeInstall || !entries[i].done) continue;
        undo.push_back(entries[i]);
        undo.back().mode = kModeUninstall;
        undo.back().done = 0;
        undo.back().result = 0;
    }
    std::reverse(undo.begin(), undo.end());
    return undo;
}

// Programs and services first (they may use the drivers), then the drivers.
void UndoComponents(HWND page, const ComponentSet* installed) {
    if (!installed) return;
    std::vector<ComponentEntry> drivers = InstalledLastFirst(installed->drivers, installed->driverCount);
    std::vector<ComponentEntry> services = InstalledLastFirst(installed->services, installed->serviceCount);
    std::vector<ComponentEntry> files = InstalledLastFirst(installed->files, installed->fileCount);
    if (drivers.empty() && services.empty() && files.empty()) return;
    ComponentError error{};
    ComponentSet undo{};
    lstrcpynA(undo.application, installed->application, sizeof undo.application);
    lstrcpynA(undo.order, "FILE;SERVICE;DRIVER", sizeof undo.order);
    undo.drivers = drivers.data();
    undo.driverCount = static_cast<uint32_t>(drivers.size());
    undo.services = services.data();
    undo.serviceCount = static_cast<uint32_t>(services.size());
    undo.files = files.data();
    undo.fileCount = static_cast<uint32_t>(files.size());
    undo.size = installed->size;
    undo.error = &error;
    RunComponents(page, &undo, kRunDrivers | kRunServices | kRunFiles);
    if (error.code) LogPrintf("  Undo Component Error(%u): %s", static_cast<unsigned>(error.code), error.name);
}

void DeleteListed(const char* list, const char* section, const char* format) {
    for (const std::string& path : ReadIniList(list, section, format, MAX_PATH)) {
        BOOL deleted = DeleteFileA(path.c_str());
        LogPrintf("  Delete: %s (%s)", path.c_str(), deleted ? "done" : "not there");
    }
}

// The folders made by the run, the deepest first; one that holds anything else stays.
void RemoveListedFolders(const char* list) {
    std::vector<std::string> folders = ReadIniList(list, "PATH", "PATH_%03d", MAX_PATH);
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        if (RemoveDirectoryA(it->c_str())) LogPrintf("  Remove: %s", it->c_str());
    }
}

// What the run recorded of the registry, taken away as the removal takes it: the keys of its
// REG entries and control-panel items, the shared-use key (the shared files go only with the
// last product of the company) and the Uninstall entry.
void UndoRecordedRegistry(const ApplicationRecord& r, const char* list) {
    for (const RegistryEntry& e :
         ReadRecordedRegistryEntries(list, r.listSections[kListApplication], r.listSections[kListUninstall])) {
        DeleteEntryBelow(e.root, std::string(), e);
    }
    if (DeleteRecordedSharedKey(list) != SharedKeyRemoval::kKept) DeleteListed(list, r.listSections[kListShared], "FILE_%03d");
    std::string entry = RecordedEntryKey(list, r.listSections[kListUninstall]);
    if (!entry.empty()) DeleteUninstallEntry(entry);
}

// A monitor that was there before the run and that the run took down to replace it, and did
// not add again before it failed, goes back with the ports saved of it.
void PutBackMonitor(HWND page, ApplicationRecord& r) {
    MonitorRecord* m = r.monitor;
    if (!m || !m->name[0] || !m->wasInstalled || m->installedNow || IsMonitorInstalled(m->name)) return;
    NewPortRequest request{};
    if (!InstallPortMonitor(page, &request, m, r.installFolder)) LogPrintf("  Undo Monitor Error.");
}

}  // namespace

void UndoInstall(HWND page, SetupContext* c) {
    LogPrintf("*** Undo Install ***");
    // The RunOnce values first: they name the applications by their state before the undo.
    RemoveRunOnceEntries(page, c);
    ForCheckedApplications(c, [&](ApplicationRecord& r) {
        LogPrintf("[%s]", r.name);
        PutBackMonitor(page, r);
        if (r.alreadyInstalled) {
            LogPrintf("  Installed before: kept.");
            return;
        }
        // The monitor this run added, with the ports it made, before the files it loads from.
        if (r.monitor && r.monitor->installedNow && !r.monitor->wasInstalled &&
            !RemoveMonitorWithPorts(page, r.monitor)) {
            LogPrintf("  Undo Monitor Error.");
        }
        UndoComponents(page, r.components);
        const char* list = r.uninstallPaths[kListWorkPath];
        if (!list[0]) return;
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, list);
        RemoveRecordedFirewallRules(c, r);
        DeleteListed(list, "SHORTCUT", "SHORTCUT_%03d");
        DeleteListed(list, r.listSections[kListFile], "FILE_%03d");
        UndoRecordedRegistry(r, list);
        RemoveListedFolders(list);
        if (DeleteFileA(list)) LogPrintf("  Delete: %s", list);
    });
}
