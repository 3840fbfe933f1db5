// The records the uninstaller works from: the uninstall file list, the one key of the
// uninstaller's INI that the setup writes, and the system's Uninstall registry entry.
#pragma once

#include "setup_context.h"
#include "uninstall_key.h"

#include <string>


// UNINSTALLSTRING split into the program name (up to the first "." and three characters
// after it) and the argument part; "\Uninst.exe" for an empty text.
void SplitUninstallString(const std::string& text, std::string& program, std::string& arguments);
// ((a << 8) + b) << 16 + c.
DWORD PackVersion(int a, int b, int c);
// The No-values of [<app>_UNINSTLOG] MODE: bit 0 NoRemove, bit 1 NoRepair, bit 2 NoModify.
unsigned NoValuesForMode(const char* mode);
// The registry key of the application's entry below HKEY_LOCAL_MACHINE; empty with -p and no
// UNINSTALLPATH (or no REGISTKEY).
std::string UninstallEntryKey(const SetupContext* context, const ApplicationRecord* record);

// 1 when every checked application's records can be kept whole: an install folder, the
// uninstaller, its list and its INI each fit a path, and with -p an application that gets an
// entry has its UNINSTALLPATH. Logs why not; nothing is changed.
int CheckUninstallRecords(const SetupContext* context);
// The paths of every application's records, its working list in a folder of the run's own
// below TEMP; 0 when that folder cannot be made (nothing is changed).
int CreateUninstallInfo(HWND page, SetupContext* context);
// Closes the run's working folder and removes it when nothing is left in it.
void ReleaseWorkingFolder();
// Each checked application's Uninstall entry and records, then the script's RunOnce values
// (SetUsersRegistry); 0 at the first entry value that cannot be written (nothing after it).
int SetRegistryKey(HWND page, SetupContext* context);
int SetUninstallRegistry(HWND page, SetupContext* context, ApplicationRecord* record);
void RecordSharedKey(HWND page, SetupContext* context, ApplicationRecord* record, int number);
// The window classes and titles of the application's programs (its REG entries are recorded
// with the values they take away, RecordRegistryEntries).
void RecordApplicationInfo(HWND page, SetupContext* context, ApplicationRecord* record);
int RecordMonitorInfo(HWND page, SetupContext* context, ApplicationRecord* record);
// Puts each working list in its final place; 0 when a copy failed (that working list stays).
int FinishLogFiles(HWND page, SetupContext* context);
void CopyUninstLogName(HWND page, SetupContext* context);
