#include "uninstall_worker.h"

#include "component_runner.h"
#include "driver_installer.h"
#include "driver_platform.h"
#include "driver_use_count.h"
#include "firewall_removal.h"
#include "item_removal.h"
#include "message_box.h"
#include "monitor_steps.h"
#include "os_ini_key.h"
#include "path_helpers.h"
#include "registry_removal.h"
#include "resource.h"
#include "script_text.h"
#include "service_installer.h"
#include "setup_log.h"
#include "setup_result.h"
#include "stage_two.h"
#include "wizard_pages.h"

#include <win_handles.h>

#include <commctrl.h>
#include <shellapi.h>

#include <new>

namespace {

constexpr DWORD kAfterComponentsMs = 5000;
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kBusDriverInf[] = "ZKUPTP.INF";
constexpr char kBusDriverDevice[] = "zkuptp";

template <typename Fn>
bool ForEnabled(UninstallContext* c, Fn fn) {
    for (uint32_t i = 0; c->entries && i < c->entryCount; ++i) {
        if (c->entries[i].enabled && !fn(c->entries[i])) return false;
    }
    return true;
}

std::string ListValue(const UninstallContext& c, UninstallSection section, const char* key) {
    return ReadIniValue(c.listIni, SectionName(c, section), key, MAX_PATH);
}

// The component INI that the setup installed: a full path, or a name in the install folder.
std::string ComponentIniPath(const UninstallContext& c) {
    std::string ini = ListValue(c, kSecComponent, "INIFILE");
    if (ini.empty()) return ini;
    bool absolute = (ini.size() > 2 && ini[1] == ':') || ini.rfind("\\\\", 0) == 0;
    return absolute ? ini : JoinPath(c.baseFolder, ini);
}

int CheckPortMonitors(UninstallContext* c) {
    LogPrintf("*** PortMonitor Check ***");
    return ForEnabled(c, [&](UninstallSectionEntry& e) {
        if (!e.monitor) e.monitor = new (std::nothrow) MonitorRecord();
        if (!e.monitor) return true;
        if (PrepareMonitorSection(nullptr, e.monitor, e.name, e.sections[kSecMonitor], c->listIni)) return true;
        ShowUninstallError(c->mainWindow, *c, "MESSAGE_04");
        LogPrintf("  Check Monitor Error.");
        return false;
    }) ? 1 : 0;
}

void RunPreStartPrograms(UninstallContext* c) {
    LogPrintf("*** PreStart Check ***");
    ForEnabled(c, [&](UninstallSectionEntry&) {
        for (const std::string& program : ReadIniList(c->listIni, "INSTALL", "PRESTART_%02d", MAX_PATH)) {
            char found[MAX_PATH] = "";
            if (reinterpret_cast<INT_PTR>(FindExecutableA(program.c_str(), nullptr, found)) <= 32) continue;
            std::string folder = program.substr(0, program.find_last_of('\\'));
            LogPrintf("  Application(Execute) : %s", program.c_str());
            SHELLEXECUTEINFOA run{};
            run.cbSize = sizeof run;
            run.fMask = SEE_MASK_NOCLOSEPROCESS;
            run.lpVerb = "open";
            run.lpFile = program.c_str();
            run.lpParameters = LogFlags ? "-dlogout" : nullptr;
            run.lpDirectory = folder.c_str();
            run.nShow = SW_SHOW;
            if (!ShellExecuteExA(&run)) {
                LogPrintf("    --> Application Error: 0x%08lx", GetLastError());
                continue;
            }
            LogPrintf("  Application Waiting...");
            qz::Handle process(run.hProcess);
            if (process) WaitForSingleObject(process.get(), INFINITE);
        }
        return true;
    });
}

// The installed component INI names the bus driver in one of its sections.
bool ListsBusDriver(const std::string& componentIni) {
    std::vector<char> names(32768);
    DWORD n = GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), componentIni.c_str());
    for (const char* s = names.data(); s < names.data() + n && *s; s += strlen(s) + 1) {
        if (_stricmp(ReadIniValue(componentIni.c_str(), s, "INFFILE", MAX_PATH).c_str(), kBusDriverInf) == 0) return true;
    }
    return false;
}

void CountProgressItems(HWND page, UninstallContext* c) {
    int items = 0;
    ForEnabled(c, [&](UninstallSectionEntry& e) {
        items += static_cast<int>(ReadIniList(c->listIni, e.sections[kSecFile], "FILE_%03d", MAX_PATH).size());
        items += static_cast<int>(ReadIniList(c->listIni, e.sections[kSecShortcut], "SHORTCUT_%03d", MAX_PATH).size());
        return true;
    });
    if (!page) return;
    HWND bar = GetDlgItem(page, IDC_PROGRESS);
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    SendMessageA(bar, PBM_SETSTEP, 1, 0);
    SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, static_cast<WORD>(items)));
}

