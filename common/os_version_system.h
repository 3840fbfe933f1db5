// The running Windows as an OsVersionQuery: every question goes straight to the system, each
// function found by name in Kernel32.dll. The install tools ask through the narrow functions,
// the utility through the wide ones; the character type picks them, the rest is one code.
#pragma once

#include <windows.h>

#include "os_code.h"

#include <type_traits>

namespace qz {

// The records and functions of either width: a narrow Ch takes the A ones, a wide one the W ones.
template <typename Ch>
struct OsVersionApi {
    static constexpr bool kNarrow = sizeof(Ch) == 1;
    using Info = std::conditional_t<kNarrow, OSVERSIONINFOA, OSVERSIONINFOW>;
    using InfoEx = std::conditional_t<kNarrow, OSVERSIONINFOEXA, OSVERSIONINFOEXW>;
    static constexpr const char* kVerify = kNarrow ? "VerifyVersionInfoA" : "VerifyVersionInfoW";
    static constexpr const char* kGetVersion = kNarrow ? "GetVersionExA" : "GetVersionExW";
};

template <typename Ch>
class SystemOsVersionQuery final : public OsVersionQuery {
    using Api = OsVersionApi<Ch>;
    using Info = typename Api::Info;
    using InfoEx = typename Api::InfoEx;

public:
    bool HasVersionTest() override { return Mask() && Verify(); }
    bool IsAtLeast(uint32_t major, uint32_t minor, uint16_t servicePack) override {
        auto mask = Mask();
        auto verify = Verify();
        if (!mask || !verify) return false;
        InfoEx info{};
        info.dwOSVersionInfoSize = sizeof info;
        info.dwMajorVersion = major;
        info.dwMinorVersion = minor;
        info.wServicePackMajor = servicePack;
        ULONGLONG cond = mask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
        cond = mask(cond, VER_MINORVERSION, VER_GREATER_EQUAL);
        cond = mask(cond, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
        return verify(&info, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, cond) != FALSE;
    }
    bool IsServer() override {
        auto mask = Mask();
        auto verify = Verify();
        if (!mask || !verify) return false;
        InfoEx info{};
        info.dwOSVersionInfoSize = sizeof info;
        info.wProductType = VER_NT_WORKSTATION;
        return verify(&info, VER_PRODUCT_TYPE, mask(0, VER_PRODUCT_TYPE, VER_EQUAL)) == FALSE;
    }
    bool Is64Bit() override {
        using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
        auto native = reinterpret_cast<NativeInfoFn>(Find("GetNativeSystemInfo"));
        if (!native) return false;
        SYSTEM_INFO info{};
        native(&info);
        WORD arch = info.wProcessorArchitecture;
        return arch == PROCESSOR_ARCHITECTURE_IA64 || arch == PROCESSOR_ARCHITECTURE_AMD64 ||
               arch == PROCESSOR_ARCHITECTURE_IA32_ON_WIN64;
    }
    bool HasGetVersionEx() override { return GetVersionExFn() != nullptr; }
    bool GetPlainVersion(OsVersionRecord& out) override {
        auto get = GetVersionExFn();
        Info info{};
        info.dwOSVersionInfoSize = sizeof info;
        if (!get || !get(&info)) return false;
        Fill(out, info);
        return true;
    }
    bool GetExtendedVersion(OsVersionRecord& out) override {
        auto get = GetVersionExFn();
        InfoEx info{};
        info.dwOSVersionInfoSize = sizeof info;
        if (!get || !get(reinterpret_cast<Info*>(&info))) return false;
        Fill(out, info);
        out.servicePackMajor = info.wServicePackMajor;
        out.servicePackMinor = info.wServicePackMinor;
        out.productType = info.wProductType;
        return true;
    }

private:
    using MaskFn = ULONGLONG(WINAPI*)(ULONGLONG, DWORD, BYTE);
    using VerifyFn = BOOL(WINAPI*)(InfoEx*, DWORD, DWORDLONG);
    using VersionFn = BOOL(WINAPI*)(Info*);
    static void* Find(const char* name) {
        HMODULE kernel = GetModuleHandleA("Kernel32.dll");
        return kernel ? reinterpret_cast<void*>(GetProcAddress(kernel, name)) : nullptr;
    }
    static MaskFn Mask() { return reinterpret_cast<MaskFn>(Find("VerSetConditionMask")); }
    static VerifyFn Verify() { return reinterpret_cast<VerifyFn>(Find(Api::kVerify)); }
    static VersionFn GetVersionExFn() { return reinterpret_cast<VersionFn>(Find(Api::kGetVersion)); }
    template <typename Record>
    static void Fill(OsVersionRecord& out, const Record& info) {
        out.platformId = info.dwPlatformId;
        out.major = info.dwMajorVersion;
        out.minor = info.dwMinorVersion;
        out.build = info.dwBuildNumber;
        out.servicePackText.clear();
        // The service-pack text is ASCII ("Service Pack 3"); a wide one is narrowed as it stands.
        for (size_t i = 0; i < sizeof info.szCSDVersion / sizeof info.szCSDVersion[0] && info.szCSDVersion[i]; ++i) {
            out.servicePackText.push_back(static_cast<char>(info.szCSDVersion[i]));
        }
    }
};

}  // namespace qz
