// Auto Application and Auto Printer against scripted fakes of the process table, the shell and
// the spooler (real event handles stand for the printers' change notifications, so the waits
// are real). Notices reach the client through the service window, as in the product.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "address_watcher.h"
#include "auto_application.h"
#include "auto_printer.h"
#include "automation.h"
#include "automation_notify.h"
#include "device_test_support.h"
#include "platform_tables.h"
#include "state_reset.h"
#include "watch_state.h"

namespace {

// The fake spooler: printers with job byte counts; a test changes a count and signals.
struct FakeSpooler {
    struct Printer {
        std::string name, driver, port;
        uint32_t jobs = 0;
        HANDLE event = nullptr;
    };
    static inline std::vector<Printer> printers;
    static inline bool refuseOpen = false;
    static inline std::atomic<int> watched{0};
    static Printer* Of(HANDLE h) { return static_cast<Printer*>(h); }

    static void Install(size_t count) {
        printers.assign(count, {});
        for (size_t i = 0; i < count; ++i) {
            char name[16], port[16];
            snprintf(name, sizeof name, "P%zu", i);
            snprintf(port, sizeof port, "USB%zu", 100 + i);
            // Like a change notification, the event stays signalled until the change is read.
            printers[i] = {name, "QZ Driver", port, 0, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        }
        refuseOpen = false;
        watched = 0;
        AutomationPlatform& a = TestAutomation();
        a.localPrinters = [] {
            std::vector<LocalPrinter> list;
            for (const Printer& p : printers) list.push_back({p.name, p.driver, p.port});
            return list;
        };
        a.openPrinter = [](const std::string& name) -> HANDLE {
            if (refuseOpen) return nullptr;
            for (Printer& p : printers) {
                if (p.name == name) return &p;
            }
            return nullptr;
        };
        a.closePrinter = [](HANDLE) {};
        a.watchPrinter = [](HANDLE h) {
            ++watched;
            return Of(h)->event;
        };
        a.unwatchPrinter = [](HANDLE) { --watched; };
        a.readChange = [](HANDLE event, PrinterChange* change) {
            for (const Printer& p : printers) {
                if (p.event == event) {
                    ResetEvent(event);
                    change->jobsChanged = true;
                    change->hasJobCount = true;
                    change->jobCount = p.jobs;
                }
            }
            return true;
        };
        a.firstJobBytes = [](HANDLE h) { return Of(h)->jobs; };
    }
    static void SetJobs(size_t i, uint32_t jobs) {
        printers[i].jobs = jobs;
        SetEvent(printers[i].event);
    }
};

class Automation : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        saved = TestAutomation();
        g_lib.serviceWindow = service;
    }
    void TearDown() override {
        for (DeviceEntry* d : started) {
            EndAutoPrinter(d);
            StopAutoApplication(d);
        }
        // End and release under a watchdog: a deadlock fails here instead of hanging.
        EXPECT_TRUE(PumpUntil([] { return WaitAutomationThreads(0); }, kEventWait));
        PumpUntil([] { return false; }, 50);
        TestAutomation() = saved;
        for (auto& p : FakeSpooler::printers) CloseHandle(p.event);
        FakeSpooler::printers.clear();
        DeviceTest::TearDown();
    }
    DeviceEntry* PrinterDevice(uint32_t waitMs) {
        ReplyDevice d = Named("Laser");
        d.interfaceClass = 7;
        DeviceEntry* device = Create(d);
        LibraryLock lock;
        device->property->waitTimer = waitMs;
        device->info->status = kDeviceStatusFree;
        started.push_back(device);
        return device;
    }
    // Gives the connected device a watched-program list (paths ending in NUL) and flags.
    void WatchPrograms(DeviceEntry* device, const std::string& list, uint32_t flags) {
        LibraryLock lock;
        device->property->applicationList = static_cast<uint8_t*>(DeviceHeapAlloc(list.size() + 1));
        memcpy(device->property->applicationList, list.c_str(), list.size() + 1);
        device->property->applicationSize = static_cast<uint32_t>(list.size() + 1);
        device->property->application = flags;
        device->info->status = kDeviceStatusConnected;
    }
    size_t Notices(UINT message, uint16_t kind, uint16_t reason) {
        size_t n = 0;
        for (const auto& r : client.received) n += r.message == message && r.kind == kind && r.flags == reason;
        return n;
    }
    bool Await(UINT message, uint16_t kind, uint16_t reason, size_t count = 1, DWORD ms = 5000) {
        return PumpUntil([&] { return Notices(message, kind, reason) >= count; }, ms);
    }
    AutomationPlatform saved;
    std::vector<DeviceEntry*> started;
};