bool RemovePortMonitorOf(HWND page, UninstallContext* c, UninstallSectionEntry& e) {
    if (!e.monitor || !e.monitor->wasInstalled) return true;
    if (RemoveMonitorWithPorts(page, e.monitor)) return true;
    ShowUninstallError(c->mainWindow, *c, "MESSAGE_02");
    LogPrintf("  Get Monitor Error.");
    return false;
}

int GetPortMonitorInfo(HWND page, UninstallContext* c) {
    LogPrintf("*** Get PortMonitor Information ***");
    ForEnabled(c, [&](UninstallSectionEntry& e) {
        StopStatusMonitors(page, e.sections[kSecMonitor], c->listIni);
        return true;
    });
    if (!ForEnabled(c, [&](UninstallSectionEntry& e) { return RemovePortMonitorOf(page, c, e); })) return 0;
    ForEnabled(c, [&](UninstallSectionEntry& e) {
        DeleteStatusMonitorRunEntries(*c, e.sections[kSecMonitor]);
        return true;
    });
    return 1;
}

// Program entries take their path from FILEPATH (in its OS-specific form) of the installed
// component INI; false when one has none.
bool FillProgramPaths(const UninstallContext& c, ComponentSet* set, const std::string& componentIni) {
    for (uint32_t i = 0; i < set->fileCount; ++i) {
        ComponentEntry& f = set->files[i];
        f.mode = kModeUninstall;
        std::string section = std::string("FILE_") + f.name;
        char suffix[64] = "";
        GetOsIniKey(componentIni.c_str(), c.osCode, c.osFlags, section.c_str(), suffix, sizeof suffix);
        std::string path = ReadIniValue(componentIni.c_str(), section, std::string("FILEPATH") + suffix, MAX_PATH);
        if (path.empty()) return false;
        snprintf(f.programPath, sizeof f.programPath, "%s", path.c_str());
    }
    return true;
}

void ReportComponentError(const UninstallContext& c, const ComponentError& error) {
    if (error.code == kSetupInConnection) {
        ShowUninstallError(c.mainWindow, c, "MESSAGE_11");
    } else {
        LogPrintf("[MessageBox] : MESSAGE_10(%s)", error.name);
        if (!IsSilent(c)) {
            ShowIniMessageBox(c.mainWindow, c.uninstallerIni, "ERROR", "MESSAGE_10", "TITLE", MB_OK | MB_ICONEXCLAMATION,
                              error.name, TRUE);
        }
    }
    LogPrintf("  Component Error(2).");
}

// A service whose entry could not be read (the installed component INI is gone) is removed by
// the name the setup recorded for it.
void RemoveServicesByRecordedName(const UninstallContext& c, ComponentSet& set) {
    for (uint32_t i = 0; set.services && i < set.serviceCount; ++i) {
        ComponentEntry& e = set.services[i];
        if (e.done || e.result != kSetupComponentIniMissing) continue;
        std::string name = ListValue(c, kSecComponent, (kServiceNameKey + std::string(e.name)).c_str());
        if (name.empty()) continue;
        LogPrintf("[Service]");
        LogPrintf("  Name:%s (recorded)", name.c_str());
        uint32_t result = 0;
        ZkServiceUninstall(name.c_str(), &result);
        LogPrintf("  [UNINSTALL] dwLastCode:%d", static_cast<int>(result));
        if (result == kSetupSuccess || result == kSetupNotInstalled) {
            e.result = kSetupSuccess;
            e.done = 1;
        }
    }
}

// The installed copy of a driver package's INF among the system's INFs, by the class and hardware
// id recorded for it; empty when none is there.
std::string FindInstalledInf(const std::string& cls, const std::string& id, const std::string& decoration) {
    char windows[MAX_PATH] = "";
    if (!GetWindowsFolder(windows, sizeof windows)) return std::string();
    std::string folder = JoinPath(windows, "inf");
    WIN32_FIND_DATAA data;
    qz::FindHandle find(FindFirstFileA(JoinPath(folder, "*.inf").c_str(), &data));
    if (!find) return std::string();
    do {
        std::string path = JoinPath(folder, data.cFileName);
        std::string foundClass, foundId;
        if (ReadInfClassAndHardwareId(path.c_str(), decoration.c_str(), foundClass, foundId) &&
            lstrcmpiA(foundClass.c_str(), cls.c_str()) == 0 && lstrcmpiA(foundId.c_str(), id.c_str()) == 0) {
            return path;
        }
    } while (FindNextFileA(find.get(), &data));
    return std::string();
}

