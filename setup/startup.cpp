#include "startup.h"

#include "app_windows.h"
#include "ini_text.h"
#include "main_window.h"
#include "message_box.h"
#include "os_info.h"
#include "windows_bitness.h"
#include "path_helpers.h"
#include "script_folders.h"
#include "setup_context.h"
#include "setup_frame.h"
#include "setup_log.h"
#include "setup_settings.h"
#include "window_position.h"
#include "wizard_frame.h"

#include <commctrl.h>
#include <objbase.h>

#include <cstring>

namespace {

bool g_comStarted;

bool HasIniValue(const char* ini, const char* section, const char* key) {
    char value[260];
    return GetPrivateProfileStringA(section, key, "", value, sizeof value, ini) > 0;
}

// The 8-bit name of the program's path holds every character of its real name: a folder named
// outside this system's code page reaches the 8-bit calls with "?" in place of those.
bool ProgramPathFitsCodePage() {
    wchar_t wide[MAX_PATH] = L"";
    if (!GetModuleFileNameW(nullptr, wide, MAX_PATH)) return false;
    char narrow[MAX_PATH * 2] = "";
    BOOL lost = FALSE;
    return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, narrow, sizeof narrow, nullptr, &lost) > 0 &&
           !lost;
}

// The component INI each application of the script names is in the setup folder.
bool ComponentScriptsThere(const SetupContext& c) {
    for (int n = 0; n < 100; ++n) {
        char app[260] = "";
        GetPrivateProfileStringA("APPLIINFO", IniListKey("APP_%02d", n).c_str(), "", app, sizeof app, c.copyFileIni);
        if (!app[0]) return true;
        std::string section = std::string(app).substr(0, std::string(app).find(';')) + "_COMPONENT";
        char name[260] = "";
        GetPrivateProfileStringA(section.c_str(), "INIFILE", "", name, sizeof name, c.copyFileIni);
        std::string path;
        // A name that leaves the setup folder is refused by the install's own check.
        if (name[0] && JoinBelowFolder(c.workFolder, name, path) && !FileExists(path.c_str())) {
            LogPrintf("  The component INI is not found: %s", name);
            return false;
        }
    }
    return true;
}

// Language.ini cannot be read: the fixed text, as no script text is there to show.
bool NoScriptFile(const SetupContext& c) {
    if (!IsSilent(c)) {
        MessageBoxA(nullptr, "The file specified does not exist. This program will abort.", "Install",
                    MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST | MB_SETFOREGROUND);
    }
    return false;
}

bool CheckScriptFiles(SetupContext& c) {
    if (!ProgramPathFitsCodePage()) {
        LogPrintf("  The program's folder cannot be named in this system's code page.");
        return NoScriptFile(c);
    }
    if (!HasIniValue(c.languageIni, "FONT", "STANDARD")) {
        LogPrintf("  No [FONT] STANDARD in %s", c.languageIni);
        return NoScriptFile(c);
    }
    if (!HasIniValue(c.copyFileIni, "FOLDER", "INSTALL")) {
        LogPrintf("  No [FOLDER] INSTALL in %s", c.copyFileIni);
        if (!IsSilent(c)) {
            ShowIniMessageBox(nullptr, c.languageIni, "ERROR", "MESSAGE_05", "TITLE", MB_ICONEXCLAMATION, {}, TRUE);
        }
        return false;
    }
    if (!HasIniValue(c.copyFileIni, "APPLIINFO", "APP_00")) {
        LogPrintf("  There is no application to be installed.");
        return NoScriptFile(c);
    }
    return ComponentScriptsThere(c) || NoScriptFile(c);
}

// Another instance with a window: that window comes forward and this one stops.
bool AnotherInstanceRuns(const SetupContext& c) {
    g_mutexResult = CheckNamedMutex(g_className, c.osCode >= 5, TRUE);
    if (!g_mutexResult) return false;
    HWND other = FindWindowA(g_className, nullptr);
    if (!other) return false;
    LogPrintf("  Another setup runs.");
    if (!IsSilent(c)) ForceForegroundWindow(GetLastActivePopup(other), c.osCode);
    return true;
}

}  // namespace

int InitInstaller(HINSTANCE instance, const char* /*commandLine*/) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    g_comStarted = SUCCEEDED(CoInitialize(nullptr));
    memset(&g_setup, 0, sizeof g_setup);
    g_setup.instance = instance;
    uint32_t flags = 0;
    g_setup.osCode = static_cast<uint16_t>(GetOsVersionCode(&flags));
    g_setup.osFlags = flags;
    return 1;
}

int RunSetup(HINSTANCE instance, const char* commandLine) {
    if (!InitInstaller(instance, commandLine)) return ExitInstaller(kExitNoWindow);
    SetupContext& c = g_setup;
    ParseFirstCommandLine(&c, commandLine);
    char folder[MAX_PATH] = "";
    GetModuleFolder(folder);
    SetScriptPaths(&c, folder);
    if (!CheckScriptFiles(c)) return ExitInstaller(kExitNoScript);
    char logSetting[MAX_PATH] = "";
    GetPrivateProfileStringA("SETTING", "LOG", "", logSetting, sizeof logSetting, c.languageIni);
    if (logSetting[0]) SetLogFile(logSetting);
    LogProgramStart("              Installer Version ", kInstallerVersion, c.workFolder, commandLine);
    ReadSetupSettings(&c);
    ParseCommandLine(&c, commandLine);
    // A language folder of -L or -A that would leave the setup's folder stops the setup here:
    // the fall-back to the script's first language would hide it.
    if (!LanguageFolderStays(c.language)) return ExitInstaller(kExitCheckFailed);
    if (!LoadLanguageFiles(&c)) return ExitInstaller(kExitNoScript);
    if (!BuildFitsWindows(c.osFlags)) {
        LogPrintf("  Check Before Starting Error.");
        if (!IsSilent(c)) {
            ShowIniMessageBox(nullptr, c.messageIni, "ERROR", "MESSAGE_17", "TITLE", MB_OK | MB_ICONEXCLAMATION,
                              kSetupFor64BitWindows, TRUE);
        }
        return ExitInstaller(kExitCheckFailed);
    }
    if (!RegisterMainWindowClass(instance)) return ExitInstaller(kExitNoWindow);
    if (AnotherInstanceRuns(c)) return ExitInstaller(kExitAlreadyRunning);
    if (!CreateMainWindow(&c, &kSetupFrame)) return ExitInstaller(kExitNoWindow);
    RunWizardMessageLoop();
    return ExitInstaller();
}

int ExitInstaller(uint32_t failure) {
    RecordFailure(&g_setup.failure, failure);
    int code = g_setup.failure ? static_cast<int>(g_setup.failure) : g_setup.reboot ? 1 : 0;
    LogPrintf("*** return [%d] ***", code);
    if (g_comStarted) CoUninitialize();
    g_comStarted = false;
    return code;
}
