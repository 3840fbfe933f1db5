#include "monitor_install.h"

#include "application_records.h"
#include "install_backup.h"
#include "install_undo.h"
#include "monitor_steps.h"
#include "fake_spooler.h"
#include "test_script.h"

#include <gtest/gtest.h>

namespace {

class MonitorInstall : public ::testing::Test {
protected:
    explicit MonitorInstall(const std::string& monitorSection = "")
        : script_("monitor", kLanguageIni,
                  std::string(kCopyFileIni) + "[Client_COMMON]\r\nDELETE_000=old.dll;FILE\r\nDELETE_001=never.dll;FILE\r\n" +
                      monitorSection) {}
    void Start() {
        script_.Prepare(&g_setup);
        g_setup.osCode = 16;
        g_setup.modeBits = kModeSilent;
        ReadApplicationInfo(&g_setup);
        ASSERT_EQ(g_setup.applicationCount, 1u);
        list_ = script_ / "unflist.ini";
        snprintf(g_setup.applications[0].uninstallPaths[kListWorkPath], MAX_PATH, "%s", list_.c_str());
    }
    ~MonitorInstall() override { FreeApplicationInfo(&g_setup); }
    TestScript script_;
    std::string list_;
};

TEST_F(MonitorInstall, WithoutAMonitorEveryStepPasses) {
    Start();
    FakeSpooler spooler;
    spooler.monitors.insert("Quelbo Plus Port");
    EXPECT_EQ(CheckPortMonitor(nullptr, &g_setup), 1);
    EXPECT_EQ(GetPortMonitorInfo(nullptr, &g_setup), 1);
    EXPECT_EQ(SetPortMonitorInfo(nullptr, &g_setup), 1);
    EXPECT_TRUE(spooler.added.empty());
    EXPECT_TRUE(spooler.deleted.empty());
    EXPECT_EQ(spooler.monitors.size(), 1u);
}

// A file a DELETE list took from an earlier install is back when the run fails.
TEST_F(MonitorInstall, DeleteListsTakeOnlyRecordedFilesOfAnEarlierInstallAndAnUndoGivesThemBack) {
    Start();
    std::string recorded = script_ / "old.dll";
    std::string unrecorded = script_ / "sub\\never.dll";
    CreateDirectoryA((script_ / "sub").c_str(), nullptr);
    WriteFileText(recorded, "x");
    WriteFileText(unrecorded, "x");
    WritePrivateProfileStringA("FILE", "FILE_000", recorded.c_str(), list_.c_str());
    DeleteFiles(nullptr, &g_setup);
    EXPECT_TRUE(Exists(recorded)) << "not installed before: nothing is deleted";
    g_setup.applications[0].alreadyInstalled = 1;
    DeleteFiles(nullptr, &g_setup);
    EXPECT_FALSE(Exists(recorded));
    EXPECT_TRUE(Exists(unrecorded));
    UndoInstall(nullptr, &g_setup);
    EXPECT_EQ(ReadFileText(recorded), "x");
    DiscardKept();
}

TEST_F(MonitorInstall, NoPrinterPageWithoutAPortMade) {
    Start();
    g_setup.serverAddressGiven = 1;
    for (const char* address : {"000000000000", "0080926A1B2C"}) {
        SCOPED_TRACE(address);
        snprintf(g_setup.serverAddress, sizeof g_setup.serverAddress, "%s", address);
        snprintf(g_setup.hostAddress, sizeof g_setup.hostAddress, "10.77.0.50");
        g_setup.printerPage = 1;
        EXPECT_EQ(SetPortMonitorInfo(nullptr, &g_setup), 1);
        EXPECT_EQ(g_setup.printerPage, 0u) << "no monitor, so no port to move a printer to";
        EXPECT_STREQ(g_setup.createdPortName, "");
    }
}

class OtherOldMonitor : public MonitorInstall {
protected:
    OtherOldMonitor() : MonitorInstall("[Client_MONITOR]\r\nOLDMONITOR=OTHERMON\r\n") {}
};

TEST_F(OtherOldMonitor, IsIgnored) {
    Start();
    EXPECT_EQ(RemoveOldMonitor(nullptr, &g_setup, &g_setup.applications[0], "unflist.ini"), 0);
    EXPECT_EQ(g_setup.applications[0].alreadyInstalled, 0u);
}

class AddedMonitor : public MonitorInstall {
protected:
    AddedMonitor() : MonitorInstall("[Client_MONITOR]\r\nOS_WINNT=" + Name() + "\r\nDLLNAME=qzmon.dll\r\n") {}
    ~AddedMonitor() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, MonitorKeyPath(Name().c_str()).c_str()); }
    static std::string Name() { return "QzUndoMonitor" + std::to_string(GetCurrentProcessId()); }
};

