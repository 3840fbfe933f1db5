// Whether this build of the install tools may change the running Windows. A 32-bit process
// cannot install or remove the kernel drivers of 64-bit Windows (Windows refuses with
// ERROR_IN_WOW64), and the 64-bit drivers, services and shared keys belong to the 64-bit setup:
// the 32-bit setup and uninstaller stop there before anything changes.
#pragma once

#include <cstdint>

// The setup program for 64-bit Windows, named in the refusal.
constexpr const char* kSetupFor64BitWindows = "QuelboPlusSetup64.exe";

// False (with the log line that says why) when this is a 32-bit program and osFlags (the OS
// code's flags) say that Windows is 64-bit; true otherwise.
bool BuildFitsWindows(uint32_t osFlags);