// A driver whose entry could not be read (the installed component INI or the Drivers folder is
// gone) is removed through the installed copy of its package, found by the id the setup
// recorded for it; its use by the suite is released as for any removed driver.
void RemoveDriversByRecordedId(HWND page, const UninstallContext& c, ComponentSet& set) {
    for (uint32_t i = 0; set.drivers && i < set.driverCount; ++i) {
        ComponentEntry& e = set.drivers[i];
        if (e.done || (e.result != kSetupComponentIniMissing && e.result != kSetupFileMissing)) continue;
        std::string recorded = ListValue(c, kSecComponent, (kDriverIdKey + std::string(e.name)).c_str());
        std::string inf = recorded.empty() ? std::string()
                                           : FindInstalledInf(FieldOf(recorded, 0), FieldOf(recorded, 1),
                                                              FieldOf(recorded, 2));
        if (inf.empty()) continue;
        LogPrintf("[Driver]");
        LogPrintf("  Name        : %s (recorded)", e.name);
        LogPrintf("  InfFile     : %s", inf.c_str());
        DriverRequest request{};
        lstrcpynA(request.InfFile, inf.c_str(), sizeof request.InfFile);
        lstrcpynA(request.TargetOS, FieldOf(recorded, 2).c_str(), sizeof request.TargetOS);
        request.mode = kModeUninstall;
        request.size = sizeof request;
        uint32_t result = kSetupSuccess;
        ZkSetupDriver(page, &request, &result);
        LogPrintf("  (UNINSTALL) dwLastCode:%d", static_cast<int>(result));
        if (result != kSetupSuccess && result != kSetupRestartRequired) continue;
        e.result = result;
        e.done = 1;
        ReleaseDriverUser(set.application, e.registryName, FALSE);
    }
}

// Each entry that failed and stays, drivers, services and programs in turn.
template <typename Fn>
void ForEachLeft(const ComponentSet& set, Fn fn) {
    for (auto [entries, count] : {std::pair{set.drivers, set.driverCount}, std::pair{set.services, set.serviceCount},
                                  std::pair{set.files, set.fileCount}}) {
        for (uint32_t i = 0; entries && i < count; ++i) {
            if (!entries[i].done && entries[i].result) fn(entries[i]);
        }
    }
}

bool AnyLeft(const ComponentSet& set) {
    bool any = false;
    ForEachLeft(set, [&](const ComponentEntry&) { any = true; });
    return any;
}

// The components that could not be removed, each with the reason, in the log and one message.
void ReportLeftComponents(const UninstallContext& c, const ComponentSet& set) {
    std::string names;
    ForEachLeft(set, [&](const ComponentEntry& e) {
        char reason[128] = "";
        GetResultText(e.result, reason, sizeof reason);
        LogPrintf("  Not removed: %s (%s)", e.name, reason);
        names += (names.empty() ? "" : ", ") + std::string(e.name);
    });
    ComponentError left{};
    lstrcpynA(left.name, names.c_str(), sizeof left.name);
    left.code = set.error ? set.error->code : kSetupRemoveFailed;
    ReportComponentError(c, left);
}

bool RemoveComponentsOf(HWND page, UninstallContext* c, UninstallSectionEntry& e) {
    std::string componentIni = ComponentIniPath(*c);
    if (componentIni.empty()) return true;
    if (!e.components) e.components = new (std::nothrow) ComponentSet();
    auto* error = new (std::nothrow) ComponentError();
    if (!e.components || !error) {
        delete error;
        return false;
    }
    ComponentSet* set = e.components;
    set->size = sizeof(ComponentSet);
    set->error = error;
    snprintf(set->application, sizeof set->application, "%s", ListValue(*c, kSecUninstall, "REGISTKEY").c_str());
    snprintf(set->order, sizeof set->order, "%s", ListValue(*c, kSecComponent, "UNINST_ORDER").c_str());
    bool read = ReadComponentLists(page, set, e.sections[kSecComponent], c->listIni, componentIni.c_str()) != 0;
    if (!read || !FillProgramPaths(*c, set, componentIni)) {
        error->code = kSetupBadArgument;  // names the entry without a program path: none
        ReportComponentError(*c, *error);
        return false;
    }
    // Every component that can go goes: one that cannot (its files deleted by hand) stays, is
    // named, and the removal goes on with the rest; a connected device stops it.
    RunComponents(page, set, kRunDrivers | kRunServices | kRunFiles | kRunPastFailures);
    if (error->code == kSetupInConnection) {
        ReportComponentError(*c, *error);
        return false;
    }
    RemoveServicesByRecordedName(*c, *set);
    RemoveDriversByRecordedId(page, *c, *set);
    if (error->code != 0 && AnyLeft(*set)) {
        ReportLeftComponents(*c, *set);
        RecordFailure(&c->failure, kExitStepFailed);
    }
    Sleep(kAfterComponentsMs);
    for (uint32_t i = 0; i < set->driverCount; ++i) {
        if (set->drivers[i].result == kSetupRestartRequired) c->reboot = 1;
    }
    return true;
}

}  // namespace

