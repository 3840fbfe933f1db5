// The utility's OsCode (common/os_code.h: 0 unknown, 1 Windows 95 ... 17 Windows Server on the
// 10.0 kernel; flags: bit 0 service-pack level reached, bit 1 64-bit Windows), asked through
// the wide Windows functions.
#pragma once

#include <windows.h>

#include <os_code.h>

#include <cstdint>

constexpr uint32_t kOsServicePack = qz::kOsFlagSecurityLevel;
constexpr uint32_t kOs64Bit = qz::kOsFlag64Bit;

int GetOsCode(uint32_t* flags);
// "Windows 7(64bit) (OS = 6.1.7601, SP = 1.0)", or "Windows 7(64bit)" without the version
// record; FALSE only for a null buffer or size 0, and a text that does not fit leaves out alone.
BOOL GetOsName(wchar_t* out, size_t outChars);
BOOL GetNativeSystemInfoDyn();
