// The service's log at its size bound.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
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
    SetHelperLogFile(path);
    HelperLog("a new line");
    SetHelperLogFile("");
    EXPECT_EQ(ReadText(path + ".old").rfind("the squatter line", 0), 0u);
    std::string now = ReadText(path);
    EXPECT_NE(now.find("a new line"), std::string::npos);
    EXPECT_LT(now.size(), 100u);
    DeleteFileA(path.c_str());
    DeleteFileA((path + ".old").c_str());
}

}  // namespace
