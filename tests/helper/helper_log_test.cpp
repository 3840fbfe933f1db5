// The service's log at its size bound, and what may lie at its path.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "helper_log.h"
#include "test_printers.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Lines a client can cause fill the log past its bound: what came before them is kept in the
// previous log, not emptied away.
TEST(HelperLog, ALogPastItsBoundBecomesThePreviousOne) {
    std::string path = helper_test::TempPath(helper_test::UniqueName("qzhelperlog_") + ".log");
    helper_test::WriteTextFile(path, "the squatter line\r\n" + std::string(1 << 20, 'x'));
    SetHelperLogFile(helper_test::TestPrinter::Wide(path));
    HelperLog("a new line");
    SetHelperLogFile(L"");
    EXPECT_EQ(ReadText(path + ".old").rfind("the squatter line", 0), 0u);
    std::string now = ReadText(path);
    EXPECT_NE(now.find("a new line"), std::string::npos);
    EXPECT_LT(now.size(), 100u);
    DeleteFileA(path.c_str());
    DeleteFileA((path + ".old").c_str());
}

// The service writes its log as LocalSystem: a hard link put at the log's path is not written
// through into the file it leads to, nor is a folder written.
TEST(HelperLog, NothingIsWrittenThroughWhatLiesAtTheLogsPath) {
    std::string target = helper_test::TempPath(helper_test::UniqueName("qzhelperlog_target_") + ".ini");
    const struct {
        const char* what;
        std::function<bool(const std::string&)> put;
    } kCases[] = {
        {"hard link", [&](const std::string& log) { return CreateHardLinkA(log.c_str(), target.c_str(), nullptr); }},
        {"folder", [](const std::string& log) { return CreateDirectoryA(log.c_str(), nullptr); }},
    };
    for (const auto& c : kCases) {
        helper_test::WriteTextFile(target, "keep");
        std::string log = helper_test::TempPath(helper_test::UniqueName("qzhelperlog_") + ".log");
        ASSERT_TRUE(c.put(log)) << c.what;
        SetHelperLogFile(helper_test::TestPrinter::Wide(log));
        HelperLog("a line");
        SetHelperLogFile(L"");
        EXPECT_EQ(ReadText(target), "keep") << c.what;
        RemoveDirectoryA(log.c_str());
        DeleteFileA(log.c_str());
    }
    DeleteFileA(target.c_str());
}

}  // namespace
