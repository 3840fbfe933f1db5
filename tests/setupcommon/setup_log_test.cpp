#include "setup_log.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

namespace {

class SetupLog : public ::testing::Test {
protected:
    void SetUp() override { LogFlags = 0; }
    void TearDown() override { LogFlags = 0; }
};

std::string DriveRoot() {
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    return std::string(windows, 3);
}

}  // namespace

TEST_F(SetupLog, DebugTokensSetTheirFlags) {
    const struct { const char* token; uint16_t flags; } kCases[] = {
        {"-dlog", 0x0001},   {"-Dlog", 0x0001},     {"-doutlog", 0x0011}, {"-dlogout", 0x0011},
        {"-dlogqa", 0x0101}, {"-dqa", 0x0100},      {"-D", 0},            {"-d", 0},
        {"-DLOG", 0},        {"/dlog", 0},          {"-xlog", 0},         {"-dout", 0x0010},
    };
    for (const auto& c : kCases) {
        LogFlags = 0;
        ParseDebugOption(c.token);
        EXPECT_EQ(LogFlags, c.flags) << c.token;
    }
    LogFlags = 0x0101;
    ParseDebugOption("-dout");  // "out" replaces what was set
    EXPECT_EQ(LogFlags, 0x0010);
    ParseDebugOption(nullptr);
    EXPECT_EQ(LogFlags, 0x0010);
}

TEST_F(SetupLog, LinesHaveTheirFormatsAndAppend) {
    ScratchFolder dir("log_format");
    SetLogFile((dir.path() + "\\Setup.txt").c_str());  // an absolute path is used as it stands
    ParseDebugOption("-dlogqa");
    EXPECT_EQ(LogPrintf("*** %s ***", "Copy"), 1);
    EXPECT_EQ(LogPrintf("  value %d", 7), 1);
    EXPECT_EQ(FileLogPrintf("C:\\App\\%s", "a.exe"), 1);
    std::string step = ReadFileText(dir / "Setup.txt");
    std::regex line(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d  \*\*\* Copy \*\*\*\r\n)"
                    R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d    value 7\r\n)");
    EXPECT_TRUE(std::regex_match(step, line)) << step;
    EXPECT_EQ(ReadFileText(dir / "Filelog.txt"), "C:\\App\\a.exe\r\n");

    // Lines longer than the 1024-byte buffer are cut, not overrun.
    std::string big(3000, 'x');
    EXPECT_EQ(LogPrintf("%s", big.c_str()), 1);
    std::string after = ReadFileText(dir / "Setup.txt");
    EXPECT_EQ(after.size() - step.size(), 21u + 1023u + 2u);
}

TEST_F(SetupLog, OnlyTheSwitchedLogsAreWritten) {
    ScratchFolder dir("log_flags");
    std::string nested = dir / "off\\Setup.txt";
    SetLogFile(nested.c_str());
    EXPECT_EQ(LogPrintf("nothing"), 0);
    EXPECT_EQ(FileLogPrintf("nothing"), 0);
    EXPECT_FALSE(Exists(dir / "off"));  // logging off touches no folder

    ParseDebugOption("-dqa");
    EXPECT_EQ(LogPrintf("step"), 1);  // on, but the step log is not switched on
    EXPECT_FALSE(Exists(nested));
    EXPECT_EQ(FileLogPrintf("file"), 1);
    EXPECT_EQ(ReadFileText(dir / "off\\Filelog.txt"), "file\r\n");
}

