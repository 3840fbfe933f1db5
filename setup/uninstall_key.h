// The registry key below HKEY_LOCAL_MACHINE that holds the Add/Remove Programs entries.
#pragma once

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
