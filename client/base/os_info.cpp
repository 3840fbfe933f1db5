#include "os_info.h"

#include <os_version_system.h>

#include "text_util.h"

#include <cstdio>

namespace {

qz::OsVersionRecord RecordOf(const OsVersionFacts& facts) {
    qz::OsVersionRecord record;
    record.platformId = facts.platformId;
    record.major = facts.major;
    record.minor = facts.minor;
    record.productType = facts.productType;
    record.servicePackMajor = facts.servicePackMajor;
    return record;
}

}  // namespace

int OsCodeFromVersion(const OsVersionFacts& facts, uint32_t* flags) {
    qz::OsCodeResult r = qz::OsCodeFromRecord(RecordOf(facts), facts.is64Bit, qz::OsCodeScale::UpToVista);
    if (flags) *flags = r.flags;
    return r.code;
}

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

void OsTexts(int code, uint32_t flags, int servicePack, char* name, size_t nameCap,
             char* flagsText, size_t flagsCap) {
    CopyCut(OsNameText(code, flags, servicePack), name, nameCap);
    CopyCut(OsFlagsText(flags), flagsText, flagsCap);
}
