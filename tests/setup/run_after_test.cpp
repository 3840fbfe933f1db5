#include "run_after.h"

#include "application_records.h"
#include "component_runner.h"
#include "fake_spooler.h"
#include "monitor_install.h"
#include "test_script.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Which programs start on the Finish and on the Restart page. The check before the install
// gives every application a monitor record; only a named monitor counts as one.
TEST(ProgramsAfterInstall, OnlyAnApplicationWithAMonitorCountsAsOne) {
    const std::string app = "[%s_INFO]\r\nOS=W:" QZ_ALL_OS_WORDS "\r\nEXECFILE_00=%s.exe\r\n[%s_COMMON]\r\nFILE_000=%s.exe;bin;\\\r\n";
    auto section = [&](const char* name) {
        std::string s = app;
        for (size_t at; (at = s.find("%s")) != std::string::npos;) s.replace(at, 2, name);
        return s;
    };
    const struct {
        bool printerChecked;     // the application with a monitor is installed as well
        bool clientComponents;  // the other one has a component set
        int finish[2];          // run marks of Client, Printer
        int restart[2];
    } cases[] = {
        {true, false, {0, 1}, {0, 0}},   // the programs beside a monitor's wait
        {false, false, {1, 0}, {1, 0}},  // no monitor, no components: start on either page
        {false, true, {1, 0}, {1, 0}},
        {true, true, {0, 1}, {1, 0}},
    };
    std::string monitor = "QzRunMarks" + std::to_string(GetCurrentProcessId());
    TestScript script("runmarks", kLanguageIni,
                      "[FOLDER]\r\nINSTALL=x\r\n[APPLIINFO]\r\nAPP_00=Client\r\nCHECK_00=1\r\nAPP_01=Printer\r\nCHECK_01=1\r\n" +
                          section("Client") + section("Printer") + "[Printer_MONITOR]\r\nOS_WINNT=" + monitor +
                          "\r\nDLLNAME=qzmon.dll\r\n",
                      "[FONT]\r\nSTANDARD=Tahoma,8,DEFAULT,NORMAL\r\n[LIST]\r\nLIST_00=Client\r\nLIST_01=Printer\r\n");
    FakeSpooler spooler;
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.printerChecked << t.clientComponents);
        script.Prepare(&g_setup);
        g_setup.osCode = 16;
        ReadApplicationInfo(&g_setup);
        ASSERT_EQ(g_setup.applicationCount, 2u);
        g_setup.applications[1].checked = t.printerChecked ? 1 : 0;
        for (uint32_t i = 0; i < 2; ++i) snprintf(g_setup.applications[i].installFolder, MAX_PATH, "C:\\QzMarks");
        ASSERT_EQ(CheckPortMonitor(nullptr, &g_setup), 1);
        if (t.clientComponents) g_setup.applications[0].components = new ComponentSet{};
        for (int page : {kProgramsForFinish, kProgramsForRestart}) {
            ProgramEntry list[kMaxProgramEntries];
            int count = 0;
            ExecApplications(nullptr, &g_setup, page, list, &count);
            const int* want = page == kProgramsForFinish ? t.finish : t.restart;
            ASSERT_EQ(count, t.printerChecked ? 2 : 1);
            for (int i = 0; i < count; ++i) EXPECT_EQ(static_cast<int>(list[i].run), want[i]) << page << " " << list[i].application;
        }
        FreeApplicationInfo(&g_setup);
    }
}

// Cancel on a closing page after the install: with -x and a restart due, the setup folder goes
// as the Restart page would have taken it; otherwise it stays.
TEST(ProgramsAfterInstall, CancelAfterTheInstallTakesTheSetupFolderWhenAsked) {
    std::string title = "QzSetupFolder" + std::to_string(GetCurrentProcessId());
    std::string language = kLanguageIni;
    language.replace(language.find("TITLE=Test Setup"), 16, "TITLE=" + title);
    TestScript script("cancelx", language);
    const struct {
        bool deleteFolder, reboot, restartPage, gone;
    } cases[] = {
        {true, true, true, true},
        {false, true, true, false},
        {true, false, true, false},
        {true, true, false, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.deleteFolder << t.reboot << t.restartPage);
        script.Prepare(&g_setup);
        std::string folder = SetupFolderOnWindowsDrive(g_setup);
        ASSERT_NE(folder.find(title), std::string::npos);
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        if (t.deleteFolder) g_setup.modeBits |= kModeDeleteSetupFolder;
        g_setup.reboot = t.reboot ? 1 : 0;
        g_setup.restartPage = t.restartPage ? 1 : 0;
        EndAfterInstall(nullptr, &g_setup);
        EXPECT_EQ(GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES, t.gone);
        RemoveDirectoryA(folder.c_str());
    }
}

}  // namespace