TEST(ApplicationPaths, TheStoredListIsReadWithinItsSize) {
    const char list[] = "C:\\a.exe\0D:\\b.doc\0\0garbage";
    struct Case {
        uint32_t size;
        std::vector<std::string> paths;
    } cases[] = {{sizeof list, {"C:\\a.exe", "D:\\b.doc"}}, {12, {"C:\\a.exe", "D:\\"}}, {8, {"C:\\a.exe"}}, {0, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(ApplicationPaths(reinterpret_cast<const uint8_t*>(list), c.size), c.paths) << c.size;
    }
}

TEST_F(Automation, WatchedProgramsAreReportedAndTheirEndAsksForADisconnect) {
    DeviceEntry* device = PrinterDevice(0);
    WatchPrograms(device, std::string("C:\\docs\\plan.txt") + '\0', 0x1 | 0x4 | 0x100 | 0x200);
    TestAutomation().associatedProgram = [](const std::string&) { return std::string("C:\\tools\\editor.exe"); };
    AutoApplicationState state;
    // The document counts the processes of the program associated with it.
    SetProcessesForTests({{7, "c:\\TOOLS\\editor.exe"}});
    AutoApplicationRound(server->serverWindow, device, &state);
    EXPECT_TRUE(Await(PNXN_APPLICATION, PNXET_CONNECT, 0));
    SetProcessesForTests({});
    AutoApplicationRound(server->serverWindow, device, &state);
    EXPECT_TRUE(Await(PNXN_APPLICATION, PNXET_DISCONNECT, 0));
    EXPECT_TRUE(Await(PNXN_DEVICE, PNXET_DISCONNECT, 2));
}

TEST_F(Automation, JobsConnectAndTheirEndDisconnectsAtOnceWithoutAWaitTime) {
    FakeSpooler::Install(1);
    DeviceEntry* device = PrinterDevice(0);
    ASSERT_TRUE(StartAutoPrinter(device, {{"QZ Driver", "USB100"}}, false, "", 0));
    FakeSpooler::SetJobs(0, 4096);
    ASSERT_TRUE(Await(PNXN_DEVICE, PNXET_CONNECT, 3));
    {
        LibraryLock lock;
        device->info->status = kDeviceStatusConnected;
        device->connectAction = 3;
    }
    EXPECT_TRUE(AutoPrinterHasJobs(device));
    FakeSpooler::SetJobs(0, 0);
    EXPECT_TRUE(Await(PNXN_DEVICE, PNXET_DISCONNECT, 3));
}

TEST_F(Automation, ANewJobDuringTheWaitTimeKeepsTheDevice) {
    FakeSpooler::Install(1);
    DeviceEntry* device = PrinterDevice(1500);
    {
        LibraryLock lock;
        device->info->status = kDeviceStatusConnected;
        device->connectAction = 3;
    }
    FakeSpooler::printers[0].jobs = 100;
    ASSERT_TRUE(StartAutoPrinter(device, {{"QZ Driver", "USB100"}}, false, "", 0));
    ASSERT_TRUE(PumpUntil([&] { return AutoPrinterHasJobs(device); }, kEventWait));
    FakeSpooler::SetJobs(0, 0);
    PumpUntil([] { return false; }, 300);
    FakeSpooler::SetJobs(0, 200);  // printing again inside the wait
    PumpUntil([] { return false; }, 2000);
    EXPECT_EQ(Notices(PNXN_DEVICE, PNXET_DISCONNECT, 3), 0u);
    // The new job counts: its end starts a wait of its own, and that one disconnects.
    FakeSpooler::SetJobs(0, 0);
    EXPECT_TRUE(Await(PNXN_DEVICE, PNXET_DISCONNECT, 3, 1, 6000));
}

TEST_F(Automation, PrintersThatDoNotOpenTurnAutoPrinterOffAndOnlySixtyThreeAreWatched) {
    FakeSpooler::Install(70);
    DeviceEntry* many = PrinterDevice(0);
    std::vector<PrinterPair> pairs;
    for (const auto& p : FakeSpooler::printers) pairs.push_back({p.driver, p.port});
    ASSERT_TRUE(StartAutoPrinter(many, pairs, false, "", 0));
    EXPECT_TRUE(PumpUntil([] { return FakeSpooler::watched.load() == 63; }, kEventWait));
    EndAutoPrinter(many);
    ASSERT_TRUE(PumpUntil([] { return FakeSpooler::watched.load() == 0; }, kEventWait));

    FakeSpooler::refuseOpen = true;
    DeviceEntry* none = PrinterDevice(0);
    {
        LibraryLock lock;
        none->property->property |= kPropertyAutomatic;
        none->property->printer |= kPrinterAutoPrinter | kPrinterManualList;
    }
    ASSERT_TRUE(StartAutoPrinter(none, {{"QZ Driver", "USB100"}}, false, "", 0));
    ASSERT_TRUE(Await(PNXN_DEVICE, PNXET_CHANGE, 2));
    LibraryLock lock;
    EXPECT_EQ(none->property->property & kPropertyAutomatic, 0);
    EXPECT_EQ(none->property->printer & kPrinterManualList, 0);
}

// The helper service's record holds 255 characters of a driver and 31 of a port; the spooler's
// names may be longer, and are matched whole.
TEST_F(Automation, PrintersWithNamesLongerThanTheHelperRecordsFieldsAreWatched) {
    FakeSpooler::Install(1);
    FakeSpooler::Printer& printer = FakeSpooler::printers[0];
    printer.driver = std::string(259, 'd');
    printer.port = "IP_" + std::string(42, 'p');
    DeviceEntry* device = PrinterDevice(0);
    ASSERT_TRUE(StartAutoPrinter(device, {{printer.driver, printer.port}}, false, "", 0));
    EXPECT_TRUE(PumpUntil([] { return FakeSpooler::watched.load() == 1; }, kEventWait));
    FakeSpooler::SetJobs(0, 4096);
    EXPECT_TRUE(Await(PNXN_DEVICE, PNXET_CONNECT, 3));
}

// Suspended, no wake-up of any kind connects or disconnects: not a new job, not a renew, not
// the release of a running disconnect wait. Resumed, the thread looks again and acts.
TEST_F(Automation, ASuspendedAutoPrinterNeitherConnectsNorDisconnectsUntilResumed) {
    FakeSpooler::Install(1);
    DeviceEntry* device = PrinterDevice(60000);
    ASSERT_TRUE(StartAutoPrinter(device, {{"QZ Driver", "USB100"}}, false, "", 0));
    ASSERT_TRUE(PumpUntil([] { return FakeSpooler::watched.load() == 1; }, kEventWait));
    SuspendAutoPrinter(device);
    FakeSpooler::SetJobs(0, 10);
    RenewAutoPrinter(device);
    PumpUntil([] { return false; }, 2000);
    EXPECT_EQ(Notices(PNXN_DEVICE, PNXET_CONNECT, 3), 0u);
    ResumeAutoPrinter(device);
    ASSERT_TRUE(Await(PNXN_DEVICE, PNXET_CONNECT, 3, 1, kEventWait));
    {
        LibraryLock lock;
        device->info->status = kDeviceStatusConnected;
        device->connectAction = 3;
    }
    FakeSpooler::SetJobs(0, 0);  // the jobs are gone: a 60 s disconnect wait starts
    PumpUntil([] { return false; }, 500);
    SuspendAutoPrinter(device);
    ReleaseAutoPrinterWait(device);
    PumpUntil([] { return false; }, 2000);
    EXPECT_EQ(Notices(PNXN_DEVICE, PNXET_DISCONNECT, 3), 0u);
    ResumeAutoPrinter(device);
    // Resumed, the jobs are still gone: the wait starts again, and its release disconnects.
    EXPECT_TRUE(PumpUntil(
        [&] {
            ReleaseAutoPrinterWait(device);
            return Notices(PNXN_DEVICE, PNXET_DISCONNECT, 3) >= 1;
        },
        kEventWait));
    EXPECT_EQ(Notices(PNXN_DEVICE, PNXET_CONNECT, 3), 1u);
}

// A request posted just before its source was suspended is not delivered after the suspend:
// neither Auto Printer's connect, nor Auto Application's disconnect or report of a start (on
// which the utility connects). Resumed, the source asks again.
TEST_F(Automation, ARequestPostedBeforeASuspendIsNotDeliveredAfterIt) {
    struct Case {
        const char* source;
        UINT message;
        uint16_t kind, reason;
        uint16_t application;  // 0: Auto Printer
        bool running;          // the watched program runs: this test program
    };
    const Case cases[] = {
        {"Auto Printer", PNXN_DEVICE, PNXET_CONNECT, 3, 0, false},
        // Started when in use, none runs: a disconnect when none runs.
        {"Auto Application's disconnect", PNXN_DEVICE, PNXET_DISCONNECT, 2, 0x1 | 0x4, false},
        {"Auto Application's start", PNXN_APPLICATION, PNXET_CONNECT, 0, 0x100, true},
    };
    char own[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, own, MAX_PATH), 0u);
    FakeSpooler::Install(1);
    FakeSpooler::printers[0].jobs = 10;
    TestAutomation().launch = [](const std::string&, HANDLE* process, DWORD* error) {
        *process = nullptr;
        *error = ERROR_FILE_NOT_FOUND;
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        client.received.clear();
        std::string list = std::string(c.running ? own : "C:\\qz\\never.exe") + '\0';
        if (c.running) SetProcessesForTests({{GetCurrentProcessId(), own}});
        else SetProcessesForTests({});
        DeviceEntry* device = PrinterDevice(0);
        if (!c.application) {
            ASSERT_TRUE(StartAutoPrinter(device, {{"QZ Driver", "USB100"}}, false, "", 0));
        } else {
            WatchPrograms(device, list, c.application);
            ASSERT_TRUE(StartAutoApplication(server->serverWindow, device));
        }
        // The request is posted; it waits in this thread's queue while its source is suspended.
        MSG queued;
        ULONGLONG deadline = GetTickCount64() + kEventWait;
        while (!PeekMessageA(&queued, service, PNXM_AUTO_NOTIFY, PNXM_AUTO_NOTIFY, PM_NOREMOVE)) {
            ASSERT_LT(GetTickCount64(), deadline);
            Sleep(5);
        }
        if (c.application) PauseAutoApplication(device);
        else SuspendAutoPrinter(device);
        PumpUntil([] { return false; }, 500);
        EXPECT_EQ(Notices(c.message, c.kind, c.reason), 0u);
        if (c.application) ResumeAutoApplication(device);
        else ResumeAutoPrinter(device);
        EXPECT_TRUE(Await(c.message, c.kind, c.reason, 1, kEventWait));
        EndAutoPrinter(device);
        StopAutoApplication(device);
        PumpUntil([] { return false; }, 500);  // nothing of this source is left to come
    }
}

