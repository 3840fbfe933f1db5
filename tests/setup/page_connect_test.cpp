#include "setup_pages.h"

#include "application_records.h"
#include "registry_value.h"
#include "resource.h"
#include "setup_log.h"
#include "test_script.h"
#include "wizard_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Next on the Connect page of a silent run: the choice is written where the script says, and a
// value that cannot be read or written is told with its message and log line, the run going on.
TEST(ConnectPage, AChoiceThatCannotBeKeptIsTold) {
    const std::string key = "Software\\Orvik\\QzConnect" + std::to_string(GetCurrentProcessId());
    const struct {
        std::string connect;
        bool written;
        const char* logged;  // besides the message line, when the choice is not kept
    } cases[] = {
        {"HCU;" + key + ";AutoConnect;ON;ON", true, nullptr},
        {"HCU;Software\\" + std::string(300, 'x') + ";AutoConnect;ON;ON", false, "    --> Registry Error"},
        {"HXX;" + key + ";AutoConnect;ON;ON", false, nullptr},
    };
    HWND page = CreateWindowExA(0, "#32770", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_AUTOCHECKBOX, 0, 0, 10, 10, page,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_CONNECT_FIRST)), nullptr, nullptr);
    CheckDlgButton(page, IDC_CONNECT_FIRST, BST_CHECKED);
    for (const auto& t : cases) {
        SCOPED_TRACE(t.connect.substr(0, 40));
        TestScript script("connect", kLanguageIni,
                          "[FOLDER]\r\nINSTALL=x\r\n[APPLIINFO]\r\nAPP_00=Client\r\nCHECK_00=1\r\n"
                          "[Client_INFO]\r\nOS=W:" QZ_ALL_OS_WORDS "\r\nCONNECT=" + t.connect + "\r\n");
        script.Prepare(&g_setup);
        g_setup.osCode = 16;
        g_setup.modeBits |= kModeSilent;
        ReadApplicationInfo(&g_setup);
        ASSERT_EQ(g_setup.applicationCount, 1u);
        LogFlags = kLogStepFile;
        SetLogFile((script / "Setup.txt").c_str());
        ConnectPageProc(page, kWizardNext, 0, 0);
        LogFlags = 0;
        EXPECT_EQ(GetWindowLongPtrA(page, DWLP_MSGRESULT), 1) << "a silent run goes on";
        BYTE value = 0;
        DWORD size = 1, type = 0;
        EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key.c_str(), "AutoConnect", &value, &size, &type) == 1, t.written);
        std::string log = ReadFileText(script / "Setup.txt");
        EXPECT_EQ(log.find("[MessageBox] : MESSAGE_06") != std::string::npos, !t.written) << log;
        if (t.logged) {
            EXPECT_NE(log.find(t.logged), std::string::npos) << log;
        }
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
        FreeApplicationInfo(&g_setup);
    }
    DestroyWindow(page);
}

}  // namespace
