#include "driver_installer.h"

#include "driver_platform.h"
#include "os_info.h"
#include "path_helpers.h"
#include "registry_value.h"
#include "service_installer.h"
#include "setup_log.h"

#include <code_page_text.h>
#include <win_handles.h>

#include <setupapi.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMaxDeviceRemovals = 64;  // every device with the id, but never an endless loop

std::string SystemFolder() {
    char path[MAX_PATH] = "";
    GetSystemDirectoryA(path, sizeof path);
    return path;
}

std::string WindowsFolder() {
    char path[MAX_PATH] = "";
    GetWindowsFolder(path, sizeof path);
    return path;
}

std::string Join(std::string a, const char* b) {
    char path[MAX_PATH];
    lstrcpynA(path, a.c_str(), sizeof path);
    AppendPath(path, sizeof path, b);
    return path;
}

std::string Lower(std::string s) {
    CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

void ClearAttributes(const std::string& path) { SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); }

void DeleteLogged(const char* line, const std::wstring& path) {
    LogPrintf(line, qz::WideToCodePage(path.c_str()).c_str());
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

void DeleteLogged(const char* line, const std::string& path) { DeleteLogged(line, qz::CodePageToWide(path.c_str())); }

struct DriverJob {
    HWND window;
    const DriverRequest* request;
    int osCode;
    uint32_t osFlags;
    std::string className;
    std::string hardwareId;
    std::vector<SysFileEntry> entries;
    std::vector<std::wstring> installedFiles;  // for a removal: each entry's file, wide
    bool installed = false;
};

bool InstallPnpDriver(DriverJob& job, BOOL* reboot) {
    const SysFileEntry& first = job.entries[0];
    std::string drivers = Join(SystemFolder(), "drivers");
    const char* name = std::strrchr(first.sysPath, '\\');
    std::string target = Join(drivers, name ? name + 1 : first.sysPath);
    ClearAttributes(target);
    BOOL copied = CopyFileA(first.sysPath, target.c_str(), FALSE);
    ClearAttributes(target);
    if (!copied) return false;
    if (!SetupCopyOEMInfA(job.request->InfFile, drivers.c_str(), SPOST_PATH, 0, nullptr, 0, nullptr, nullptr)) {
        LogPrintf("  -- > Error: 0x%08lx", GetLastError());
        return false;
    }
    DWORD error = Drivers().UpdateDriver(job.window, job.hardwareId.c_str(), job.request->InfFile, reboot);
    if (error == ERROR_SUCCESS) return true;
    LogPrintf("  [Pnp] is fault(0x%08lx).", error);
    *reboot = FALSE;
    // Only "no such device" means staged: the package installs when the device is plugged in.
    return error == ERROR_NO_SUCH_DEVINST;
}

bool InstallSystemDriver(DriverJob& job, BOOL* reboot) {
    if (job.installed) {
        DWORD error = Drivers().UpdateDriver(job.window, job.hardwareId.c_str(), job.request->InfFile, reboot);
        if (error != ERROR_SUCCESS) {
            LogPrintf("  [Pnp] is failed(0x%08lx).", error);
            return false;
        }
        return true;
    }
    std::string step;
    DWORD error = Drivers().InstallRootDevice(job.window, job.hardwareId.c_str(), job.request->InfFile, reboot, step);
    if (error != ERROR_SUCCESS) {
        LogPrintf("  [%s] is failed(0x%08lx).", step.c_str(), error);
        return false;
    }
    return true;
}

uint32_t InstallDriver(DriverJob& job) {
    BOOL reboot = FALSE;
    bool ok;
    if (lstrcmpiA(job.className.c_str(), "USB") == 0 || lstrcmpiA(job.className.c_str(), "Ports") == 0) {
        ok = InstallPnpDriver(job, &reboot);
    } else if (lstrcmpiA(job.className.c_str(), "System") == 0) {
        ok = InstallSystemDriver(job, &reboot);
    } else {
        return kSetupNoProcess;
    }
    if (!ok) return kSetupInstallFailed;
    uint32_t result = kSetupSuccess;
    if (reboot) {
        LogPrintf("  Driver's reboot is required.");
        result = kSetupRestartRequired;
    }
    LogPrintf("  Driver Install OK.");
    return result;
}

// Where the path after a leading "\SystemRoot", "SystemRoot" or "%SystemRoot%" (any case)
// begins; npos when the text does not begin so.
size_t SystemRootPrefix(const std::wstring& text) {
    for (const wchar_t* prefix : {L"\\systemroot", L"%systemroot%", L"systemroot"}) {
        const size_t length = wcslen(prefix);
        if (text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0 &&
            (text.size() == length || text[length] == L'\\')) {
            return length;
        }
    }
    return std::wstring::npos;
}

std::wstring JoinWide(std::wstring folder, const std::wstring& rest) {
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    size_t start = rest.find_first_not_of(L'\\');
    return start == std::wstring::npos ? folder : folder + L"\\" + rest.substr(start);
}

// The file an ImagePath names. Below "\SystemRoot" the Windows folder as the system has it is
// meant, never the one a variable of the environment (which whoever started the program chose)
// says; a full path (Wine writes one) stands as it is; a relative one is below the Windows folder.
std::wstring DriverFileOfImage(std::wstring text, const std::wstring& windows) {
    if (text.rfind(L"\\??\\", 0) == 0) text.erase(0, 4);
    bool absolute = text.size() > 2 && ((text[1] == L':' && text[2] == L'\\') || text.rfind(L"\\\\", 0) == 0);
    size_t rest = SystemRootPrefix(text);
    if (rest != std::wstring::npos) return JoinWide(windows, text.substr(rest));
    return absolute ? text : JoinWide(windows, text);
}

// The installed driver file of each entry, from its service's ImagePath.
void GetDriverSysFiles(DriverJob& job) {
    const std::wstring windows = qz::CodePageToWide(WindowsFolder().c_str());
    job.installedFiles.assign(job.entries.size(), std::wstring());
    for (size_t i = 0; i < job.entries.size(); ++i) {
        SysFileEntry& e = job.entries[i];
        // Read wide: a path with characters outside the code page would come back with '?' in
        // their place and name no file.
        std::wstring image = ReadRegistryText(
            HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Services\\" + qz::CodePageToWide(e.serviceName), L"ImagePath");
        std::wstring path;
        if (!image.empty()) {
            path = DriverFileOfImage(image, windows);
        } else {
            const char* name = std::strrchr(e.sysPath, '\\');
            std::string file = name ? name + 1 : e.sysPath;
            size_t dot = file.find_last_of('.');
            if (dot != std::string::npos) file.resize(dot);
            path = qz::CodePageToWide(Join(Join(SystemFolder(), "drivers"), (file + ".sys").c_str()).c_str());
        }
        job.installedFiles[i] = path;
        std::string shown = qz::WideToCodePage(path.c_str());
        LogPrintf("  (%d) %s ", static_cast<int>(i), e.serviceName);
        LogPrintf("    Driver Path : %s", shown.c_str());
        lstrcpynA(e.sysPath, shown.c_str(), 260);
        LogPrintf("    SYS File    : %s", e.sysPath);
    }
}

// The installed file of entry i, wide as its service names it.
std::wstring InstalledFile(const DriverJob& job, size_t i) {
    if (i < job.installedFiles.size() && !job.installedFiles[i].empty()) return job.installedFiles[i];
    return qz::CodePageToWide(job.entries[i].sysPath);
}

// Removes every device with the hardware id; false with the log line on a failure.
bool RemoveDevices(DriverJob& job, bool* reboot) {
    for (int i = 0; i < kMaxDeviceRemovals; ++i) {
        DWORD paramsError = ERROR_SUCCESS;
        DWORD error = Drivers().RemoveOneDevice(job.hardwareId.c_str(), reboot, &paramsError);
        if (error == ERROR_NO_MORE_ITEMS) return true;
        LogPrintf("  Delete Driver : %s", job.hardwareId.c_str());
        if (error != ERROR_SUCCESS) {
            LogPrintf("    --> Error1 (0x%08lx)", error);
            return false;
        }
        // The device is gone; only whether Windows wants a restart is unknown.
        if (paramsError != ERROR_SUCCESS) LogPrintf("    --> Error2 (0x%08lx)", paramsError);
        if (*reboot) LogPrintf("    --> Need reboot.");
    }
    return true;
}

// The HID filter goes with the bus driver on Windows 8 and later.
void TakeDownHidFilter(const std::wstring& busFile) {
    LogPrintf("  Zkhidflt Driver information");
    qz::RegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\zkhidflt", 0, KEY_ALL_ACCESS,
                      key.put()) == ERROR_SUCCESS) {
        DWORD demand = SERVICE_DEMAND_START;
        if (RegSetValueExA(key.get(), "Start", 0, REG_DWORD, reinterpret_cast<BYTE*>(&demand), sizeof demand) ==
            ERROR_SUCCESS) {
            LogPrintf("    Change \"Start\" = 3");
        } else {
            LogPrintf("    Not change \"Start\" value.");
        }
    }
    std::wstring folder = busFile.substr(0, busFile.find_last_of(L'\\'));
    DeleteLogged("    Delete File : %s", JoinWide(folder, L"Zkhidflt.sys"));
}

