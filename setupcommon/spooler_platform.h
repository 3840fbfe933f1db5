// The print spooler as the port-monitor steps use it. The production version passes each call
// to winspool (where Wine lacks a level, it says so beside the call); the suite's port monitor
// is not in Wine's spooler, so the steps' logic is also run against a scripted one.
#pragma once

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

// As the spooler holds them: names may hold characters that no code page has.
struct PrinterOnPort {
    std::wstring printer;
    std::wstring port;
};

class SpoolerPlatform {
public:
    virtual ~SpoolerPlatform() = default;
    // EnumPorts at level 1 holds the port (any case).
    virtual bool PortExists(const char* name) = 0;
    virtual std::vector<PrinterOnPort> ListPrinters() = 0;
    // Puts a printer on another port (SetPrinter); nothing else of the printer changes. On a
    // failure the last error says why (ERROR_INVALID_PRINTER_NAME: no such printer).
    virtual bool MovePrinter(const std::wstring& printer, const std::wstring& port) = 0;
    // The same with names in the code page (a printer whose name it cannot hold is not found).
    bool MovePrinter(const char* printer, const char* port);
    virtual bool RemovePort(const char* name) = 0;
    // EnumMonitors at level 1 holds a monitor of exactly that name.
    virtual bool MonitorExists(const char* name) = 0;
    // AddMonitor at level 2: ERROR_SUCCESS or the error.
    virtual unsigned long InstallMonitor(const char* name, const char* environment, const char* dll) = 0;
    virtual bool RemoveMonitor(const char* environment, const char* name) = 0;
    // The printer's queue holds a job (EnumJobs, the first four at level 1).
    virtual bool HasQueuedJob(const std::wstring& printer) = 0;
};

// The system's spooler, every call passed straight to winspool.
class SystemSpoolerPlatform : public SpoolerPlatform {
public:
    bool PortExists(const char* name) override;
    std::vector<PrinterOnPort> ListPrinters() override;
    using SpoolerPlatform::MovePrinter;
    bool MovePrinter(const std::wstring& printer, const std::wstring& port) override;
    bool RemovePort(const char* name) override;
    bool MonitorExists(const char* name) override;
    unsigned long InstallMonitor(const char* name, const char* environment, const char* dll) override;
    bool RemoveMonitor(const char* environment, const char* name) override;
    bool HasQueuedJob(const std::wstring& printer) override;
};

// The spooler the port-monitor steps work on; the programs' one is the system's
// (system_platforms.cpp).
SpoolerPlatform& Spooler();
