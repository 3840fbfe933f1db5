#include "service_installer.h"

#include "driver_inf.h"
#include "os_info.h"
#include "path_helpers.h"
#include "registry_value.h"
#include "setup_log.h"
#include "setup_result.h"
#include "version_info.h"

#include <code_page_text.h>
#include <win_handles.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPollMs = 1000;

// ANSI text in UTF-16, as the narrow service functions convert it; with a byte count the
// zero bytes inside (a multi-string's) are kept.
std::wstring Wide(const char* text, int bytes = -1) { return qz::CodePageToWide(text, bytes); }

using qz::ServiceHandle;

std::string ParametersKey(const char* name) {
    return std::string("System\\CurrentControlSet\\Services\\") + name + "\\Parameters";
}

// Waits while the service is in `pending`, polling once a second, at most the limit.
// False when the wait timed out.
bool WaitWhile(SC_HANDLE service, DWORD pending, SERVICE_STATUS& status) {
    for (DWORD waited = 0; status.dwCurrentState == pending; waited += kPollMs) {
        if (waited >= kServicePendingLimitMs) {
            LogPrintf("  Service wait timed out (state %lu).", status.dwCurrentState);
            return false;
        }
        Sleep(kPollMs);
        if (!QueryServiceStatus(service, &status)) return true;
    }
    return true;
}

// Success and the answers of the checks, as opposed to errors.
bool EndedNormally(uint32_t result) {
    switch (result) {
    case kSetupSuccess: case kSetupNotTargetOs: case kSetupOlderInstalled: case kSetupSameInstalled:
    case kSetupNewerInstalled: case kSetupNotInstalled: case kSetupInstalled:
        return true;
    default:
        return false;
    }
}

void LogFolders() {
    char path[MAX_PATH] = "";
    GetSystemDirectoryA(path, sizeof path);
    LogPrintf("  System Folder  : %s", path);
    GetWindowsDirectoryA(path, sizeof path);
    LogPrintf("  Windows Folder : %s", path);
}

uint32_t InstallRun(const char* name, const char* programPath, const char* description, const char* tail,
                    const char* dependencies, DWORD dependenciesLength, uint32_t mode) {
    if (GetOsVersionCode(nullptr) < 5) return kSetupNotTargetOs;
    if (!FileExists(programPath)) return kSetupFileMissing;
    LogPrintf("[1] Check Service Information");
    bool installed = IsServiceInstalled(name) != 0;
    LogPrintf(installed ? "  --> Service is Over Write." : "  --> Service is New Write.");
    if ((mode & 0xFF) == kModeInstalledCheck) return installed ? kSetupInstalled : kSetupNotInstalled;
    LogPrintf("[2] Get Service Version Information");
    char installedText[260] = "", offeredText[260] = "", versionText[260] = "";
    if (!GetServiceVersions(name, programPath, installed, installedText, offeredText, versionText,
                            sizeof versionText)) {
        return kSetupRegistryReadFailed;
    }
    uint32_t check = VersionCheckResult(ParseThreePartVersion(installedText), ParseThreePartVersion(offeredText));
    LogPrintf(check == kSetupNewerInstalled   ? "  --> Version is higher than New."
              : check == kSetupOlderInstalled ? "  --> Version is higher than Original."
                                              : "  --> Version is same.");
    if ((mode & 0xFF) == kModeVersionCheck) return check;
    // An installed service is stopped and changed where it stands, not deleted and made again:
    // what it keeps in its key stays, and when the change cannot be made the old service is
    // started again as it was.
    LogPrintf("[3] Uninstall Service");
    if (installed) {
        if (!StopService(name)) return kSetupRemoveFailed;
        LogPrintf("  Service Uninstall.");
    }
    LogPrintf("[4] Install Service");
    int made = installed ? ChangeAndStartService(name, programPath, description, tail, dependencies, dependenciesLength)
                         : CreateAndStartService(name, programPath, description, tail, dependencies, dependenciesLength);
    if (!made) return kSetupInstallFailed;
    LogPrintf("  Service Install.");
    if (!SetServiceProductVersion(name, versionText)) return kSetupRegistryWriteFailed;
    if (made == kServiceNotStarted) {
        LogPrintf("  Service Start failed.");
        return kSetupInstalledStartFailed;
    }
    return kSetupSuccess;
}

}  // namespace