// A failed install takes away the monitor it added and the port it made for the server; an
// application installed before keeps its monitor, which its records still describe.
TEST_F(AddedMonitor, AFailedInstallTakesItAwayWithItsPorts) {
    for (bool installedBefore : {false, true}) {
        SCOPED_TRACE(installedBefore);
        Start();
        std::string key = MonitorKeyPath(Name().c_str());
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
        FakeSpooler spooler(key + "\\Ports");
        g_setup.serverAddressGiven = 1;
        snprintf(g_setup.serverAddress, sizeof g_setup.serverAddress, "0080926A1B2C");
        snprintf(g_setup.hostAddress, sizeof g_setup.hostAddress, "10.77.0.50");
        ASSERT_EQ(CheckPortMonitor(nullptr, &g_setup), 1);
        ASSERT_EQ(SetPortMonitorInfo(nullptr, &g_setup), 1);
        std::string port = g_setup.createdPortName;
        ASSERT_FALSE(port.empty());
        ASSERT_EQ(MonitorPortExists(Name().c_str(), port.c_str()), 1);
        g_setup.applications[0].alreadyInstalled = installedBefore ? 1 : 0;
        UndoInstall(nullptr, &g_setup);
        EXPECT_EQ(spooler.monitors.count(Name()), installedBefore ? 1u : 0u);
        EXPECT_EQ(MonitorPortExists(Name().c_str(), port.c_str()), installedBefore ? 1 : 0);
        FreeApplicationInfo(&g_setup);
    }
}

// A monitor there before the run, taken down to be replaced, goes back with its port when the
// run fails before it was added again.
TEST_F(AddedMonitor, AFailedReinstallPutsBackTheMonitorItTookDown) {
    Start();
    std::string key = MonitorKeyPath(Name().c_str());
    FakeSpooler spooler(key + "\\Ports");
    spooler.monitors.insert(Name());
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, (key + "\\Ports\\p1").c_str(), "HostName", REG_SZ, "10.77.0.9", 10);
    g_setup.applications[0].alreadyInstalled = 1;
    ASSERT_EQ(CheckPortMonitor(nullptr, &g_setup), 1);
    ASSERT_EQ(GetPortMonitorInfo(nullptr, &g_setup), 1);
    ASSERT_EQ(spooler.monitors.count(Name()), 0u);
    ASSERT_EQ(MonitorPortExists(Name().c_str(), "p1"), 0);
    UndoInstall(nullptr, &g_setup);
    EXPECT_EQ(spooler.monitors.count(Name()), 1u);
    EXPECT_EQ(MonitorPortExists(Name().c_str(), "p1"), 1);
}

// A reinstall for the device whose port is there already keeps that port, and the Printer list
// page offers it.
TEST_F(AddedMonitor, AReinstallForTheSameDeviceOffersItsPort) {
    Start();
    std::string key = MonitorKeyPath(Name().c_str());
    FakeSpooler spooler(key + "\\Ports");
    spooler.monitors.insert(Name());
    std::string port = key + "\\Ports\\10.77.0.50:lp";
    const BYTE ethernet[6] = {0x00, 0x80, 0x92, 0x6A, 0x1B, 0x2C};
    DWORD lpr = 0;
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, port.c_str(), "PrintMode", REG_DWORD, &lpr, sizeof lpr);
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, port.c_str(), "Ethernet", REG_BINARY, ethernet, sizeof ethernet);
    g_setup.applications[0].alreadyInstalled = 1;
    g_setup.serverAddressGiven = 1;
    snprintf(g_setup.serverAddress, sizeof g_setup.serverAddress, "0080926A1B2C");
    snprintf(g_setup.hostAddress, sizeof g_setup.hostAddress, "10.77.0.50");
    ASSERT_EQ(CheckPortMonitor(nullptr, &g_setup), 1);
    ASSERT_EQ(GetPortMonitorInfo(nullptr, &g_setup), 1);
    ASSERT_EQ(SetPortMonitorInfo(nullptr, &g_setup), 1);
    EXPECT_STREQ(g_setup.createdPortName, "10.77.0.50:lp");
    EXPECT_EQ(g_setup.printerPage, 1u);
    EXPECT_EQ(MonitorPortExists(Name().c_str(), "10.77.0.50:lp"), 1);
    EXPECT_EQ(MonitorPortExists(Name().c_str(), "10.77.0.50:lp-1"), 0) << "no second port for the same device";
}

}  // namespace
