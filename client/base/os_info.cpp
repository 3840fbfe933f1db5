#include "os_info.h"

#include <os_version_system.h>

#include "text_util.h"

#include <cstdio>

int ServicePackFromText(const char* servicePackText) {
    return servicePackText ? static_cast<int>(qz::ServicePackFromText(servicePackText)) : 0;
}

int GetOsCode(uint32_t* flags, int* servicePack) {
    qz::SystemOsVersionQuery<char> system;
    qz::OsCodeResult r = qz::OsCodeByVersionRecord(system, qz::OsCodeScale::UpToVista);
    if (flags) *flags = r.flags;
    if (servicePack) *servicePack = static_cast<int>(r.servicePack);
    return r.code;
}

std::string OsNameText(int code, uint32_t flags, int servicePack) {
    char text[96];
    if (code > 0 && code <= kOsVista) {
        CopyCut(qz::OsCodeName(code), text);
    } else {
        std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(code));
    }
    std::string name = text;
    if (flags & kOsFlag64Bit) name += "(x64)";
    std::snprintf(text, sizeof text, " Service Pack %d", servicePack);
    return name + text;
}

std::string OsFlagsText(uint32_t flags) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(flags));
    std::string result = text;
    if (flags & kOsFlagFirewall) result += "(FireWall)";
    return result;
}
