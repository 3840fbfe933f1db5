#include "os_info.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_recordLock;  // guards g_recorded
RecordedOsVersion g_recorded;

const char* const kOsWords[18][2] = {
    {nullptr, nullptr}, {"95", "95"},         {"98", "98"},         {"ME", "ME"},           {"NT", "NT"},
    {"2K", "2K"},       {"XP", "XPX64"},      {"2003", "2003X64"},  {"VISTA", "VISTAX64"},  {"2008", "2008X64"},
    {"7", "7X64"},      {"2008R2", "2008R2X64"}, {"8", "8X64"},     {"2012", "2012X64"},    {"81", "81X64"},
    {"2012R2", "2012R2X64"}, {"10", "10X64"}, {"SERVER", "SERVERX64"}};

}  // namespace

int GetOsVersionCode(uint32_t* flags) {
    qz::OsCodeResult r = qz::ComputeOsCode(OsVersionSource());
    if (r.recorded) {
        std::lock_guard<std::mutex> guard(g_recordLock);
        g_recorded.major = r.major;
        g_recorded.minor = r.minor;
        g_recorded.servicePack = r.servicePack;
        lstrcpynA(g_recorded.servicePackText, r.servicePackText.c_str(), sizeof g_recorded.servicePackText);
    }
    if (flags) *flags = r.flags;
    return r.code;
}

RecordedOsVersion RecordedOsVersionValues() {
    std::lock_guard<std::mutex> guard(g_recordLock);
    return g_recorded;
}

bool IsVersionAtLeast(DWORD major, DWORD minor, WORD servicePack) {
    return OsVersionSource().IsAtLeast(major, minor, servicePack);
}
bool IsServerProduct() { return OsVersionSource().IsServer(); }
bool Is64BitWindows() { return OsVersionSource().Is64Bit(); }

int GetOsKeyWord(int code, uint32_t flags, char* buffer, size_t size) {
    if (code < 1 || code > 17 || !buffer || size == 0) return 0;
    const char* word = kOsWords[code][(flags & kOsFlag64Bit) ? 1 : 0];
    if (std::strlen(word) >= size) return 0;
    std::strcpy(buffer, word);
    return 1;
}

int GetOsDescription(char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    uint32_t flags = 0;
    int code = GetOsVersionCode(&flags);
    qz::OsVersionRecord ex;
    bool extended = OsVersionSource().GetExtendedVersion(ex);
    std::string text = qz::OsDescriptionText(code, flags, extended ? &ex : nullptr,
                                             qz::OsTextWithoutRecord::SpacedWithServicePack,
                                             RecordedOsVersionValues().servicePack);
    if (text.size() < size) std::strcpy(buffer, text.c_str());
    return 1;
}
