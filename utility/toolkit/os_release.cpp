#include "os_release.h"

#include <os_version_system.h>

#include <cwchar>
#include <string>

namespace {

qz::SystemOsVersionQuery<wchar_t> g_system;

}  // namespace

BOOL GetNativeSystemInfoDyn() { return g_system.Is64Bit() ? TRUE : FALSE; }

int GetOsCode(uint32_t* flags) {
    qz::OsCodeResult r = qz::ComputeOsCode(g_system);
    if (flags) *flags = r.flags;
    return r.code;
}

BOOL GetOsName(wchar_t* out, size_t outChars) {
    if (!out || !outChars) return FALSE;
    uint32_t flags = 0;
    int code = GetOsCode(&flags);
    qz::OsVersionRecord ex;
    bool extended = g_system.GetExtendedVersion(ex);
    std::string text = qz::OsDescriptionText(code, flags, extended ? &ex : nullptr,
                                             qz::OsTextWithoutRecord::Compact, 0);
    if (text.size() < outChars) {
        for (size_t i = 0; i <= text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
    }
    return TRUE;
}