// A program start asked just before the watcher was paused is not made while paused; the first
// round after the resume asks it again.
TEST_F(Automation, AProgramStartPostedBeforeASuspendWaitsForTheResume) {
    static std::atomic<int> launches{0};
    launches = 0;
    TestAutomation().launch = [](const std::string&, HANDLE* process, DWORD* error) {
        ++launches;
        *process = nullptr;
        *error = ERROR_FILE_NOT_FOUND;
        return false;
    };
    SetProcessesForTests({});
    DeviceEntry* device = PrinterDevice(0);
    WatchPrograms(device, std::string("C:\\qz\\never.exe") + '\0', 0x1);
    ASSERT_TRUE(StartAutoApplication(server->serverWindow, device));
    MSG queued;
    ULONGLONG deadline = GetTickCount64() + kEventWait;
    while (!PeekMessageA(&queued, server->serverWindow, PNXM_RUN_APPLICATION, PNXM_RUN_APPLICATION, PM_NOREMOVE)) {
        ASSERT_LT(GetTickCount64(), deadline);
        Sleep(5);
    }
    PauseAutoApplication(device);
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(launches, 0);
    ResumeAutoApplication(device);
    EXPECT_TRUE(PumpUntil([] { return launches == 1; }, kEventWait));
    StopAutoApplication(device);
    PumpUntil([] { return false; }, 500);
}