bool RemoveDriverPackage(DriverJob& job, bool* reboot) {
    using UninstallFn = DWORD(WINAPI*)(PCSTR, DWORD, void*, BOOL*);
    qz::Module difx;
    UninstallFn uninstall = nullptr;
    if (job.request->PackageFile[0]) {
        difx.reset(LoadLibraryA(job.request->PackageFile));
        if (difx) {
            uninstall = reinterpret_cast<UninstallFn>(
                reinterpret_cast<void*>(GetProcAddress(difx.get(), "DriverPackageUninstallA")));
        }
    }
    std::string infFolder = Join(WindowsFolder(), "inf");
    WIN32_FIND_DATAA data;
    qz::FindHandle find(FindFirstFileA(Join(infFolder, "*.inf").c_str(), &data));
    if (!find) return false;
    do {
        std::string path = Join(infFolder, data.cFileName);
        std::string cls, id;
        if (!ReadInfClassAndHardwareId(path.c_str(), job.request->TargetOS, cls, id) || lstrcmpiA(cls.c_str(), job.className.c_str()) != 0 ||
            lstrcmpiA(id.c_str(), job.hardwareId.c_str()) != 0) {
            continue;
        }
        if (uninstall) {
            BOOL restart = FALSE;
            DWORD code = uninstall(path.c_str(), 0, nullptr, &restart);
            LogPrintf("  DriverStore Delete: %s, (0x%08lx), Reboot : %d", path.c_str(), code, restart);
            if (restart) *reboot = true;
        }
        DeleteLogged("  Delete INF File : %s", path);
        DeleteLogged("  Delete PNF File : %s", path.substr(0, path.size() - 4) + ".pnf");
    } while (FindNextFileA(find.get(), &data));
    for (size_t i = 0; i < job.entries.size(); ++i) DeleteLogged("  Delete SYS File : %s", InstalledFile(job, i));
    if (job.osCode >= 12) {
        for (size_t i = 0; i < job.entries.size(); ++i) {
            if (lstrcmpiA(job.entries[i].serviceName, "ZKUPTP") == 0) TakeDownHidFilter(InstalledFile(job, i));
        }
    }
    return true;
}

