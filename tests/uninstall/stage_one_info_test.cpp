// What stage one takes from the install folder: a language's own uninstaller INI only from a
// folder below it.
#include "scratch.h"
#include "uninstall_info.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(StageOneInfo, ALanguageCopyComesOnlyFromBelowTheInstallFolder) {
    ScratchFolder root("stage_one");
    std::string install = root / "Inst";
    CreateDirectoryA(install.c_str(), nullptr);
    for (const char* folder : {"Eng", "Planted"}) {
        CreateDirectoryA((root / folder).c_str(), nullptr);
        CreateDirectoryA((install + "\\" + folder).c_str(), nullptr);
    }
    std::string key = "QzStageOneTest_" + std::to_string(GetCurrentProcessId());
    std::string entry = std::string(kUninstallRegistryKey) + "\\" + key;
    ASSERT_EQ(RegSetKeyValueA(HKEY_LOCAL_MACHINE, entry.c_str(), "InstallLocation", REG_SZ, install.c_str(),
                              static_cast<DWORD>(install.size() + 1)), ERROR_SUCCESS);
    LANGID id = GetSystemDefaultLangID();
    char code[8];
    snprintf(code, sizeof code, "%02x%02x", id & 0x3FF, id >> 10);
    // Positive control first: a folder below the install folder gives its copy.
    for (auto [language, kept] : {std::pair{"Eng", "Eng"}, std::pair{"..\\Planted", "Own"}, std::pair{"C:\\Planted", "Own"}}) {
        SCOPED_TRACE(language);
        WriteFileText(install + "\\Remvane.ini", "[TITLE]\r\nTITLE=Own\r\n[INFO]\r\nUNINSTLOG=unflist.ini\r\n");
        WriteFileText(install + "\\Eng\\Remvane.ini", "[TITLE]\r\nTITLE=Eng\r\n");
        WriteFileText(root / "Planted\\Remvane.ini", "[TITLE]\r\nTITLE=Planted\r\n");
        WriteFileText(install + "\\unflist.ini", "[UNINSTALL]\r\nREGISTKEY=" + key + "\r\nSAL=ON\r\n[LANGUAGE]\r\nDEFAULT=Eng\r\nLANG_00=L;" +
                                                     language + ";" + code + "\r\n");
        UninstallContext& c = g_uninstall;
        memset(&c, 0, sizeof c);
        ASSERT_EQ(CreateSectionEntry(&c), 1);
        snprintf(c.uninstallerIni, sizeof c.uninstallerIni, "%s\\Remvane.ini", install.c_str());
        snprintf(c.listIni, sizeof c.listIni, "%s\\unflist.ini", install.c_str());
        c.uiFlags = kUiSilent;
        ReadStageOneInfo(&c);
        char title[64] = "";
        GetPrivateProfileStringA("TITLE", "TITLE", "", title, sizeof title, (install + "\\Remvane.ini").c_str());
        EXPECT_STREQ(title, kept);
        FreeSectionEntry(&c);
    }
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, entry.c_str());
}

}  // namespace
