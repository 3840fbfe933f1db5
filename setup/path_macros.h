// The path macros of the setup script ("@WIN", "@SYS", "@LAN", "@CDRIVE", "@APPDATA", "@PRINT",
// "@PROCESSOR", "@PFCOMMON") and the leading ".." levels, expanded below their folders.
#pragma once

#include "setup_context.h"

#include <string>

// 1 and the folder in out, or 0 when it would not fit, an argument is missing, or the
// path would leave its base (a drive or network path, ".." beyond the two leading levels).
int ExpandPathMacro(const char* spec, const char* baseFolder, char* out, size_t outSize, int useGivenBase);
// Joins folder and name with one backslash into a string.
std::string JoinFolder(const std::string& folder, const std::string& name);
