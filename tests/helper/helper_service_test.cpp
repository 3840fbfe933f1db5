// usbhelper.exe as a service of the prefix: installed and started through the service control
// manager, fed by the client library's own pipe writer, and stopped again, with the faults a
// stray client can bring in between.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "helper_messages.h"
#include "helper_pipe.h"
#include "test_printers.h"
#include "version_info.h"

namespace {

using namespace helper_test;

constexpr const char* kServiceName = kHelperServiceName;
constexpr DWORD kStopWaitHintMs = kStopWaitHint;

std::string BesideTest(const char* leaf) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\') + 1) + leaf;
}

std::string Quoted(const std::string& path) {
    std::string quoted(1, '"');
    quoted.append(path).push_back('"');
    return quoted;
}

std::string IniComment() {
    char text[512] = {};
    GetPrivateProfileStringA("PRINTER", "COMMENT", "", text, sizeof text, BesideTest("Pnxmsg.ini").c_str());
    return text;
}

DWORD ServiceState(SC_HANDLE service) {
    SERVICE_STATUS status = {};
    return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
}

// Removes a service of that name left by an earlier run.
void RemoveService(SC_HANDLE manager, const char* name) {
    SC_HANDLE old = OpenServiceA(manager, name, SERVICE_ALL_ACCESS);
    if (!old) return;
    SERVICE_STATUS status = {};
    ControlService(old, SERVICE_CONTROL_STOP, &status);
    WaitFor([&] { return ServiceState(old) == SERVICE_STOPPED; }, 10000);
    DeleteService(old);
    CloseServiceHandle(old);
}

std::string ReadLog() {
    std::ifstream file(BesideTest("usbhelper.log"), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The service installed afresh (any left by an earlier run removed), stopped and deleted again
// at the end. Its log beside the program starts empty.
class InstalledService {
public:
    explicit InstalledService(const char* name = kServiceName) {
        DeleteFileA(BesideTest("usbhelper.log").c_str());
        manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (!manager_) return;
        RemoveService(manager_, name);
        std::string command = Quoted(BesideTest("usbhelper.exe")) + " /service";
        service_ = CreateServiceA(manager_, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                  SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
    }
    ~InstalledService() {
        if (service_) {
            SERVICE_STATUS status = {};
            if (ServiceState(service_) != SERVICE_STOPPED) ControlService(service_, SERVICE_CONTROL_STOP, &status);
            WaitFor([&] { return ServiceState(service_) == SERVICE_STOPPED; }, 10000);
            DeleteService(service_);
            CloseServiceHandle(service_);
        }
        if (manager_) CloseServiceHandle(manager_);
    }
    InstalledService(const InstalledService&) = delete;
    InstalledService& operator=(const InstalledService&) = delete;

    SC_HANDLE get() const { return service_; }

    // Ends its process as a crash would. Wine's service manager does not see the process end
    // and keeps the service running until the session ends; it deletes a service so held at
    // once, so none is left to the next run.
    bool Kill() {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ProcessId());
        if (!process) return false;
        bool killed = TerminateProcess(process, 9) && WaitForSingleObject(process, 10000) == WAIT_OBJECT_0;
        CloseHandle(process);
        if (ServiceState(service_) == SERVICE_STOPPED) return killed;
        killed = DeleteService(service_) && killed;
        CloseServiceHandle(service_);
        service_ = nullptr;
        return killed;
    }

    // The id of the service's process; 0 when none runs.
    DWORD ProcessId() const {
        SERVICE_STATUS_PROCESS status = {};
        DWORD needed = 0;
        return QueryServiceStatusEx(service_, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status,
                                    &needed)
                   ? status.dwProcessId
                   : 0;
    }

    // Starts it and waits until it serves the pipe.
    bool StartServing() const {
        return StartServiceA(service_, 0, nullptr) &&
               WaitFor([&] { return ServiceState(service_) == SERVICE_RUNNING; }, 10000) &&
               WaitFor([&] { return WaitNamedPipeA(HelperPipeName(), 100) != FALSE; }, 5000);
    }

private:
    SC_HANDLE manager_ = nullptr;
    SC_HANDLE service_ = nullptr;
};

// Sets the printer's comment as an administrator would.
bool SetComment(const TestPrinter& printer, const char* comment) {
    bool set = false;
    printer.WithRecord([&](PRINTER_INFO_2A& info, HANDLE handle) {
        info.pComment = const_cast<char*>(comment);
        info.pSecurityDescriptor = nullptr;
        set = SetPrinterA(handle, 2, reinterpret_cast<BYTE*>(&info), 0);
    });
    return set;
}

// A client that opens the pipe, writes part of a record and holds on.
HANDLE HoldPartialRecord(const std::string& pipe) {
    HANDLE client = OpenPipeClient(pipe);
    if (client != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(client, "\x01\x00partial", 9, &written, nullptr);
    }
    return client;
}

// Every thread of a process held still, as a loaded machine may hold the service, until the
// object goes.
class HeldProcess {
public:
    explicit HeldProcess(DWORD processId) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (snapshot == INVALID_HANDLE_VALUE) return;
        THREADENTRY32 entry = {};
        entry.dwSize = sizeof entry;
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
            if (entry.th32OwnerProcessID != processId) continue;
            HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
            if (thread && SuspendThread(thread) != static_cast<DWORD>(-1)) {
                threads_.push_back(thread);
            } else if (thread) {
                CloseHandle(thread);
            }
        }
        CloseHandle(snapshot);
    }
    ~HeldProcess() {
        for (HANDLE thread : threads_) {
            ResumeThread(thread);
            CloseHandle(thread);
        }
    }
    HeldProcess(const HeldProcess&) = delete;
    HeldProcess& operator=(const HeldProcess&) = delete;

    bool ok() const { return !threads_.empty(); }

private:
    std::vector<HANDLE> threads_;
};

