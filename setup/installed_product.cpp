#include "installed_product.h"

#include "script_text.h"
#include "uninstall_key.h"

#include <cstdio>

std::string ProductUninstallKey(const SetupContext* c, const std::string& app) {
    std::string log = app + "_UNINSTLOG";
    std::string name = ReadIniValue(c->copyFileIni, log, "REGISTKEY", 127);
    if (name.empty()) return "";
    if (c->modeBits & kModeNoArpEntry) return ReadIniValue(c->copyFileIni, log, "UNINSTALLPATH", 127);
    return std::string(kUninstallKey) + "\\" + name;
}

std::string InstalledProductVersion(const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "";
    char text[128] = "";
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    LONG read = RegQueryValueExA(handle, "DisplayVersion", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    std::string version;
    if (read == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        text[size < sizeof text ? size : sizeof text - 1] = '\0';
        version = text;
        DWORD packed = 0;
        size = sizeof packed;
        if (RegQueryValueExA(handle, "Version", nullptr, &type, reinterpret_cast<BYTE*>(&packed), &size) ==
                ERROR_SUCCESS && type == REG_DWORD) {
            char formatted[48];
            snprintf(formatted, sizeof formatted, "%lu.%lu.%lu", packed >> 24, (packed >> 16) & 0xFF, packed & 0xFFFF);
            version = formatted;
        }
    }
    RegCloseKey(handle);
    return version;
}