// A scripted address-change notice that waits until it is withdrawn.
struct WaitingNotice : AddressChangeNotifier {
    DWORD Request(OVERLAPPED*) override {
        ++requests;
        return ERROR_IO_PENDING;
    }
    void Cancel(OVERLAPPED*) override { ++cancels; }
    std::atomic<int> requests{0};
    std::atomic<int> cancels{0};
};

// Only a device with programs to watch gets an Auto Application watcher (a thread). The
// library's end stops every automation and watcher thread, even one in a long disconnect wait,
// and the wait for them returns only once they have ended; the end asks for no disconnect.
TEST_F(Automation, OnlyWatchingDevicesHaveAThreadAndTheLibrarysEndStopsEveryThread) {
    FakeSpooler::Install(1);
    DeviceEntry* device = PrinterDevice(60000);
    {
        LibraryLock lock;
        device->info->status = kDeviceStatusConnected;
        device->connectAction = 3;
    }
    StartDeviceAutomation(server->serverWindow, device, 0);
    {
        LibraryLock lock;
        EXPECT_EQ(device->autoApplication, nullptr);
    }
    WatchPrograms(device, "C:\\none\\watched.exe", 0);
    StartDeviceAutomation(server->serverWindow, device, 0);
    {
        LibraryLock lock;
        EXPECT_NE(device->autoApplication, nullptr);
    }
    FakeSpooler::printers[0].jobs = 10;
    ASSERT_TRUE(StartAutoPrinter(device, {{"QZ Driver", "USB100"}}, false, "", 0));
    ASSERT_TRUE(PumpUntil([&] { return AutoPrinterHasJobs(device); }, kEventWait));
    FakeSpooler::SetJobs(0, 0);  // a 60 s disconnect wait starts
    static WaitingNotice notice;
    ASSERT_TRUE(StartAddressWatchWith(service, notice, kAddressPollInterval));
    ASSERT_TRUE(PumpUntil([] { return notice.requests.load() == 1; }, kEventWait));
    PumpUntil([] { return false; }, 500);

    ASSERT_TRUE(WaitAutomationThreads(kEventWait));
    EXPECT_EQ(notice.cancels.load(), 1);  // the address watcher withdrew its request and ended
    EXPECT_FALSE(HasAutoPrinter(device));
    {
        LibraryLock lock;
        EXPECT_EQ(device->autoApplication, nullptr);
    }
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(Notices(PNXN_DEVICE, PNXET_DISCONNECT, 3), 0u);
}

