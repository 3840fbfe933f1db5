// A scripted spooler with the suite's port monitor in it.
#pragma once

#include "platform_stand_ins.h"

#include <windows.h>

#include <set>
#include <string>
#include <vector>

// The spooler with the suite's port monitor in it: deleting a port removes its key, as the
// monitor does.
class FakeSpooler final : public SpoolerPlatform {
public:
    explicit FakeSpooler(std::string portsKey = "") : portsKey_(std::move(portsKey)) { UseSpooler(this); }
    ~FakeSpooler() override { UseSpooler(nullptr); }
    bool PortExists(const char* name) override { return ports.count(name) > 0; }
    std::vector<PrinterOnPort> ListPrinters() override { return printers; }
    using SpoolerPlatform::MovePrinter;
    bool MovePrinter(const std::wstring& printer, const std::wstring& port) override {
        ++moves;
        if (refusedPorts.count(port)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        for (auto& p : printers) {
            if (p.printer == printer) {
                p.port = port;
                return true;
            }
        }
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return false;
    }
    bool RemovePort(const char* name) override {
        deleted.push_back(name);
        ports.erase(name);
        return RegDeleteTreeA(HKEY_LOCAL_MACHINE, (portsKey_ + "\\" + name).c_str()) == ERROR_SUCCESS;
    }
    bool MonitorExists(const char* name) override { return monitors.count(name) > 0; }
    unsigned long InstallMonitor(const char* name, const char* environment, const char* dll) override {
        added.push_back(std::string(name) + "|" + environment + "|" + dll);
        monitors.insert(name);
        return ERROR_SUCCESS;
    }
    bool RemoveMonitor(const char*, const char* name) override { return monitors.erase(name) > 0; }
    bool HasQueuedJob(const std::wstring& printer) override { return busyPrinters.count(printer) > 0; }

    std::set<std::string> ports;
    std::set<std::string> monitors;
    std::set<std::wstring> busyPrinters;
    std::set<std::wstring> refusedPorts;  // no printer can be put on these
    int moves = 0;
    std::vector<std::string> added;  // "name|environment|dll"
    std::vector<PrinterOnPort> printers;
    std::vector<std::string> deleted;

private:
    std::string portsKey_;
};

