#include "script_folders.h"

#include "ini_text.h"
#include "os_ini_key.h"
#include "path_helpers.h"
#include "script_text.h"
#include "setup_log.h"

#include <cstdio>

namespace {

constexpr int kMaxListEntries = 100;

// A part joined below a folder: no drive, stream, UNC, device or rooted path, no climbing.
bool Stays(const char* what, const std::string& part) {
    std::string joined;
    if (part.empty() || JoinBelowFolder("C:\\", part, joined)) return true;
    LogPrintf("  %s leaves its folder: %s", what, part.c_str());
    return false;
}

}  // namespace

std::string ScriptMenuText(const SetupContext& c, int number, const char* fallbackKey) {
    if (ReadIniValue(c.messageIni, "MENU", "OS").empty()) return GetIniString(c.messageIni, "LABEL", fallbackKey, {}, MAX_PATH - 1);
    char word[64] = "";
    GetOsIniKey(c.messageIni, c.osCode, c.osFlags, "MENU", word, sizeof word);
    char key[96];
    if (word[0]) snprintf(key, sizeof key, "MENU_%s_%02d", word, number);
    else snprintf(key, sizeof key, "MENU_%02d", number);
    return GetIniString(c.messageIni, "MENU", key, {}, MAX_PATH - 1);
}

int LanguageFolderStays(const char* language) { return Stays("The language folder", language ? language : "") ? 1 : 0; }

int CheckScriptFolders(const SetupContext& c) {
    bool stay = LanguageFolderStays(c.language) != 0;
    stay = Stays("[LANGUAGE] DEFAULT", ReadIniValue(c.languageIni, "LANGUAGE", "DEFAULT")) && stay;
    for (int n = 0; n < kMaxListEntries; ++n) {
        std::string key = IniListKey("LANG_%02d", n);
        std::string entry = ReadIniValue(c.languageIni, "LANGUAGE", key);
        if (entry.empty()) break;
        stay = Stays(("[LANGUAGE] " + key).c_str(), FieldOf(entry, 1)) && stay;
    }
    for (const char* ini : {c.copyFileIni, c.messageIni}) {
        stay = Stays("[FOLDER] INSTALL", ReadIniValue(ini, "FOLDER", "INSTALL", MAX_PATH - 1)) && stay;
    }
    for (int n = 0; n < kMaxListEntries; ++n) {
        std::string key = IniListKey("FOLDER_%02d", n);
        stay = Stays(("[FOLDER] " + key).c_str(), ReadIniValue(c.copyFileIni, "FOLDER", key, MAX_PATH - 1)) && stay;
    }
    stay = Stays("The Start-menu folder", ScriptMenuText(c, 0, "MENU_03")) && stay;
    stay = Stays("The Start-menu sub-folder", ScriptMenuText(c, 1, "MENU_04")) && stay;
    return stay ? 1 : 0;
}
