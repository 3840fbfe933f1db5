#include "application_records.h"

#include "component_runner.h"
#include "ini_text.h"
#include "monitor_steps.h"
#include "os_info.h"
#include "os_ini_key.h"
#include "path_helpers.h"
#include "path_macros.h"
#include "script_text.h"
#include "setup_log.h"

#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr const char* kSectionFormats[kAppSectionCount] = {"%s_MONITOR", "%s",      "%s_UNINSTLOG", "%s_COMPONENT",
                                                           "%s_INFO",    "%s",      "%s_ICF"};
constexpr const char* kListNames[kListSectionCount] = {"FILE",        "SHARED",  "PATH",      "UNINSTALL",
                                                       "APPLICATION", "MONITOR", "COMPONENT", "INFO"};

std::string OsWordOf(const SetupContext* c, const std::string& name) {
    char word[16] = "";
    std::string section = name + "_INFO";
    GetOsIniKey(c->copyFileIni, c->osCode, c->osFlags, section.c_str(), word, sizeof word);
    return word;
}

bool Counts(const SetupContext* c, int n) {
    std::string app = ReadIniValue(c->copyFileIni, "APPLIINFO", IniListKey("APP_%02d", n).c_str());
    return !app.empty() && !OsWordOf(c, FieldOf(app, 0)).empty();
}

void Copy(char* field, size_t size, const std::string& value) { snprintf(field, size, "%s", value.c_str()); }

// The names of an APP_nn value fit the record whole (every section name is made from them).
bool NamesFit(const std::string& app) {
    return FieldOf(app, 0).size() < sizeof ApplicationRecord::name && FieldOf(app, 1).size() < sizeof ApplicationRecord::sharedWith;
}

void FillRecord(SetupContext* c, ApplicationRecord* r, int n, const std::string& app, const std::string& word) {
    Copy(r->displayName, sizeof r->displayName, ReadIniValue(c->messageIni, "LIST", IniListKey("LIST_%02d", n).c_str(), 127));
    std::string memo = ReadIniValue(c->messageIni, "LIST", IniListKey("MEMO_%02d", n).c_str(), 511);
    Copy(r->memo, sizeof r->memo, memo);
    ExpandEscapes(r->memo, strlen(r->memo));
    r->checked = GetPrivateProfileIntA("APPLIINFO", IniListKey("CHECK_%02d", n).c_str(), 0, c->copyFileIni);
    Copy(r->name, sizeof r->name, FieldOf(app, 0));
    Copy(r->sharedWith, sizeof r->sharedWith, FieldOf(app, 1));
    std::string icon = ReadIniValue(c->copyFileIni, "APPLIINFO", IniListKey("ICON_%02d", n).c_str());
    Copy(r->iconPath, sizeof r->iconPath, JoinFolder(c->workFolder, icon));
    std::string sub = ReadIniValue(c->copyFileIni, "FOLDER", IniListKey("FOLDER_%02d", n).c_str());
    Copy(r->subFolder, sizeof r->subFolder, sub.empty() ? "\\" : sub);
    for (int i = 0; i < kAppSectionCount; ++i) snprintf(r->sections[i], sizeof r->sections[i], kSectionFormats[i], r->name);
    for (int i = 0; i < kListSectionCount; ++i) Copy(r->listSections[i], sizeof r->listSections[i], kListNames[i]);
    Copy(r->osWord, sizeof r->osWord, word);
    LogPrintf("[%s]", r->name);
    LogPrintf("  AppName: %s", r->displayName);
    LogPrintf("  Check  : %s", r->checked == 1 ? "ON" : "OFF");
    LogPrintf("  OsSec  : %s", r->osWord);
    LogPrintf("  Icon   : %s", r->iconPath);
    LogPrintf("  Install: %s", r->subFolder);
}

// A whole-name entry (any case), or with byWildcard a pattern entry such as "*.*".
bool NameMatches(const std::string& field, const char* name, bool byWildcard) {
    bool pattern = field.find_first_of("*?") != std::string::npos;
    if (pattern) return byWildcard && PathMatchSpecA(name, field.c_str()) != FALSE;
    return !byWildcard && _stricmp(field.c_str(), name) == 0;
}

