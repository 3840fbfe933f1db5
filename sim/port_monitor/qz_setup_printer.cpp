// A printer of the real (Wine's) spooler for the setup tests (never shipped):
//   qz_setup_printer.exe add NAME PORT   a printer on a stand-in driver, with its Devices entry
//   qz_setup_printer.exe port NAME       prints the printer's port
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kDriver[] = "QZ Setup Test Driver";
constexpr char kDevicesKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";

bool WriteFileText(const std::string& path, const char* text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(file);
    return true;
}

// Three placeholder files are enough for the spooler to hold printers.
bool AddDriver() {
    char temp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "qz_printer_driver";
    CreateDirectoryA(folder.c_str(), nullptr);
    std::string files[3] = {folder + "\\qzsdrv.dll", folder + "\\qzscfg.dll", folder + "\\qzsdata.txt"};
    for (const auto& f : files) WriteFileText(f, "x");
    DRIVER_INFO_3A info{};
    info.cVersion = 3;
    info.pName = const_cast<char*>(kDriver);
    info.pDriverPath = const_cast<char*>(files[0].c_str());
    info.pConfigFile = const_cast<char*>(files[1].c_str());
    info.pDataFile = const_cast<char*>(files[2].c_str());
    return AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&info), APD_COPY_NEW_FILES) ||
           GetLastError() == ERROR_PRINTER_DRIVER_ALREADY_INSTALLED;
}

int Add(const char* name, const char* port) {
    if (!AddDriver()) {
        printf("driver error %lu\n", GetLastError());
        return 1;
    }
    PRINTER_INFO_2A info{};
    info.pPrinterName = const_cast<char*>(name);
    info.pPortName = const_cast<char*>(port);
    info.pDriverName = const_cast<char*>(kDriver);
    info.pPrintProcessor = const_cast<char*>("WinPrint");
    info.pDatatype = const_cast<char*>("RAW");
    HANDLE printer = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&info));
    if (!printer) {
        printf("printer error %lu\n", GetLastError());
        return 1;
    }
    ClosePrinter(printer);
    std::string device = std::string("winspool,") + port;
    RegSetKeyValueA(HKEY_CURRENT_USER, kDevicesKey, name, REG_SZ, device.c_str(), static_cast<DWORD>(device.size() + 1));
    printf("added\n");
    return 0;
}

int Port(const char* name) {
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>(name), &printer, nullptr)) {
        printf("open error %lu\n", GetLastError());
        return 1;
    }
    DWORD needed = 0;
    GetPrinterA(printer, 2, nullptr, 0, &needed);
    std::string block(needed + 8, '\0');
    int rc = 1;
    if (needed && GetPrinterA(printer, 2, reinterpret_cast<BYTE*>(block.data()), needed, &needed)) {
        auto* info = reinterpret_cast<PRINTER_INFO_2A*>(block.data());
        printf("%s\n", info->pPortName ? info->pPortName : "");
        rc = 0;
    }
    ClosePrinter(printer);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "add") == 0) return Add(argv[2], argv[3]);
    if (argc == 3 && strcmp(argv[1], "port") == 0) return Port(argv[2]);
    printf("usage: qz_setup_printer add NAME PORT | port NAME\n");
    return 2;
}
