#include "driver_use_count.h"

#include "driver_installer.h"
#include "driver_platform.h"
#include "setup_log.h"

#include <code_page_text.h>
#include <win_handles.h>

#include <cstring>
#include <string>

int BusDriverRemovable = 1;

namespace {

const char kTopKey[] = "Software\\Zkuptp Driver";
constexpr int kComClearRounds = 30;
constexpr int kMaxComPorts = 256;

DWORD ReadCount(HKEY key, const char* name) {
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        return 0;
    }
    return value;
}

bool WriteCount(HKEY key, const char* name, DWORD value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

bool KeyExists(HKEY root, const std::string& path) {
    qz::RegKey key;
    return RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

bool AnyComPortOfTheDriver() {
    char* ports[kMaxComPorts] = {};
    char* names[kMaxComPorts] = {};
    int n = EnumComPorts(ports, names, kMaxComPorts);
    bool found = false;
    for (int i = 0; i < n; ++i) {
        if (names[i] && _strnicmp(names[i], "zkspe driver", 12) == 0) found = true;
        LocalFree(ports[i]);
        LocalFree(names[i]);
    }
    return found;
}

}  // namespace

bool IsUseCountName(const char* name, bool application) {
    if (!name || !*name) return false;
    size_t length = strlen(name);
    if (length > (application ? 255u : 63u) || name[0] == ' ' || name[length - 1] == ' ') return false;
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    }
    return true;
}

int CountDriverUser(const char* application, const char* driver) {
    if (!IsUseCountName(application, true) || !IsUseCountName(driver, false)) {
        LogPrintf("  Count Driver : a name is refused (%s, %s)", application ? application : "",
                  driver ? driver : "");
        return 0;
    }
    qz::RegKey top, app;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kTopKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, top.put(), nullptr) !=
            ERROR_SUCCESS ||
        RegCreateKeyExA(top.get(), application, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, app.put(), nullptr) !=
            ERROR_SUCCESS) {
        return 0;
    }
    DWORD type = 0;
    if (RegQueryValueExA(app.get(), driver, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS) return 1;  // counted
    // The count first: an application marked as counted but not counted would never be.
    const DWORD count = ReadCount(top.get(), driver);
    if (!WriteCount(top.get(), driver, count + 1)) return 0;
    if (WriteCount(app.get(), driver, 1)) return 1;
    WriteCount(top.get(), driver, count);
    return 0;
}

int ReleaseDriverUser(const char* application, const char* driver, BOOL checkOnly) {
    if (!IsUseCountName(application, true) || !IsUseCountName(driver, false)) {
        LogPrintf("  Check Driver : a name is refused (%s, %s)", application ? application : "",
                  driver ? driver : "");
        return 0;
    }
    LogPrintf(checkOnly ? "  Check Driver (Use Confirmation)" : "  Check Driver (Including the deletion)");
    LogPrintf("    Driver      = %s", driver);
    LogPrintf("    Application = %s", application);
    qz::RegKey top;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kTopKey, 0, KEY_ALL_ACCESS, top.put()) != ERROR_SUCCESS) return 0;
    // Every other application's key keeps the driver: the names are compared as the registry
    // holds them, and a key that cannot be read counts as another application's.
    bool removable = true;
    const std::wstring own = qz::CodePageToWide(application);
    for (DWORD i = 0;; ++i) {
        wchar_t sub[256] = {};
        DWORD chars = 256;
        const LONG result = RegEnumKeyExW(top.get(), i, sub, &chars, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        LogPrintf("     Use Zkuptp Driver Application : %s", qz::WideToCodePage(sub).c_str());
        if (result != ERROR_SUCCESS || own != sub) removable = false;
        if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) break;
    }
    bool comClear = lstrcmpiA(driver, "Zkspe Driver") == 0 && ReadCount(top.get(), driver) == 1;
    bool bus = lstrcmpiA(driver, "ZKUPTP Driver") == 0;
    if (bus && lstrcmpiA(application, "ZK Tessora") != 0 &&
        KeyExists(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZK Tessora")) {
        removable = false;
    }
    LogPrintf(removable ? "    Driver = Remove the %s." : "    Driver = I do not remove the %s.", driver);
    LogPrintf(comClear ? "    ComClear = Clears the %s." : "    ComClear = I do not make clear the %s.", driver);
    if (checkOnly) return removable ? 1 : 0;
    if (comClear) Zkuptp_AllClearComInfo();
    DWORD count = ReadCount(top.get(), driver);
    if (count > 0) --count;
    WriteCount(top.get(), driver, count);
    LogPrintf("    %s is the number of %d.", driver, static_cast<int>(count));
    if (bus) {
        std::string appKey = std::string(kTopKey) + "\\" + application;
        LogPrintf("  Delete : HKEY_LOCAL_MACHINE, %s", appKey.c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, appKey.c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, appKey.c_str());
        if (removable) {
            top.reset();
            RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTopKey);
            RegDeleteKeyA(HKEY_LOCAL_MACHINE, kTopKey);
        }
    }
    return 1;
}

int Zkuptp_AllClearComInfo() {
    static const BYTE kClearAll[8] = {0, 0, 0, 0, 0, 0, 0xFF, 0};
    if (!Drivers().SendDeviceControl("zkuptp", ZkuptpClearComPorts, kClearAll, sizeof kClearAll)) return 1;
    // The COM port devices go away a moment after the bus driver has dropped them.
    for (int round = 0; round < kComClearRounds && AnyComPortOfTheDriver(); ++round) {
        LogPrintf("    Zkuptp_AllClearComInfo [zkspe driver] exists.");
        Sleep(1000);
    }
    return 1;
}

HANDLE OpenDriverDevice(const char* name) {
    std::string path = std::string("\\\\.\\") + (name ? name : "");
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                       nullptr);
}

int CloseDriverDevice(HANDLE device) {
    if (device && device != INVALID_HANDLE_VALUE) CloseHandle(device);
    return 1;
}