// The real list names each program by its file, this test program among them.
TEST(AutomationPlatform, TheProcessListNamesThisProgramByItsFile) {
    char own[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, own, MAX_PATH), 0u);
    bool found = false;
    for (const RunningProcess& p : WindowsAutomation().processes())
        found = found || (p.id == GetCurrentProcessId() && _stricmp(p.path.c_str(), own) == 0);
    EXPECT_TRUE(found) << own;
}

// Starting a watched program never holds the window thread that asks for it: not for a path
// that names nothing (no message box about it either), nor for a console program that ends at
// once, which never goes idle for input.
TEST(AutoApplicationStart, TheAskingThreadGoesOnAtOnce) {
    char system[MAX_PATH] = {};
    ASSERT_GT(GetSystemDirectoryA(system, MAX_PATH), 0u);
    const std::string paths[] = {"C:\\qz\\no such folder\\missing.exe", "C:\\qz_missing_document.qzdoc",
                                 std::string(system) + "\\hostname.exe"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto* copy = new char[path.size() + 1];
        memcpy(copy, path.c_str(), path.size() + 1);
        ULONGLONG begun = GetTickCount64();
        RunAutoApplication(nullptr, reinterpret_cast<LPARAM>(copy));
        EXPECT_LT(GetTickCount64() - begun, 5000u);
    }
}

}  // namespace