// The services of the package's drivers, once their devices are gone: with the files deleted
// next, a key left would name a file that is not there (and a reinstall would find a stale
// registration). A driver that still runs is asked to stop; a service that cannot stop yet is
// deleted once it does.
void DeleteDriverServices(const DriverJob& job) {
    qz::ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return;
    for (const SysFileEntry& e : job.entries) {
        if (!e.serviceName[0]) continue;
        qz::ServiceHandle service(
            OpenServiceA(manager.get(), e.serviceName, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE));
        if (!service) continue;
        SERVICE_STATUS status{};
        ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
        if (DeleteService(service.get()) || GetLastError() == ERROR_SERVICE_MARKED_FOR_DELETE) {
            LogPrintf("  Delete Service : %s", e.serviceName);
        } else {
            LogPrintf("  Delete Service : %s --> Error (0x%08lx)", e.serviceName, GetLastError());
        }
    }
}

uint32_t UninstallDriver(DriverJob& job) {
    const std::string& c = job.className;
    if (lstrcmpiA(c.c_str(), "USB") != 0 && lstrcmpiA(c.c_str(), "System") != 0 && lstrcmpiA(c.c_str(), "Ports") != 0) {
        return kSetupNoProcess;
    }
    GetDriverSysFiles(job);
    bool reboot = false;
    if (!RemoveDevices(job, &reboot)) return kSetupRemoveFailed;
    // The services first: a driver still loaded holds its file.
    DeleteDriverServices(job);
    if (!RemoveDriverPackage(job, &reboot)) LogPrintf("  Driver's File isn't Found.");
    if (reboot) {
        LogPrintf("  Driver's reboot is required.");
        return kSetupRestartRequired;
    }
    return kSetupSuccess;
}

// Steps up to the check of a connected device; true when the run ends there with *result.
bool CheckDriver(DriverJob& job, uint32_t* result) {
    uint32_t mode = job.request->mode & 0xFF;
    LogPrintf("[1] Check Driver Installed");
    job.installed = lstrcmpiA(job.className.c_str(), "NetTrans") == 0 ? IsServiceInstalled(job.hardwareId.c_str()) != 0
                                                                       : Drivers().DeviceExists(job.hardwareId.c_str());
    if (mode == kModeInstalledCheck) {
        *result = job.installed ? kSetupInstalled : kSetupNotInstalled;
        return true;
    }
    if (lstrcmpiA(job.className.c_str(), "NetTrans") != 0) {
        LogPrintf("[2] Get Driver Information");
        ThreePartVersion offered, installed;
        if (!ReadInfDriverVersion(job.request->InfFile, offered)) {
            *result = kSetupRegistryReadFailed;
            return false;
        }
        std::string text;
        if (job.installed && Drivers().InstalledDriverVersion(job.hardwareId.c_str(), text)) {
            installed = ParseThreePartVersion(text.c_str());
        }
        if (mode == kModeVersionCheck) {
            *result = VersionCheckResult(installed, offered);
            return true;
        }
    } else if (mode == kModeVersionCheck) {
        *result = kSetupSameInstalled;
        return true;
    }
    LogPrintf("[3] Check Driver Connection");
    std::string service = job.entries[0].serviceName;
    if (lstrcmpiA(service.c_str(), "ZKSPE") == 0) service = "ZKUPTP";
    service = Lower(service);
    if ((service.find("uptp") != std::string::npos || service.find("vbmgr") != std::string::npos) &&
        Drivers().IsDriverConnected(service.c_str())) {
        *result = kSetupInConnection;
        return true;
    }
    return false;
}