void DeleteStatusMonitorRunEntries(const UninstallContext& c, const char* section) {
    for (const std::string& entry : ReadIniList(c.listIni, section, "MONITOR_%02d", MAX_PATH)) {
        std::string value = FieldOf(entry, 3);
        if (value.empty()) continue;
        qz::RegKey key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS) {
            RegDeleteValueA(key.get(), value.c_str());
        }
        LogPrintf("  Status Monitor(Run) : %s", value.c_str());
    }
}

int CheckBusDriverInUse(HWND /*page*/, UninstallContext* c) {
    if (c->osCode <= 4) return 1;
    bool inUse = false;
    ForEnabled(c, [&](UninstallSectionEntry&) {
        std::string componentIni = ComponentIniPath(*c);
        if (!componentIni.empty() && ListsBusDriver(componentIni)) inUse = Drivers().IsDriverConnected(kBusDriverDevice);
        return !inUse;
    });
    if (!inUse) return 1;
    ShowUninstallError(c->mainWindow, *c, "MESSAGE_11");
    LogPrintf("  Component Error(1).");
    return 0;
}

int RunPreChecks(HWND page, UninstallContext* c) {
    if (!CheckPortMonitors(c)) return 0;
    RunPreStartPrograms(c);
    return CheckBusDriverInUse(page, c);
}

int RemoveComponentsStep(HWND page, UninstallContext* c) {
    if (!GetPortMonitorInfo(page, c)) return 0;
    if (c->osCode >= 4) {
        LogPrintf("*** Component Information ***");
        if (!ForEnabled(c, [&](UninstallSectionEntry& e) { return RemoveComponentsOf(page, c, e); })) return 0;
    }
    ForEnabled(c, [&](UninstallSectionEntry& e) {
        StopStatusMonitors(page, e.sections[kSecApplication], c->listIni);
        DeleteStatusMonitorRunEntries(*c, e.sections[kSecApplication]);
        return true;
    });
    std::string label = GetIniString(c->uninstallerIni, "LABEL", "UNINSTALL_02");
    if (page && !label.empty()) SetDlgItemTextA(page, IDC_STEP_LABEL, label.c_str());
    if (!DeleteRegistryEntries(page, c)) {
        LogPrintf("  Special File Error.");
        return 0;
    }
    return 1;
}

int RunUninstall(HWND page, UninstallContext* c) {
    if (!RunPreChecks(page, c)) {
        RecordFailure(&c->failure, kExitCheckFailed);
        return 0;
    }
    // The second stage's copies are made before anything goes: when they cannot be made, the
    // suite, its Uninstall entry and its INIs stay for another try.
    if (!c->stageTwoFolder[0] && !PrepareStageTwo(c)) {
        ShowLastErrorBox(page, *c, GetLastError(), ReadIniValue(c->uninstallerIni, "ERROR", "TITLE", 259).c_str(),
                         MB_ICONEXCLAMATION);
        RecordFailure(&c->failure, kExitStageTwoFailed);
        return 0;
    }
    CountProgressItems(page, c);
    if (!RemoveComponentsStep(page, c)) return 0;
    RemoveFirewallEntries(page, c);
    return DeleteInstalledItems(page, c);
}

void FreeUninstallRecords(UninstallContext* c) {
    for (uint32_t i = 0; c->entries && i < c->entryCount; ++i) {
        UninstallSectionEntry& e = c->entries[i];
        if (e.monitor) FreeMonitorList(e.monitor);
        delete e.monitor;
        e.monitor = nullptr;
        if (e.components) {
            FreeComponentLists(e.components);
            delete e.components->error;
        }
        delete e.components;
        e.components = nullptr;
    }
}

namespace {

DWORD WINAPI UninstallThread(void* parameter) {
    auto* start = static_cast<UninstallThreadStart*>(parameter);
    int done = RunUninstall(start->page, start->context);
    PostMessageA(start->page, done ? WM_INSTALL_DONE : WM_INSTALL_FAILED, 0, 0);
    ExitThread(0);
}

}  // namespace

HANDLE StartUninstallThread(HWND page, UninstallContext* c, UninstallThreadStart* start) {
    start->page = page;
    start->context = c;
    return StartPageWorker(UninstallThread, start);
}
