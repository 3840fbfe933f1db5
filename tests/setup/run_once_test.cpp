#include "application_records.h"
#include "local_users.h"
#include "platform_stand_ins.h"
#include "registry_value.h"
#include "run_once.h"
#include "test_script.h"
#include "uninstall_records.h"

#include <gtest/gtest.h>

#include <sddl.h>
#include <wow64.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr char kRunOnce[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// A user named with characters that no code page has.
const std::wstring kWideUser = L"qz\u0416\u5317";

// Five accounts: the installing user, another user with a profile, a user logged on elsewhere
// (its hive does not load), a service account that is no person and a user whose profile folder
// the system names, after a name that no code page holds.
class FakeUsers final : public AccountPlatform {
public:
    explicit FakeUsers(std::string self) : self_(std::move(self)) { UseAccounts(this); }
    ~FakeUsers() override { UseAccounts(nullptr); }
    DWORD EnumUserNames(DWORD* resume, std::vector<std::wstring>& page) override {
        page = {std::wstring(self_.begin(), self_.end()), L"qzother", L"qzbusy", L"qzservice", kWideUser};
        *resume = 5;
        return ERROR_SUCCESS;
    }
    bool LookupSid(const std::wstring& name, std::vector<BYTE>& sid) override {
        std::wstring text = name == L"qzservice" ? L"S-1-5-18"
                            : name == L"qzother" ? L"S-1-5-21-7-8-9-1001"
                            : name == L"qzbusy"  ? L"S-1-5-21-7-8-9-1002"
                            : name == kWideUser  ? L"S-1-5-21-7-8-9-1003"
                                                 : L"S-1-5-21-7-8-9-1000";
        PSID made = nullptr;
        if (!ConvertStringSidToSidW(text.c_str(), &made)) return false;
        sid.assign(static_cast<BYTE*>(made), static_cast<BYTE*>(made) + GetLengthSid(made));
        LocalFree(made);
        return true;
    }
    LONG LoadHive(const char* keyName, const wchar_t* file) override {
        loaded.insert(keyName);
        files.push_back(file);
        return std::string(keyName) == "S-1-5-21-7-8-9-1002" ? ERROR_SHARING_VIOLATION : ERROR_SUCCESS;
    }
    LONG UnloadHive(const char* keyName) override {
        unloaded.insert(keyName);
        return ERROR_SUCCESS;
    }
    std::set<std::string> loaded, unloaded;
    std::vector<std::wstring> files;

private:
    std::string self_;
};

std::string Value(HKEY root, const std::string& key, const char* name) {
    char text[520] = "";
    DWORD size = sizeof text - 1;
    DWORD type = 0;
    if (!ReadRegistryValue(root, key.c_str(), name, text, &size, &type)) return "(none)";
    return text;
}

