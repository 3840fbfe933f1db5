#include "spooler_platform.h"

#include <code_page_text.h>

#include <cstdint>
#include <cwchar>
#include <vector>

namespace {

// The records of an EnumXxx call at the given level: sized first, then filled; empty (count 0)
// when either call fails.
template <typename Call>
std::vector<BYTE> Enum(Call call, DWORD& count) {
    DWORD needed = 0;
    count = 0;
    call(nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    if (!needed || !call(buffer.data(), needed, &needed, &count)) {
        count = 0;
        buffer.clear();
    }
    return buffer;
}

}  // namespace

bool SystemSpoolerPlatform::PortExists(const char* name) {
    DWORD count = 0;
    std::vector<BYTE> buffer = Enum([](BYTE* b, DWORD size, DWORD* needed, DWORD* n) {
        return EnumPortsW(nullptr, 1, b, size, needed, n);
    }, count);
    const std::wstring wanted = qz::CodePageToWide(name);
    auto* ports = reinterpret_cast<PORT_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (ports[i].pName && lstrcmpiW(ports[i].pName, wanted.c_str()) == 0) return true;
    }
    return false;
}

std::vector<PrinterOnPort> SystemSpoolerPlatform::ListPrinters() {
    DWORD count = 0;
    std::vector<BYTE> buffer = Enum([](BYTE* b, DWORD size, DWORD* needed, DWORD* n) {
        return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 5, b, size, needed, n);
    }, count);
    std::vector<PrinterOnPort> list;
    auto* printers = reinterpret_cast<PRINTER_INFO_5W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        list.push_back({printers[i].pPrinterName ? printers[i].pPrinterName : L"",
                        printers[i].pPortName ? printers[i].pPortName : L""});
    }
    return list;
}

namespace {

// The printer's record at a level, read into `block`; null when unreadable.
template <typename Record>
Record* ReadPrinter(HANDLE printer, DWORD level, std::vector<uint64_t>& block) {
    DWORD needed = 0;
    GetPrinterW(printer, level, nullptr, 0, &needed);
    block.assign(needed / sizeof(uint64_t) + 1, 0);
    if (!needed || !GetPrinterW(printer, level, reinterpret_cast<BYTE*>(block.data()), needed, &needed)) return nullptr;
    return reinterpret_cast<Record*>(block.data());
}

// The port goes in with the printer's own record at level 5, read afresh; Wine's SetPrinter
// knows no level 5 (the wide call says ERROR_INVALID_LEVEL, the 8-bit one fails without an
// error code): there it goes in with the level-2 record,
// whose security descriptor and device mode are left out (null leaves them as they are), so
// that the port is the only field that changes.
bool SetPrinterPort(HANDLE printer, const wchar_t* port) {
    std::vector<uint64_t> block;
    PRINTER_INFO_5W* record = ReadPrinter<PRINTER_INFO_5W>(printer, 5, block);
    if (!record) return false;
    record->pPortName = const_cast<wchar_t*>(port);
    SetLastError(ERROR_SUCCESS);
    if (SetPrinterW(printer, 5, reinterpret_cast<BYTE*>(record), 0)) return true;
    if (GetLastError() != ERROR_SUCCESS && GetLastError() != ERROR_INVALID_LEVEL) return false;
    PRINTER_INFO_2W* full = ReadPrinter<PRINTER_INFO_2W>(printer, 2, block);
    if (!full) return false;
    full->pPortName = const_cast<wchar_t*>(port);
    full->pSecurityDescriptor = nullptr;
    full->pDevMode = nullptr;
    return SetPrinterW(printer, 2, reinterpret_cast<BYTE*>(full), 0) != FALSE;
}

}  // namespace

bool SpoolerPlatform::MovePrinter(const char* printer, const char* port) {
    return MovePrinter(qz::CodePageToWide(printer), qz::CodePageToWide(port));
}

bool SystemSpoolerPlatform::MovePrinter(const std::wstring& printer, const std::wstring& port) {
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, &access)) return false;
    const bool ok = SetPrinterPort(handle, port.c_str());
    const DWORD error = GetLastError();
    ClosePrinter(handle);
    SetLastError(error);
    return ok;
}

bool SystemSpoolerPlatform::RemovePort(const char* name) {
    return ::DeletePortA(nullptr, nullptr, const_cast<char*>(name)) != FALSE;
}

bool SystemSpoolerPlatform::MonitorExists(const char* name) {
    DWORD count = 0;
    std::vector<BYTE> buffer = Enum([](BYTE* b, DWORD size, DWORD* needed, DWORD* n) {
        return EnumMonitorsW(nullptr, 1, b, size, needed, n);
    }, count);
    const std::wstring wanted = qz::CodePageToWide(name);
    auto* monitors = reinterpret_cast<MONITOR_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        if (monitors[i].pName && wcscmp(monitors[i].pName, wanted.c_str()) == 0) return true;
    }
    return false;
}

unsigned long SystemSpoolerPlatform::InstallMonitor(const char* name, const char* environment, const char* dll) {
    MONITOR_INFO_2A info{const_cast<char*>(name), const_cast<char*>(environment), const_cast<char*>(dll)};
    if (::AddMonitorA(nullptr, 2, reinterpret_cast<BYTE*>(&info))) return ERROR_SUCCESS;
    DWORD error = GetLastError();
    return error ? error : ERROR_GEN_FAILURE;
}

bool SystemSpoolerPlatform::RemoveMonitor(const char* environment, const char* name) {
    return ::DeleteMonitorA(nullptr, const_cast<char*>(environment), const_cast<char*>(name)) != FALSE;
}

bool SystemSpoolerPlatform::HasQueuedJob(const std::wstring& printer) {
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(printer.c_str()), &handle, nullptr)) return false;
    DWORD needed = 0, count = 0;
    EnumJobsW(handle, 0, 4, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> jobs(needed ? needed : 1);
    bool any = needed && EnumJobsW(handle, 0, 4, 1, jobs.data(), needed, &needed, &count) && count > 0;
    ClosePrinter(handle);
    return any;
}

