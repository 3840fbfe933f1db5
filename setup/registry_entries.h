// Registry values that the setup script lists (REGEX entries with their OS filters) and the
// control-panel items of [<app>_CPL].
#pragma once

#include "setup_context.h"

#include <string>

// COMMON, or the running release's word inside the filter (any case).
bool OsFilterMatches(const char* filter, int osCode, uint32_t osFlags);
// The root of a script root word ("HLM", "HCU", "HCR", "HU", "HCC"), or null.
HKEY ScriptRegistryRoot(const char* word);
// REG_DWORD, REG_BINARY, REG_MULTI_SZ, REG_EXPAND_SZ or REG_SZ by the word inside the text;
// REG_NONE when none is there.
DWORD ScriptValueType(const char* word);
// The data of a string value as stored: the text with its zero (two for REG_MULTI_SZ).
std::string StringValueBytes(const std::string& text, DWORD type);
void ExpandRegistryPath(const ApplicationRecord* record, const char* data, char* out, size_t size, bool fullPath);

// The script's REG entries (the keys the removal takes away), recorded last first in the
// application's working list.
void RecordRegistryEntries(SetupContext* context, ApplicationRecord* record);
// Records each checked application's REG entries, then writes its REGEX values; 0 at the first
// value refused or not written (the install step fails).
int WriteRegistryEntries(HWND page, SetupContext* context);
// 1 written (or kept under PROTECT), 0 not for this system, -1 refused (not a whole entry, no
// such root or type, a value at the root of a hive) or not written; each -1 is logged.
int WriteRegistryEntry(SetupContext* context, const ApplicationRecord* record, const char* entry);
// Writes the [<app>_CPL] items, each recorded as "HLM;@CPL;<class id>" for the removal first;
// 0 at the first value refused or not written.
int SetControlPanel(HWND page, SetupContext* context);
// True when written or not for this system.
bool WriteScriptRegistryValue(int osCode, uint32_t osFlags, HKEY root, const char* key, const char* entry,
                              const ApplicationRecord* record);