// The install worker's registry step writes the script's RunOnce values: the other users'
// hives take only OTHER;HCU, the machine pass every scope but OTHER; unknown files and
// applications already installed write nothing.
TEST(RunOnce, TheRegistryStepWritesTheValuesOfEveryScope) {
    std::string tag = std::to_string(GetCurrentProcessId());
    std::string v = "QzRunOnce" + tag + "_";
    const std::string copyFile =
        "[FOLDER]\r\nINSTALL=x\r\n[APPLIINFO]\r\nAPP_00=Client\r\nCHECK_00=1\r\n"
        "[Client_INFO]\r\nOS=W:" QZ_ALL_OS_WORDS "\r\n"
        "RUNONCE_00=OTHER;HCU;" + v + "other;QuelboZovu.exe;-first\r\n"
        "RUNONCE_01=ONESELF;HCU;" + v + "self;QuelboZovu.exe\r\n"
        "RUNONCE_02=MACHINE;HLM;" + v + "machine;QuelboZovu.exe;-m\r\n"
        "RUNONCE_03=OTHER;HLM;" + v + "otherMachine;QuelboZovu.exe\r\n"
        "RUNONCE_04=ONESELF;HCU;" + v + "missing;NoSuch.exe\r\n"
        "RUNONCE_05=HLM\r\n"
        "RUNONCE_06=MACHINE;HLM;" + v + "afterShortOne;QuelboZovu.exe\r\n"
        "[Client_COMMON]\r\nFILE_000=QuelboZovu.exe;bin;\\\r\n";
    TestScript script("runonce", kLanguageIni, copyFile,
                      "[FONT]\r\nSTANDARD=Tahoma,8,DEFAULT,NORMAL\r\n[LIST]\r\nLIST_00=Client\r\n");
    char self[256] = "";
    DWORD size = sizeof self;
    ASSERT_TRUE(GetUserNameA(self, &size));
    FakeUsers users(self);
    script.Prepare(&g_setup);
    g_setup.osCode = 16;
    ReadApplicationInfo(&g_setup);
    ASSERT_EQ(g_setup.applicationCount, 1u);
    snprintf(g_setup.applications[0].installFolder, MAX_PATH, "C:\\Qz%s", tag.c_str());
    std::string program = "\"C:\\Qz" + tag + "\\QuelboZovu.exe\"";
    std::string other = "S-1-5-21-7-8-9-1001\\" + std::string(kRunOnce);
    CreateUninstallInfo(nullptr, &g_setup);
    const std::wstring profile = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\S-1-5-21-7-8-9-1003";
    const std::wstring image = L"%SystemDrive%\\Users\\" + kWideUser;
    HKEY made = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, profile.c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE | qz::SharedKeyView(HKEY_LOCAL_MACHINE), nullptr, &made, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(made, L"ProfileImagePath", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(image.c_str()),
                   static_cast<DWORD>((image.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(made);
    wchar_t windows[MAX_PATH] = L"";
    GetSystemWindowsDirectoryW(windows, MAX_PATH);

    EXPECT_EQ(SetRegistryKey(nullptr, &g_setup), 1);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, profile.c_str(), qz::SharedKeyView(HKEY_LOCAL_MACHINE), 0);
    EXPECT_EQ(users.loaded, (std::set<std::string>{"S-1-5-21-7-8-9-1001", "S-1-5-21-7-8-9-1002", "S-1-5-21-7-8-9-1003"}));
    EXPECT_EQ(users.unloaded, (std::set<std::string>{"S-1-5-21-7-8-9-1001", "S-1-5-21-7-8-9-1003"}));
    ASSERT_EQ(users.files.size(), 3u);
    EXPECT_NE(users.files[0].find(L"\\qzother\\ntuser.dat"), std::string::npos);
    // The profile folder the system names for the SID, whatever its name holds.
    EXPECT_EQ(users.files[2], std::wstring(windows, 2) + L"\\Users\\" + kWideUser + L"\\ntuser.dat");
    const struct {
        HKEY root;
        std::string key, name, text;
    } expected[] = {
        {HKEY_USERS, other, v + "other", program + " -first"},
        {HKEY_USERS, other, v + "self", "(none)"},
        {HKEY_CURRENT_USER, kRunOnce, v + "self", program},
        {HKEY_CURRENT_USER, kRunOnce, v + "other", "(none)"},
        {HKEY_LOCAL_MACHINE, kRunOnce, v + "machine", program + " -m"},
        {HKEY_LOCAL_MACHINE, kRunOnce, v + "otherMachine", "(none)"},
        {HKEY_CURRENT_USER, kRunOnce, v + "missing", "(none)"},
        {HKEY_LOCAL_MACHINE, kRunOnce, v + "afterShortOne", program},
    };
    for (const auto& e : expected) EXPECT_EQ(Value(e.root, e.key, e.name.c_str()), e.text) << e.name;

    // A failed install takes back what it wrote; a value changed since stays.
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, kRunOnce, (v + "machine").c_str(), REG_SZ, "changed", 8);
    RemoveRunOnceEntries(nullptr, &g_setup);
    for (const auto& e : expected) {
        std::string left = e.name == v + "machine" ? "changed" : "(none)";
        EXPECT_EQ(Value(e.root, e.key, e.name.c_str()), left) << e.name;
    }
    for (const char* sid : {"S-1-5-21-7-8-9-1001", "S-1-5-21-7-8-9-1003"}) RegDeleteTreeA(HKEY_USERS, sid);
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        for (const char* name : {"self", "machine", "afterShortOne"}) RegDeleteKeyValueA(root, kRunOnce, (v + name).c_str());
    }

    // A second run over an installed application adds nothing.
    g_setup.applications[0].alreadyInstalled = 1;
    users.loaded.clear();
    EXPECT_EQ(SetRegistryKey(nullptr, &g_setup), 1);
    EXPECT_TRUE(users.loaded.empty());
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, kRunOnce, (v + "machine").c_str()), "(none)");
    FreeApplicationInfo(&g_setup);
}

}  // namespace