TEST_F(SetupLog, LogSettingPlacesAndHidesTheFolders) {
    ScratchFolder dir("log_place");
    SetEnvironmentVariableA("QZ_LOG_BASE", dir.path().c_str());
    SetLogFile("%QZ_LOG_BASE%\\Setup\\Deep\\Setup.txt;HIDE");
    ParseDebugOption("-dlogqa");
    ASSERT_EQ(WriteFileLog("first"), 1);  // whichever log is written first makes the folders
    ASSERT_EQ(WriteSetupLog("second"), 1);
    EXPECT_EQ(ReadFileText(dir / "Setup\\Deep\\Filelog.txt"), "first\r\n");
    EXPECT_NE(ReadFileText(dir / "Setup\\Deep\\Setup.txt").find("second\r\n"), std::string::npos);
    DWORD outer = GetFileAttributesA((dir / "Setup").c_str());
    DWORD last = GetFileAttributesA((dir / "Setup\\Deep").c_str());
    EXPECT_FALSE(outer & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(last & FILE_ATTRIBUTE_HIDDEN);

    // A relative path goes to the root of the Windows drive. A new setting replaces the last
    // one whole: its folder is made on its own first line, and hidden only when it says so.
    std::string folder = DriveRoot() + "qz_rel_" + std::to_string(GetCurrentProcessId());
    SetLogFile((folder.substr(3) + "\\Setup.txt").c_str());
    LogFlags = kLogStepFile | kLogFileOps;
    EXPECT_EQ(LogPrintf("relative"), 1);
    EXPECT_EQ(FileLogPrintf("relative"), 1);
    EXPECT_TRUE(Exists(folder + "\\Setup.txt"));
    EXPECT_TRUE(Exists(folder + "\\Filelog.txt"));
    EXPECT_FALSE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_HIDDEN);

    // No first field changes nothing.
    SetLogFile(";HIDE");
    EXPECT_EQ(LogPrintf("still relative"), 1);
    EXPECT_NE(ReadFileText(folder + "\\Setup.txt").find("still relative\r\n"), std::string::npos);
    RemoveTree(folder);
}

// The folder of the log may be there already, made by anyone: it keeps its attributes, and a
// log file there that leads into another file (a hard link a user made) is not written.
TEST_F(SetupLog, LogSettingLeavesFoldersItDidNotMakeAndWritesNoFileThroughALink) {
    ScratchFolder dir("log_own");
    std::string folder = dir / "Theirs";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    SetLogFile((folder + "\\Setup.txt;HIDE").c_str());
    LogFlags = kLogStepFile | kLogFileOps;
    ASSERT_EQ(WriteSetupLog("line"), 1);
    EXPECT_FALSE(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_HIDDEN);

    std::string target = dir / "system.ini";
    WriteFileText(target, "keep");
    ASSERT_TRUE(CreateHardLinkA((folder + "\\Filelog.txt").c_str(), target.c_str(), nullptr));
    EXPECT_EQ(WriteFileLog("planted"), 0);
    EXPECT_EQ(ReadFileText(target), "keep");
    EXPECT_EQ(WriteSetupLog("still"), 1);
}

// What a user put at the log's path beforehand is looked at before anything is opened there: a
// pipe or a device (opening it is what its owner waits for) or a folder gets no line. (A folder
// link on the way is refused as well; Wine makes no symbolic links to try it with.)
TEST_F(SetupLog, NothingIsOpenedAtTheLogsPathThatIsNoPlainFile) {
    ScratchFolder dir("log_devices");
    ASSERT_TRUE(CreateDirectoryA((dir / "Folder.txt").c_str(), nullptr));
    std::string pipeName = "\\\\.\\pipe\\qz_setup_log_" + std::to_string(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeA(pipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 512,
                                   512, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    OVERLAPPED connect = {};
    connect.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ConnectNamedPipe(pipe, &connect);
    ParseDebugOption("-dlog");
    for (const std::string& log : {pipeName, dir / "NUL", dir / "com1.txt", dir / "Setup.txt:more", dir / "Folder.txt"}) {
        SetLogFile(log.c_str());
        EXPECT_EQ(WriteSetupLog("line"), 0) << log;
    }
    EXPECT_EQ(WaitForSingleObject(connect.hEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    CancelIo(pipe);
    CloseHandle(connect.hEvent);
    CloseHandle(pipe);
}

TEST_F(SetupLog, TwoThreadsNeverMixTheirLines) {
    ScratchFolder dir("log_threads");
    SetLogFile((dir.path() + "\\Setup.txt").c_str());
    LogFlags = kLogStepFile;
    constexpr int kLines = 300;
    auto writer = [](char tag) {
        std::string text(80, tag);
        for (int i = 0; i < kLines; ++i) LogPrintf("%s", text.c_str());
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::string all = ReadFileText(dir / "Setup.txt");
    std::regex line(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d  (a{80}|b{80})\r\n)");
    size_t count = 0;
    for (size_t start = 0; start < all.size(); ++count) {
        size_t end = all.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        ASSERT_TRUE(std::regex_match(all.substr(start, end + 2 - start), line)) << all.substr(start, end - start);
        start = end + 2;
    }
    EXPECT_EQ(count, 2u * kLines);
}