// Waits until the process has ended; true when it did within the bound (or none was given).
bool Ends(DWORD processId, DWORD boundMs) {
    HANDLE process = processId ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr;
    if (!process) return true;  // gone already
    bool ended = WaitForSingleObject(process, boundMs) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

// A helper that cannot start ends with the error, and its log says why: started by hand, the
// dispatcher call fails (Windows fails it at once; Wine gives up after about 10 s); started as a
// service while another program holds its pipe, it does not serve beside that program, which
// would get the records that are meant for the service.
TEST(HelperService, AHelperThatCannotStartEndsWithTheErrorAndSaysWhy) {
    DeleteFileA(BesideTest("usbhelper.log").c_str());
    std::string command = Quoted(BesideTest("usbhelper.exe"));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_FALSE(WaitNamedPipeA(HelperPipeName(), 100));
    EXPECT_NE(code, 0u);
    EXPECT_NE(ReadLog().find("cannot be reached (error " + std::to_string(code) + ")"), std::string::npos)
        << ReadLog();

    HANDLE squatter = CreateNamedPipeA(HelperPipeName(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES,
                                       512, 512, 0, nullptr);
    ASSERT_NE(squatter, INVALID_HANDLE_VALUE);
    InstalledService service;
    ASSERT_NE(service.get(), nullptr) << GetLastError();
    StartServiceA(service.get(), 0, nullptr);  // may report the failure itself
    DWORD processId = service.ProcessId();
    EXPECT_TRUE(WaitFor([&] { return ServiceState(service.get()) == SERVICE_STOPPED; }, 10000));
    EXPECT_TRUE(Ends(processId, 10000));
    SERVICE_STATUS status = {};
    ASSERT_TRUE(QueryServiceStatus(service.get(), &status));
    // Wine makes the service's "first" instance beside the stranger's (which the count shows);
    // Windows refuses it.
    EXPECT_TRUE(status.dwWin32ExitCode == ERROR_ALREADY_EXISTS || status.dwWin32ExitCode == ERROR_ACCESS_DENIED)
        << status.dwWin32ExitCode;
    std::string log = ReadLog();
    EXPECT_NE(log.find("The pipe " + std::string(HelperPipeName()) + " cannot be made its own"), std::string::npos)
        << log;
    EXPECT_NE(log.find("stops with error " + std::to_string(status.dwWin32ExitCode) + "."), std::string::npos) << log;
    CloseHandle(squatter);
}

// The service installer records the FileVersion string of the program's version resource (of
// its last translation): it must be there and say the version the fixed numbers say.
bool CarriesItsVersion(const std::string& path) {
    char text[260] = "";
    VersionParts parts = {};
    DWORD high = 0, low = 0;
    return GetFileVersionString(text, path.c_str(), "FileVersion") && ParseVersionString(&parts, text) &&
           GetFileVersionNumber(path.c_str(), "FileVersionMS", &high) &&
           GetFileVersionNumber(path.c_str(), "FileVersionLS", &low) && (high | low) != 0 &&
           parts.first == HIWORD(high) && parts.second == LOWORD(high) && parts.third == HIWORD(low);
}

TEST(HelperService, CarriesItsVersion) {
    EXPECT_TRUE(CarriesItsVersion(BesideTest("usbhelper.exe")));
    // This test program's string says another version than its numbers.
    EXPECT_FALSE(CarriesItsVersion(BesideTest("helper_service_tests.exe")));
}

TEST(HelperService, MarksAndClearsPrintersOfTheLibrarysPairs) {
    const std::string text = IniComment();
    ASSERT_FALSE(text.empty());
    TestPrinter printer(UniqueName("QZHS") + ":", "");
    TestPrinter second(UniqueName("QZHT") + ":", "");
    TestPrinter bystander(UniqueName("QZHU") + ":", "my own note");
    ASSERT_TRUE(printer.ok() && second.ok() && bystander.ok());
    const std::string pipe = HelperPipeName();

    InstalledService service;
    ASSERT_NE(service.get(), nullptr) << GetLastError();
    ASSERT_TRUE(service.StartServing()) << GetLastError();

    // The library's start record, then a pair as its printers open, twice (the driver name in
    // another case): the table keeps one row.
    EXPECT_EQ(HelperPipeSend(kHelperPipeRemoveAll, "Dummy", "Dummy"), 1);
    EXPECT_EQ(HelperPipeSend(kHelperPipeAddPair, helper_test::kTestDriver, printer.port().c_str()), 1);
    EXPECT_EQ(HelperPipeSend(kHelperPipeAddPair, "qz helper test driver", printer.port().c_str()), 1);
    EXPECT_TRUE(WaitFor([&] { return printer.Comment() == text; }));

    // Stray clients: one that closes before writing, one that holds a partial record until the
    // pipe's time-out drops it, a stop record and a code 4 from outside: the service serves on.
    HANDLE early = OpenPipeClient(pipe);
    EXPECT_NE(early, INVALID_HANDLE_VALUE);
    CloseHandle(early);
    HANDLE holder = HoldPartialRecord(pipe);
    EXPECT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(WritePipeBytes(pipe, RecordBytes(0xFFFF, "", "")));
    HKEY key = nullptr;
    std::string keyPath = "Software\\" + UniqueName("QzHelperTest");
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_TRUE(WritePipeBytes(pipe, RecordBytes(4, keyPath, std::string("\x01\x02", 2))));
    // A record in two pieces is served once its last byte is there.
    EXPECT_TRUE(WritePipeBytes(pipe, RecordBytes(1, helper_test::kTestDriver, second.port()), 100));
    EXPECT_TRUE(WaitFor([&] { return second.Comment() == text; }));
    EXPECT_EQ(RegQueryValueExA(key, "SetupMode", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath.c_str());
    CloseHandle(holder);

    // One removal clears the pair's printer, and the watcher it wakes finds no second row to mark
    // it again; the other listed printer keeps its mark, the bystander its own comment.
    EXPECT_EQ(HelperPipeSend(kHelperPipeRemovePair, helper_test::kTestDriver, printer.port().c_str()), 1);
    EXPECT_TRUE(WaitFor([&] { return printer.Comment().empty(); }));
    EXPECT_TRUE(WaitFor([&] { return second.Comment() == text; }));
    Sleep(1000);
    EXPECT_EQ(printer.Comment(), "");
    EXPECT_EQ(bystander.Comment(), "my own note");

    // The clear record empties the table; a pair sent after it is served again.
    EXPECT_EQ(HelperPipeSend(kHelperPipeRemoveAll, "Dummy", "Dummy"), 1);
    EXPECT_TRUE(WaitFor([&] { return second.Comment().empty(); }));
    EXPECT_EQ(HelperPipeSend(kHelperPipeAddPair, helper_test::kTestDriver, second.port().c_str()), 1);
    EXPECT_TRUE(WaitFor([&] { return second.Comment() == text; }));

    // A stop while a client holds the pipe still ends within the wait hint and clears every mark.
    holder = HoldPartialRecord(pipe);
    auto start = std::chrono::steady_clock::now();
    SERVICE_STATUS status = {};
    EXPECT_TRUE(ControlService(service.get(), SERVICE_CONTROL_STOP, &status));
    EXPECT_TRUE(WaitFor([&] { return ServiceState(service.get()) == SERVICE_STOPPED; }, 15000));
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(elapsed.count(), kStopWaitHintMs);
    if (holder != INVALID_HANDLE_VALUE) CloseHandle(holder);
    EXPECT_EQ(second.Comment(), "");
    EXPECT_EQ(bystander.Comment(), "my own note");
}

// A printer's own comment is kept while the service marks it and comes back whichever way the
// mark goes: the pair's removal, the library's clear record, the service's stop, or the next
// start after the service was killed, deleted and installed again. An administrator's change
// made while it is marked is what comes back. Comments an older service kept in its service key
// come back too.
TEST(HelperService, APrintersOwnCommentComesBackWhenTheMarkGoes) {
    const std::string text = IniComment();
    ASSERT_FALSE(text.empty());
    TestPrinter printer(UniqueName("QZHN") + ":", "admin note");
    TestPrinter older(UniqueName("QZHO") + ":", "");  // marked by an older service, below
    ASSERT_TRUE(printer.ok() && older.ok());
    const char* port = printer.port().c_str();
    auto marked = [&] { return WaitFor([&] { return printer.Comment() == text; }); };
    auto restored = [&](const char* comment) { return WaitFor([&] { return printer.Comment() == comment; }); };
    {
        InstalledService service;
        ASSERT_NE(service.get(), nullptr) << GetLastError();
        ASSERT_TRUE(service.StartServing()) << GetLastError();
        ASSERT_EQ(HelperPipeSend(kHelperPipeRemoveAll, "Dummy", "Dummy"), 1);

        ASSERT_EQ(HelperPipeSend(kHelperPipeAddPair, kTestDriver, port), 1);
        EXPECT_TRUE(marked());
        EXPECT_EQ(HelperPipeSend(kHelperPipeRemovePair, kTestDriver, port), 1);
        EXPECT_TRUE(restored("admin note")) << printer.Comment();

        ASSERT_EQ(HelperPipeSend(kHelperPipeAddPair, kTestDriver, port), 1);
        EXPECT_TRUE(marked());
        EXPECT_EQ(HelperPipeSend(kHelperPipeRemoveAll, "Dummy", "Dummy"), 1);
        EXPECT_TRUE(restored("admin note")) << printer.Comment();

        // A pair sent again while listed changes nothing and wakes nobody: the comment an
        // administrator set meanwhile stays until the next round. Each look that nothing
        // changed is the same wait that sees the change once a request makes one (last below).
        auto changed = [&] { return WaitFor([&] { return printer.Comment() != "admin note 2"; }); };
        ASSERT_EQ(HelperPipeSend(kHelperPipeAddPair, kTestDriver, port), 1);
        EXPECT_TRUE(marked());
        ASSERT_TRUE(SetComment(printer, "admin note 2"));
        ASSERT_EQ(HelperPipeSend(kHelperPipeAddPair, kTestDriver, port), 1);
        EXPECT_FALSE(changed()) << printer.Comment();
        // The removal of a pair the printer no longer shows the mark of leaves its comment.
        EXPECT_EQ(HelperPipeSend(kHelperPipeRemovePair, kTestDriver, port), 1);
        EXPECT_FALSE(changed()) << printer.Comment();

        // The pair, no longer listed, is served when sent again: the same look sees the mark.
        ASSERT_EQ(HelperPipeSend(kHelperPipeAddPair, kTestDriver, port), 1);
        EXPECT_TRUE(changed());
        EXPECT_TRUE(marked());
        SERVICE_STATUS status = {};
        EXPECT_TRUE(ControlService(service.get(), SERVICE_CONTROL_STOP, &status));
        EXPECT_TRUE(WaitFor([&] { return ServiceState(service.get()) == SERVICE_STOPPED; }, 15000));
        EXPECT_EQ(printer.Comment(), "admin note 2");
    }
    {
        InstalledService killed;
        ASSERT_TRUE(killed.StartServing()) << GetLastError();
        ASSERT_EQ(HelperPipeSend(kHelperPipeAddPair, kTestDriver, port), 1);
        EXPECT_TRUE(marked());
        ASSERT_TRUE(killed.Kill());
    }
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    EXPECT_EQ(OpenServiceA(manager, kServiceName, SERVICE_QUERY_STATUS), nullptr);
    CloseServiceHandle(manager);
    EXPECT_EQ(printer.Comment(), text);

    // Installed again: a new service key, where an older service would have kept its marks.
    InstalledService again;
    ASSERT_NE(again.get(), nullptr) << GetLastError();
    const std::string olderKey = std::string("SYSTEM\\CurrentControlSet\\Services\\") + kServiceName + "\\Marks";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, olderKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string entry = text + std::string(1, '\0') + "older note" + std::string(2, '\0');
    EXPECT_EQ(RegSetValueExA(key, older.name().c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(entry.data()),
                             static_cast<DWORD>(entry.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_TRUE(SetComment(older, text.c_str()));
    ASSERT_TRUE(again.StartServing()) << GetLastError();
    EXPECT_TRUE(restored("admin note 2")) << printer.Comment();
    EXPECT_TRUE(WaitFor([&] { return older.Comment() == "older note"; })) << older.Comment();
    EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, olderKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
}

// Clients that connect and send nothing, again as soon as they are dropped, and more of them
// than the pipe has instances (a wait takes at most 64 handles), hold only their own instances
// and only for a while: the library's records get through at once, the service runs on, and a
// stop with them still ends in time and takes every mark back. A flood of pairs fills the table
// to its cap of 256 and no further, and the service still answers.
TEST(HelperService, SilentClientsAndAFloodOfPairsDelayNobody) {
    const std::string text = IniComment();
    ASSERT_FALSE(text.empty());
    TestPrinter printers[5] = {{UniqueName("QZHV") + ":", ""}, {UniqueName("QZHW") + ":", ""},
                               {UniqueName("QZHX") + ":", ""}, {UniqueName("QZHY") + ":", ""},
                               {UniqueName("QZHZ") + ":", "own"}};
    for (const TestPrinter& printer : printers) ASSERT_TRUE(printer.ok());
    InstalledService service;
    ASSERT_NE(service.get(), nullptr) << GetLastError();
    ASSERT_TRUE(service.StartServing()) << GetLastError();
    const std::string pipe = HelperPipeName();
    ASSERT_EQ(HelperPipeSend(kHelperPipeRemoveAll, "Dummy", "Dummy"), 1);

    std::atomic<bool> holding{true};
    std::vector<std::thread> holders;
    for (int i = 0; i < 70; ++i) {
        holders.emplace_back([&] {
            while (holding.load()) {
                HANDLE client = CreateFileA(pipe.c_str(), GENERIC_READ | FILE_WRITE_DATA, 0, nullptr, OPEN_EXISTING,
                                            0, nullptr);
                if (client == INVALID_HANDLE_VALUE) {
                    WaitNamedPipeA(pipe.c_str(), 250);  // every instance is held
                    continue;
                }
                // The server never writes: the read ends when it drops this client.
                char byte;
                DWORD got = 0;
                ReadFile(client, &byte, 1, &got, nullptr);
                CloseHandle(client);
            }
        });
    }
    auto stopHolders = [&] {
        holding.store(false);
        for (std::thread& holder : holders) holder.join();
        holders.clear();
    };
    struct Joiner {
        std::function<void()> join;
        ~Joiner() { join(); }
    } joiner{stopHolders};
    Sleep(300);  // the holders are connected
    for (int i = 0; i < 3; ++i) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(HelperPipeSend(kHelperPipeAddPair, kTestDriver, printers[i].port().c_str()), 1) << i;
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LT(elapsed.count(), 2000) << i;
    }
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(WaitFor([&] { return printers[i].Comment() == text; })) << i;
    EXPECT_EQ(ServiceState(service.get()), static_cast<DWORD>(SERVICE_RUNNING));

    // With the three pairs above, the 254th flood pair is the first the full table refuses.
    auto flood = [](int i, char (&driver)[32], char (&port)[32]) {
        std::snprintf(driver, sizeof driver, "QZ Flood Driver %03d", i);
        std::snprintf(port, sizeof port, "QZF%03d", i);
    };
    char driver[32], port[32];
    for (int i = 0; i < 1000; ++i) {
        flood(i, driver, port);
        ASSERT_EQ(HelperPipeSend(kHelperPipeAddPair, driver, port), 1) << i;
    }
    EXPECT_NE(ReadLog().find("\"QZ Flood Driver 253\" on \"QZF253\" is refused"), std::string::npos) << ReadLog();
    EXPECT_EQ(ReadLog().find("QZF252"), std::string::npos);
    // Room for one pair again: the last one accepted goes, a new printer's pair takes its place.
    flood(252, driver, port);
    EXPECT_EQ(HelperPipeSend(kHelperPipeRemovePair, driver, port), 1);
    EXPECT_EQ(HelperPipeSend(kHelperPipeAddPair, kTestDriver, printers[3].port().c_str()), 1);
    EXPECT_TRUE(WaitFor([&] { return printers[3].Comment() == text; }));
    // Full again: the next refusal comes too soon after the last to be logged, so that pairs
    // going and coming at the cap cannot fill the log.
    for (int i : {-251, 1000, 1001}) {
        flood(i < 0 ? -i : i, driver, port);
        EXPECT_EQ(HelperPipeSend(i < 0 ? kHelperPipeRemovePair : kHelperPipeAddPair, driver, port), 1) << i;
    }
    EXPECT_EQ(ReadLog().find("QZF1001"), std::string::npos) << ReadLog();

    // The clear record of the full table; a pair sent after it is served.
    EXPECT_EQ(HelperPipeSend(kHelperPipeRemoveAll, "Dummy", "Dummy"), 1);
    EXPECT_EQ(HelperPipeSend(kHelperPipeAddPair, kTestDriver, printers[4].port().c_str()), 1);
    EXPECT_TRUE(WaitFor([&] { return printers[4].Comment() == text; }, 8000)) << printers[4].Comment();
    EXPECT_TRUE(WaitFor([&] { return printers[0].Comment().empty(); }, 8000));

    EXPECT_EQ(HelperPipeSend(kHelperPipeAddPair, kTestDriver, printers[0].port().c_str()), 1);
    EXPECT_TRUE(WaitFor([&] { return printers[0].Comment() == text; }));
    auto start = std::chrono::steady_clock::now();
    SERVICE_STATUS status = {};
    EXPECT_TRUE(ControlService(service.get(), SERVICE_CONTROL_STOP, &status));
    EXPECT_TRUE(WaitFor([&] { return ServiceState(service.get()) == SERVICE_STOPPED; }, 15000));
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    stopHolders();
    EXPECT_LT(elapsed.count(), kStopWaitHintMs);
    EXPECT_EQ(printers[0].Comment(), "");
    EXPECT_EQ(printers[4].Comment(), "own");
}

// A client whose record came in while the service could not run (held past the client's time on
// the pipe) is served once the service runs again, not dropped for being late: a whole record
// in one piece, and one whose first piece the service had read before it was held and whose
// rest came in two pieces meanwhile.
TEST(HelperService, ARecordThatCameWhileTheServiceWasHeldIsServed) {
    const std::string text = IniComment();
    ASSERT_FALSE(text.empty());
    InstalledService service;
    ASSERT_NE(service.get(), nullptr) << GetLastError();
    ASSERT_TRUE(service.StartServing()) << GetLastError();
    ASSERT_EQ(HelperPipeSend(kHelperPipeRemoveAll, "Dummy", "Dummy"), 1);

    const struct {
        const char* port;
        std::vector<size_t> pieces;  // the first is written before the service is held
    } kCases[] = {{"QZHR", {0, 290}}, {"QZHQ", {100, 90, 100}}};
    for (const auto& c : kCases) {
        TestPrinter printer(UniqueName(c.port) + ":", "");
        ASSERT_TRUE(printer.ok());
        const std::string record = RecordBytes(kHelperPipeAddPair, kTestDriver, printer.port());
        HANDLE client = OpenPipeClient(HelperPipeName());
        ASSERT_NE(client, INVALID_HANDLE_VALUE);
        auto write = [&](size_t from, size_t length) {
            DWORD written = 0;
            return length == 0 || WriteFile(client, record.data() + from, static_cast<DWORD>(length), &written, nullptr);
        };
        EXPECT_TRUE(write(0, c.pieces[0]));
        Sleep(300);  // the service has taken the client and waits for the rest of its record
        {
            HeldProcess held(service.ProcessId());
            ASSERT_TRUE(held.ok());
            size_t from = c.pieces[0];
            for (size_t i = 1; i < c.pieces.size(); from += c.pieces[i++]) EXPECT_TRUE(write(from, c.pieces[i]));
            Sleep(kPipeTimeoutMs + 500);
        }
        EXPECT_TRUE(WaitFor([&] { return printer.Comment() == text; })) << c.port << ": " << printer.Comment();
        CloseHandle(client);
    }
    EXPECT_EQ(ServiceState(service.get()), static_cast<DWORD>(SERVICE_RUNNING));
}

// A client that sends a pair and its removal over and over changes the table without end: the
// watcher keeps its pace (each of its rounds changes the flooded printer's comment at most once,
// and the rounds are kWatchRoundGapMs apart at least), and another client's pair is served
// meanwhile.
TEST(HelperService, APairThatComesAndGoesWithoutEndKeepsTheWatcherToItsPace) {
    const std::string text = IniComment();
    ASSERT_FALSE(text.empty());
    TestPrinter flooded(UniqueName("QZHP") + ":", "");
    TestPrinter other(UniqueName("QZHO") + ":", "");
    ASSERT_TRUE(flooded.ok() && other.ok());
    InstalledService service;
    ASSERT_NE(service.get(), nullptr) << GetLastError();
    ASSERT_TRUE(service.StartServing()) << GetLastError();
    ASSERT_EQ(HelperPipeSend(kHelperPipeRemoveAll, "Dummy", "Dummy"), 1);

    std::atomic<bool> flooding{true};
    std::thread flood([&] {
        const std::string records[2] = {RecordBytes(kHelperPipeAddPair, kTestDriver, flooded.port()),
                                         RecordBytes(kHelperPipeRemovePair, kTestDriver, flooded.port())};
        for (int i = 0; flooding.load(); ++i) WritePipeBytes(HelperPipeName(), records[i % 2]);
    });
    struct Joiner {
        std::function<void()> join;
        ~Joiner() { join(); }
    } joiner{[&] {
        flooding.store(false);
        if (flood.joinable()) flood.join();
    }};

    // Every change of the comment seen is one round's at least.
    auto start = std::chrono::steady_clock::now();
    auto elapsedMs = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    int changes = 0;
    std::string last = flooded.Comment();
    bool otherSent = false;
    while (elapsedMs() < 4000) {
        std::string now = flooded.Comment();
        if (now != last) ++changes;
        last = now;
        if (!otherSent && elapsedMs() >= 1000) {
            otherSent = true;
            EXPECT_EQ(HelperPipeSend(kHelperPipeAddPair, kTestDriver, other.port().c_str()), 1);
        }
    }
    EXPECT_TRUE(WaitFor([&] { return other.Comment() == text; })) << other.Comment();
    long long seen = elapsedMs();
    flooding.store(false);
    flood.join();
    // Twice the rounds the gap allows, so that the count does not hang on how coarsely the
    // service's clock ticks; without the gap the rounds come many times faster.
    EXPECT_LE(changes, 2 * (seen / kWatchRoundGapMs + 1)) << "in " << seen << " ms";
    EXPECT_EQ(ServiceState(service.get()), static_cast<DWORD>(SERVICE_RUNNING));
}

}  // namespace