// A pattern entry copies only what its source folder holds: it lists a name only when the
// source folder has a file of that name.
bool SourceHolds(const std::string& entry, const char* name) {
    char source[MAX_PATH] = "";
    std::string path;
    if (!ExpandPathMacro(FieldOf(entry, 1).c_str(), nullptr, source, sizeof source, 0) ||
        !JoinBelowFolder(source, name, path)) {
        return false;
    }
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FindListEntry(const char* ini, const std::string& section, const char* name, bool byWildcard, std::string& entry) {
    for (int n = 0;; ++n) {
        std::string value = ReadIniValue(ini, section.c_str(), IniListKey("FILE_%03d", n).c_str());
        if (value.empty()) return false;
        if (NameMatches(FieldOf(value, 0), name, byWildcard) && (!byWildcard || SourceHolds(value, name))) {
            entry = value;
            return true;
        }
    }
}

}  // namespace

int ReadApplicationInfo(SetupContext* c) {
    int last = -1;
    for (int n = 0; n < 100; ++n) {
        if (ReadIniValue(c->messageIni, "LIST", IniListKey("LIST_%02d", n).c_str()).empty()) break;
        if (Counts(c, n)) last = n;
    }
    if (last < 0) {
        LogPrintf("  There is no application to be installed.");
        return 0;
    }
    c->applications = new (std::nothrow) ApplicationRecord[last + 1]();
    if (!c->applications) return 0;
    c->applicationCount = static_cast<uint32_t>(last + 1);
    LogPrintf("*** Application Information ***");
    int withWord = 0;
    ApplicationRecord* only = nullptr;
    for (int n = 0; n <= last; ++n) {
        std::string app = ReadIniValue(c->copyFileIni, "APPLIINFO", IniListKey("APP_%02d", n).c_str());
        if (app.empty()) break;
        std::string word = OsWordOf(c, FieldOf(app, 0));
        if (word.empty()) continue;
        if (!NamesFit(app)) {
            LogPrintf("  The application name is too long: %s", app.c_str());
            FreeApplicationInfo(c);
            return 0;
        }
        FillRecord(c, &c->applications[n], n, app, word);
        ++withWord;
        only = &c->applications[n];
    }
    if (withWord == 1) {
        only->checked = 1;
        c->pages[kSwitchApplication] = 0;
    }
    if (IsSilent(*c)) c->pages[kSwitchApplication] = 0;
    return 1;
}

void FreeApplicationInfo(SetupContext* c) {
    for (uint32_t i = 0; c->applications && i < c->applicationCount; ++i) {
        ApplicationRecord& r = c->applications[i];
        if (r.components) {
            FreeComponentLists(r.components);
            delete r.components;
        }
        if (r.monitor) {
            FreeMonitorList(r.monitor);
            delete r.monitor;
        }
    }
    delete[] c->applications;
    c->applications = nullptr;
    c->applicationCount = 0;
}

int GetInstalledFilePath(const char* fileName, const char* application, const char* osWord, const char* baseFolder,
                         const char* copyFileIni, char* outFolder, int form) {
    if (!fileName || !application || !copyFileIni || !outFolder) return 0;
    if (*fileName == '\\') ++fileName;
    std::string entry;
    std::string common = std::string(application) + "_COMMON";
    std::string own = std::string(application) + "_" + (osWord ? osWord : "");
    // An entry that names the file wins over a pattern that happens to cover it (a folder
    // copied with "*.*" listed before the file's own entry).
    bool found = false;
    for (bool byWildcard : {false, true}) {
        found = FindListEntry(copyFileIni, common, fileName, byWildcard, entry) ||
                FindListEntry(copyFileIni, own, fileName, byWildcard, entry);
        if (found) break;
    }
    if (!found) return 0;
    std::string folder = FieldOf(entry, form == kInstalledForm ? 2 : 1);
    if (!ExpandPathMacro(folder.c_str(), baseFolder, outFolder, MAX_PATH, form == kInstalledForm)) return 0;
    // Callers join the name to this folder: a name that would leave it (a pattern entry matches
    // "..\\x" too) names no installed file.
    std::string joined;
    if (!JoinBelowFolder(outFolder, fileName, joined)) {
        outFolder[0] = '\0';
        return 0;
    }
    return outFolder[0] != '\0';
}

ApplicationRecord* FindApplicationRecord(SetupContext* c, const char* name) {
    for (uint32_t i = 0; c->applications && i < c->applicationCount; ++i) {
        if (c->applications[i].name[0] && _stricmp(c->applications[i].name, name) == 0) return &c->applications[i];
    }
    return nullptr;
}