// The run from the INF checks to the install or removal; true when it ended at a check.
bool RunDriverRequest(DriverJob& job, uint32_t* result) {
    LogPrintf("  System Folder  : %s", SystemFolder().c_str());
    LogPrintf("  Windows Folder : %s", WindowsFolder().c_str());
    job.osCode = GetOsVersionCode(&job.osFlags);
    if (job.osCode < 4) {
        *result = kSetupNotTargetOs;
        return true;
    }
    int count = CountSourceDiskFiles(job.request->InfFile);
    if (count == 0) {
        *result = kSetupNotTargetOs;  // no driver files for this system
        return true;
    }
    job.entries.assign(static_cast<size_t>(count), SysFileEntry{});
    if (!ParseDriverInf(job.osCode, job.osFlags, job.request->InfFile, job.request->TargetOS, job.className,
                        job.hardwareId, job.entries.data(), count) ||
        !FileExists(job.request->InfFile)) {
        *result = kSetupFileMissing;
        return false;
    }
    // A removal takes the installed driver files, found through their services: the package's
    // own files need not be beside its INF (the installed copy of the INF stands alone).
    bool removal = (job.request->mode & 0xFF) == kModeUninstall;
    for (const SysFileEntry& e : job.entries) {
        if (!removal && !FileExists(e.sysPath)) {
            *result = kSetupFileMissing;
            return false;
        }
    }
    LogPrintf("  InfFile     : %s", job.request->InfFile);
    LogPrintf("  Hardware ID : %s", job.hardwareId.c_str());
    LogPrintf("  Class       : %s", job.className.c_str());
    LogPrintf("  Mode        : %04x", static_cast<unsigned>(job.request->mode));
    LogPrintf("  Size        : %u", static_cast<unsigned>(job.request->size));
    for (size_t i = 0; i < job.entries.size(); ++i) {
        LogPrintf("  %d. Service, SysFile : %s - %s", static_cast<int>(i), job.entries[i].serviceName,
                  job.entries[i].sysPath);
    }
    if (CheckDriver(job, result)) return true;
    if (*result != kSetupSuccess) return false;
    uint32_t mode = job.request->mode & 0xFF;
    if (mode == kModeInstall) {
        LogPrintf("[4] Install Driver");
        *result = InstallDriver(job);
    } else if (mode == kModeUninstall) {
        LogPrintf("[4] Uninstall Driver");
        *result = UninstallDriver(job);
    }
    return false;
}

}  // namespace

int ZkSetupDriver(HWND window, const DriverRequest* request, uint32_t* result) {
    if (!result) return 0;
    LogPrintf("--- ZkSetupDriver() ---");
    *result = kSetupSuccess;
    bool ended;
    if (!request || request->size == 0 || !request->InfFile[0] || !memchr(request->InfFile, 0, sizeof request->InfFile)) {
        *result = kSetupBadArgument;
        ended = false;
    } else {
        DriverJob job{window, request, 0, 0, {}, {}, {}, {}, false};
        try {
            ended = RunDriverRequest(job, result);
        } catch (const std::bad_alloc&) {
            *result = kSetupOutOfMemory;
            ended = false;
        }
    }
    char text[128];
    GetResultText(*result, text, sizeof text);
    LogPrintf("---ZkSetupDriver(%s)---", text);
    return ended ? 1 : 0;
}

int EnumComPorts(char** portNames, char** friendlyNames, int max) {
    int n = 0;
    for (const ComPortInfo& port : Drivers().ListComPorts()) {
        if (n >= max) break;
        auto copy = [](const std::string& s) {
            char* p = static_cast<char*>(LocalAlloc(LPTR, s.size() + 1));
            if (p) std::memcpy(p, s.c_str(), s.size() + 1);
            return p;
        };
        if (portNames) portNames[n] = copy(port.portName);
        if (friendlyNames) friendlyNames[n] = copy(port.friendlyName);
        ++n;
    }
    return n;
}

int IsDriverConnected(const char* name) { return Drivers().IsDriverConnected(name) ? 1 : 0; }
