// The library's OS code (0 unknown, 1 Windows 95 ... 8 Windows Vista and later), its flags
// and the texts the log shows for them. The decision is the shared one (common/os_code.h) on
// the library's scale, qz::OsCodeScale::UpToVista, asked through the narrow version calls.
#pragma once

#include <windows.h>

#include <os_code.h>

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kOsUnknown = 0;
constexpr int kOsWin95 = 1;
constexpr int kOsWin98 = 2;
constexpr int kOsWinMe = 3;
constexpr int kOsWinNt = 4;
constexpr int kOsWin2000 = 5;
constexpr int kOsWinXp = 6;
constexpr int kOsWin2003 = 7;
constexpr int kOsVista = 8;

// XP SP2 or later, Server 2003 with a service pack, or any later release.
constexpr uint32_t kOsFlagFirewall = qz::kOsFlagSecurityLevel;
using qz::kOsFlag64Bit;

// The service pack number after "Service Pack " in a version's service-pack text; 0 when absent.
int ServicePackFromText(const char* servicePackText);

// The OS code of the running system; flags and servicePack may be null.
int GetOsCode(uint32_t* flags, int* servicePack);

// "Windows XP(x64) Service Pack 2" style name; "0x%08x" of an unknown code.
std::string OsNameText(int code, uint32_t flags, int servicePack);
// "0x%08x" of the flags, followed by "(FireWall)" when the firewall flag is set.
std::string OsFlagsText(uint32_t flags);
