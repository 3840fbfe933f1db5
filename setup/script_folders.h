// The folders the setup script or a switch names (the install folder below Program Files, each
// application's sub-folder, the language folders, the Start-menu group and its sub-folder):
// each must stay below the folder it is joined to.
#pragma once

#include "setup_context.h"

#include <string>

// The Start-menu group (number 0, fallback [LABEL] MENU_03) or its sub-folder (number 1,
// fallback [LABEL] MENU_04) the message INI names: [MENU] MENU_<os>_nn when [MENU] OS names
// the running Windows, else MENU_nn; with no [MENU] OS at all, the [LABEL] fallback.
std::string ScriptMenuText(const SetupContext& context, int number, const char* fallbackKey);

// 1 when the language folder is empty or a folder below the setup's own; else logs why and 0.
int LanguageFolderStays(const char* language);

// 1 when every folder the scripts and switches name stays in place; else each one that would
// leave it is logged and the result is 0 (the setup then stops before anything changes).
int CheckScriptFolders(const SetupContext& context);