int IsServiceInstalled(const char* name) {
    if (!name || !*name) return 0;
    ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ENUMERATE_SERVICE));
    if (!manager) return 0;
    // The names as the service control manager holds them: a name the code page cannot hold
    // would come back from the 8-bit call with '?' in it and could pass for another.
    DWORD needed = 0, count = 0, resume = 0;
    const DWORD kinds = SERVICE_WIN32 | SERVICE_DRIVER;
    EnumServicesStatusW(manager.get(), kinds, SERVICE_STATE_ALL, nullptr, 0, &needed, &count, &resume);
    if (needed == 0) return 0;
    std::vector<uint64_t> buffer((needed + 1024) / sizeof(uint64_t) + 1);
    resume = 0;
    if (!EnumServicesStatusW(manager.get(), kinds, SERVICE_STATE_ALL,
                             reinterpret_cast<ENUM_SERVICE_STATUSW*>(buffer.data()),
                             static_cast<DWORD>(buffer.size() * sizeof(uint64_t)), &needed, &count, &resume)) {
        return 0;
    }
    const std::wstring wanted = Wide(name);
    auto* services = reinterpret_cast<ENUM_SERVICE_STATUSW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (services[i].lpServiceName && lstrcmpiW(services[i].lpServiceName, wanted.c_str()) == 0) return 1;
    }
    return 0;
}

int GetServiceVersions(const char* name, const char* programPath, BOOL installed, char* installedVersion,
                       char* newVersion, char* versionText, size_t size) {
    if (!name || !programPath || !installedVersion || !newVersion || !versionText || size == 0) return 0;
    char text[260] = "";
    if (!GetFileVersionString(text, programPath, "FileVersion") || !text[0]) lstrcpyA(text, "0.0.0.0");
    lstrcpynA(versionText, text, static_cast<int>(size));
    lstrcpynA(newVersion, text, static_cast<int>(size));
    LogPrintf("File version %s", text);
    installedVersion[0] = 0;
    if (installed) {
        char recorded[260] = "";
        DWORD bytes = sizeof recorded - 1, type = 0;
        if (ReadRegistryValue(HKEY_LOCAL_MACHINE, ParametersKey(name).c_str(), "ProductVersion", recorded, &bytes,
                              &type) &&
            type == REG_SZ) {
            recorded[bytes < sizeof recorded ? bytes : sizeof recorded - 1] = 0;
            lstrcpynA(installedVersion, recorded, static_cast<int>(size));
        }
        LogPrintf("Existing file version %s", installedVersion);
    }
    return 1;
}

int SetServiceProductVersion(const char* name, const char* text) {
    if (!name || !text) return 0;
    return WriteRegistryValue(HKEY_LOCAL_MACHINE, ParametersKey(name).c_str(), "ProductVersion", text,
                              static_cast<DWORD>(std::strlen(text) + 1), REG_SZ);
}

namespace {

// What the service is registered with, as UTF-16 for the wide calls.
struct ServiceConfig {
    std::wstring name;
    std::wstring command;
    std::wstring depends;  // a multi-string; empty for none
};

// The texts converted as the narrow calls would: Wine's CreateServiceA keeps only the first name
// of a dependency list. False for a dependency list beyond all reason.
bool MakeConfig(const char* name, const char* programPath, const char* commandLineTail, const char* dependencies,
                DWORD dependenciesLength, ServiceConfig& config) {
    constexpr DWORD kMaxDependencyBytes = 0x10000;
    if (dependenciesLength > kMaxDependencyBytes) return false;
    std::string command = std::string("\"") + programPath + "\" /service" + (commandLineTail ? commandLineTail : "");
    std::vector<char> depends;
    if (dependencies && dependenciesLength) {
        depends.assign(dependenciesLength + 1, 0);
        std::memcpy(depends.data(), dependencies, dependenciesLength);
    }
    config.name = Wide(name);
    config.command = Wide(command.c_str());
    config.depends = Wide(depends.data(), static_cast<int>(depends.size()));
    return true;
}

// Sets the description (when given), starts the service and waits while it is start-pending.
int DescribeAndStart(SC_HANDLE service, const char* description) {
    if (description) {
        std::wstring text = Wide(description);
        SERVICE_DESCRIPTIONW value{text.data()};
        ChangeServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, &value);
    }
    if (!StartServiceW(service, 0, nullptr)) {
        LogPrintf("  StartService error(%lu).", GetLastError());
        return kServiceNotStarted;
    }
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service, &status) || !WaitWhile(service, SERVICE_START_PENDING, status) ||
        status.dwCurrentState != SERVICE_RUNNING) {
        LogPrintf("  Service state after the start: %lu.", status.dwCurrentState);
        return kServiceNotStarted;
    }
    return 1;
}

