#include "install_undo.h"

#include "checked_applications.h"
#include "component_runner.h"
#include "firewall.h"
#include "install_backup.h"
#include "ini_text.h"
#include "kept_keys.h"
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

// Runs the entries (already set to their mode) of the application's set in the given order.
void RunEntries(HWND page, const ComponentSet* of, const char* order, std::vector<ComponentEntry>& drivers,
                std::vector<ComponentEntry>& services, std::vector<ComponentEntry>& files) {
    if (drivers.empty() && services.empty() && files.empty()) return;
    ComponentError error{};
    ComponentSet run{};
    lstrcpynA(run.application, of->application, sizeof run.application);
    lstrcpynA(run.order, order, sizeof run.order);
    run.drivers = drivers.data();
    run.driverCount = static_cast<uint32_t>(drivers.size());
    run.services = services.data();
    run.serviceCount = static_cast<uint32_t>(services.size());
    run.files = files.data();
    run.fileCount = static_cast<uint32_t>(files.size());
    run.size = of->size;
    run.error = &error;
    RunComponents(page, &run, kRunDrivers | kRunServices | kRunFiles);
    if (error.code) LogPrintf("  Undo Component Error(%u): %s", static_cast<unsigned>(error.code), error.name);
}

// Programs and services first (they may use the drivers), then the drivers, each only when
// this run installed it; the drivers of an application installed before stay (its programs
// use them, and their use is counted once).
void UndoComponents(HWND page, const ComponentSet* installed, bool withDrivers) {
    if (!installed) return;
    std::vector<ComponentEntry> drivers;
    if (withDrivers) drivers = InstalledLastFirst(installed->drivers, installed->driverCount);
    std::vector<ComponentEntry> services = InstalledLastFirst(installed->services, installed->serviceCount);
    std::vector<ComponentEntry> files = InstalledLastFirst(installed->files, installed->fileCount);
    RunEntries(page, installed, "FILE;SERVICE;DRIVER", drivers, services, files);
}

// The services and programs of the earlier installation that the run removed before copying
// their files, installed again once those files are back.
void PutBackTakenDown(HWND page, const ApplicationRecord& r) {
    if (!r.components) return;
    std::vector<ComponentEntry> none;
    std::vector<ComponentEntry> services = TakenDown(r.name, true);
    std::vector<ComponentEntry> files = TakenDown(r.name, false);
    for (std::vector<ComponentEntry>* list : {&services, &files}) {
        for (ComponentEntry& e : *list) {
            e.mode = kModeInstall;
            e.done = 0;
            e.result = 0;
        }
    }
    RunEntries(page, r.components, r.components->order, none, services, files);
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
    // What the run added and runs is taken down before the files it runs from go back.
    ForCheckedApplications(c, [&](ApplicationRecord& r) {
        LogPrintf("[%s]", r.name);
        PutBackMonitor(page, r);
        // The monitor this run added, with the ports it made, before the files it loads from.
        if (!r.alreadyInstalled && r.monitor && r.monitor->installedNow && !r.monitor->wasInstalled &&
            !RemoveMonitorWithPorts(page, r.monitor)) {
            LogPrintf("  Undo Monitor Error.");
        }
        UndoComponents(page, r.components, !r.alreadyInstalled);
        const char* list = r.uninstallPaths[kListWorkPath];
        if (r.alreadyInstalled || !list[0]) return;
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, list);
        RemoveRecordedFirewallRules(c, r);
        DeleteListed(list, "SHORTCUT", "SHORTCUT_%03d");
        DeleteListed(list, r.listSections[kListFile], "FILE_%03d");
    });
    // Every file the run wrote over is back, every one it added where none was is gone; so are
    // the values it wrote into keys there before.
    GiveBackWrittenFiles();
    GiveBackWrittenKeys();
    ForCheckedApplications(c, [&](ApplicationRecord& r) {
        if (r.alreadyInstalled) {
            // Its records still describe it: what the run took down runs again.
            LogPrintf("[%s] Installed before: given back.", r.name);
            PutBackTakenDown(page, r);
            return;
        }
        const char* list = r.uninstallPaths[kListWorkPath];
        if (!list[0]) return;
        UndoRecordedRegistry(r, list);
        RemoveListedFolders(list);
        if (DeleteFileA(list)) LogPrintf("  Delete: %s", list);
    });
}
