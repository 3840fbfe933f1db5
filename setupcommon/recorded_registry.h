// The registry records of an uninstall file list and their removal, the same for the
// uninstaller after a run and for the setup taking back a failed install: the keys of
// [APPLICATION] REG_nnn ("root;subkey", control-panel items among them), each checked before
// anything is deleted, the shared-use key of [SHARED] SHAREDKEY and the Uninstall entry.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum class RegistryEntryKind { kRefused, kPlainKey, kTree, kControlPanel };

// One recorded entry, checked: a known root word, a key that is not empty, and for "*.*" a
// key of at least two components (so that one typo cannot wipe a whole root). The removal then
// takes a whole tree only at or below the suite's own keys (see ReadRecordedRegistryEntries).
struct RegistryEntry {
    RegistryEntryKind kind = RegistryEntryKind::kRefused;
    HKEY root = nullptr;
    std::string rootWord;
    std::string subKey;  // as recorded
    std::string key;     // the key to delete: for a tree the part before "*.*"; for an item the class id
};
RegistryEntry ParseRegistryEntry(const std::string& value);

// Every value of a numbered list of the INI, from number 0 to the first empty key; a value of
// maxChars characters or more (cut where the INI was read) is logged as refused and left out.
std::vector<std::string> ReadIniList(const char* iniPath, const char* section, const char* keyFormat,
                                     size_t maxChars = 1023);

// The entries of [applicationSection] REG_nnn of the list that may be removed. A whole tree
// goes only at or below the suite's settings key, the recorded shared-use key or the Uninstall
// entry named by [uninstallSection] REGISTKEY; a refused entry is logged and left out.
std::vector<RegistryEntry> ReadRecordedRegistryEntries(const char* list, const char* applicationSection,
                                                       const char* uninstallSection);
// Deletes one entry below the given root (its own, or a user's hive key as prefix), with the
// files that its "Shortcut" values name.
void DeleteEntryBelow(HKEY root, const std::string& prefix, const RegistryEntry& entry);

enum class SharedKeyRemoval { kNotRecorded, kKept, kGone };
// The recorded shared-use key Software\company\product of HKEY_LOCAL_MACHINE, and the company
// key when no other product is left below it: kGone then, and the shared files may go too.
SharedKeyRemoval DeleteRecordedSharedKey(const char* list);

// The Uninstall entry recorded in [uninstallSection]: REGISTKEY below the Uninstall key, or the
// ENTRYKEY (a key of its own below Software) of an install without an Add/Remove Programs
// entry. Empty when none is recorded or the record would name another key.
std::string RecordedEntryKey(const char* list, const char* uninstallSection);
struct EntryRemoval {
    LONG open = ERROR_SUCCESS;   // opening the key
    LONG value = ERROR_SUCCESS;  // deleting its UninstallString
};
// Deletes the entry's UninstallString, then the key (one with sub-keys stays).
EntryRemoval DeleteUninstallEntry(const std::string& key);