// The service stopped (or stopping no more); false when it could not be stopped.
bool StopOpenService(SC_HANDLE service) {
    SERVICE_STATUS status{};
    if (!QueryServiceStatus(service, &status)) return false;
    if (status.dwCurrentState != SERVICE_STOPPED && status.dwCurrentState != SERVICE_STOP_PENDING) {
        if (!ControlService(service, SERVICE_CONTROL_STOP, &status)) return false;
    }
    return WaitWhile(service, SERVICE_STOP_PENDING, status);
}

}  // namespace

int CreateAndStartService(const char* name, const char* programPath, const char* description,
                          const char* commandLineTail, const char* dependencies, DWORD dependenciesLength) {
    ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ServiceConfig config;
    if (!manager || !MakeConfig(name, programPath, commandLineTail, dependencies, dependenciesLength, config)) return 0;
    ServiceHandle service(CreateServiceW(manager.get(), config.name.c_str(), config.name.c_str(), SERVICE_ALL_ACCESS,
                                         SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                         config.command.c_str(), nullptr, nullptr,
                                         config.depends.empty() ? nullptr : config.depends.c_str(), nullptr, nullptr));
    if (!service) return 0;
    return DescribeAndStart(service.get(), description);
}

int ChangeAndStartService(const char* name, const char* programPath, const char* description,
                          const char* commandLineTail, const char* dependencies, DWORD dependenciesLength) {
    ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ServiceConfig config;
    if (!manager || !MakeConfig(name, programPath, commandLineTail, dependencies, dependenciesLength, config)) return 0;
    ServiceHandle service(OpenServiceW(manager.get(), config.name.c_str(), SERVICE_ALL_ACCESS));
    if (!service) return 0;
    // An empty group and an empty dependency list clear what the old registration had.
    const wchar_t kNone[2] = {0, 0};
    if (!ChangeServiceConfigW(service.get(), SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                              config.command.c_str(), L"", nullptr,
                              config.depends.empty() ? kNone : config.depends.c_str(), L"LocalSystem", L"",
                              config.name.c_str())) {
        LogPrintf("  ChangeServiceConfig error(%lu): the service is started as it was.", GetLastError());
        StartServiceW(service.get(), 0, nullptr);
        return 0;
    }
    return DescribeAndStart(service.get(), description);
}

int StopService(const char* name) {
    ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) return 0;
    ServiceHandle service(OpenServiceW(manager.get(), Wide(name).c_str(), SERVICE_ALL_ACCESS));
    return service && StopOpenService(service.get()) ? 1 : 0;
}

int StopAndDeleteService(const char* name) {
    ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) return 0;
    ServiceHandle service(OpenServiceW(manager.get(), Wide(name).c_str(), SERVICE_ALL_ACCESS));
    if (!service || !StopOpenService(service.get())) return 0;
    Sleep(kPollMs);
    return DeleteService(service.get()) ? 1 : 0;
}

int ZkServiceInstall(const char* name, const char* programPath, const char* description,
                     const char* commandLineTail, const char* dependencies, DWORD dependenciesLength, uint32_t mode,
                     uint32_t* result) {
    if (!result) return 0;
    LogPrintf("---ZkServiceInstall()---");
    LogFolders();
    if (!name || !*name || !programPath || !*programPath) {
        *result = kSetupBadArgument;
    } else {
        *result = InstallRun(name, programPath, description, commandLineTail, dependencies, dependenciesLength, mode);
    }
    LogPrintf("---ZkServiceInstall(%u)---", static_cast<unsigned>(*result));
    return EndedNormally(*result) ? 1 : 0;
}

int ZkServiceUninstall(const char* name, uint32_t* result) {
    if (!result) return 0;
    LogPrintf("---ZkServiceUninstall()---");
    LogFolders();
    if (!name || !*name) {
        *result = kSetupBadArgument;
    } else if (GetOsVersionCode(nullptr) < 5) {
        *result = kSetupNotTargetOs;
    } else {
        LogPrintf("[1] Check Service Information");
        if (!IsServiceInstalled(name)) {
            *result = kSetupNotInstalled;
        } else {
            LogPrintf("[2] Uninstall Service");
            *result = StopAndDeleteService(name) ? kSetupSuccess : kSetupRemoveFailed;
        }
    }
    LogPrintf("---ZkServiceUninstall(%u)---", static_cast<unsigned>(*result));
    return EndedNormally(*result) ? 1 : 0;
}
