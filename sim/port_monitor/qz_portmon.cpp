// A stand-in printer port monitor for the setup tests (never shipped): the spooler loads it
// through AddMonitor like any port monitor. Its ports are the sub-keys of its key's "Ports",
// which the setup writes; it lists them and deletes one when the spooler asks.
//
// The spooler may call the functions in the form with the monitor handle first or in the older
// form without it: the handle this monitor gives out tells the two apart (x64 passes the first
// four arguments in registers, so a call with one argument fewer reads nothing off the stack).
#include <windows.h>
#include <winspool.h>
#include <winsplp.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kPortsKey[] = L"System\\CurrentControlSet\\Control\\Print\\Monitors\\QZ Stand-in Port\\Ports";
constexpr wchar_t kMonitorName[] = L"QZ Stand-in Port";
HANDLE const kOwnHandle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x51AB));

std::vector<std::wstring> PortNames() {
    std::vector<std::wstring> names;
    HKEY ports = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPortsKey, 0, KEY_READ, &ports) != ERROR_SUCCESS) return names;
    wchar_t name[260];
    for (DWORD i = 0;; ++i) {
        DWORD chars = 260;
        if (RegEnumKeyExW(ports, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        names.emplace_back(name);
    }
    RegCloseKey(ports);
    return names;
}

// Level 1 or 2 records with their strings packed at the end of the buffer.
BOOL FillPorts(DWORD level, BYTE* out, DWORD size, DWORD* needed, DWORD* returned) {
    std::vector<std::wstring> names = PortNames();
    size_t record = level == 1 ? sizeof(PORT_INFO_1W) : sizeof(PORT_INFO_2W);
    size_t total = names.size() * record;
    for (const auto& n : names) total += (n.size() + 1 + (level == 2 ? wcslen(kMonitorName) + 1 : 0)) * sizeof(wchar_t);
    *needed = static_cast<DWORD>(total);
    *returned = 0;
    if (level != 1 && level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    if (!out || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    BYTE* text = out + total;
    auto pack = [&](const wchar_t* s) {
        size_t bytes = (wcslen(s) + 1) * sizeof(wchar_t);
        text -= bytes;
        memcpy(text, s, bytes);
        return reinterpret_cast<wchar_t*>(text);
    };
    for (size_t i = 0; i < names.size(); ++i) {
        if (level == 1) {
            reinterpret_cast<PORT_INFO_1W*>(out)[i].pName = pack(names[i].c_str());
        } else {
            PORT_INFO_2W& p = reinterpret_cast<PORT_INFO_2W*>(out)[i];
            p = {};
            p.pPortName = pack(names[i].c_str());
            p.pMonitorName = pack(kMonitorName);
            p.fPortType = PORT_TYPE_WRITE;
        }
    }
    *returned = static_cast<DWORD>(names.size());
    return TRUE;
}

// Every argument as wide as a register, read as the form the caller used says.
BOOL WINAPI EnumPortsEither(HANDLE a, ULONG_PTR b, ULONG_PTR c, ULONG_PTR d, ULONG_PTR e, ULONG_PTR f, ULONG_PTR g) {
    if (a == kOwnHandle) {
        return FillPorts(static_cast<DWORD>(c), reinterpret_cast<BYTE*>(d), static_cast<DWORD>(e),
                         reinterpret_cast<DWORD*>(f), reinterpret_cast<DWORD*>(g));
    }
    // The older form: (name, level, buffer, size, needed, returned).
    return FillPorts(static_cast<DWORD>(b), reinterpret_cast<BYTE*>(c), static_cast<DWORD>(d), reinterpret_cast<DWORD*>(e),
                     reinterpret_cast<DWORD*>(f));
}

BOOL WINAPI DeletePort(HANDLE a, LPWSTR, HWND c, LPWSTR d) {
    const wchar_t* port = a == kOwnHandle ? d : reinterpret_cast<const wchar_t*>(c);
    if (!port || !*port || wcschr(port, L'\\')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::wstring key = std::wstring(kPortsKey) + L"\\" + port;
    LONG rc = RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
    if (rc != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(rc));
    return rc == ERROR_SUCCESS;
}

BOOL WINAPI OpenPort(HANDLE, LPWSTR, PHANDLE handle) {
    if (handle) *handle = nullptr;
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

VOID WINAPI Shutdown(HANDLE) {}

MONITOR2 g_monitor = [] {
    MONITOR2 m{};
    m.cbSize = sizeof m;
    m.pfnEnumPorts = reinterpret_cast<decltype(m.pfnEnumPorts)>(reinterpret_cast<void*>(EnumPortsEither));
    m.pfnOpenPort = OpenPort;
    m.pfnDeletePort = DeletePort;
    m.pfnShutdown = Shutdown;
    return m;
}();

}  // namespace

extern "C" __declspec(dllexport) LPMONITOR2 WINAPI InitializePrintMonitor2(PMONITORINIT, PHANDLE monitor) {
    if (monitor) *monitor = kOwnHandle;
    return &g_monitor;
}
