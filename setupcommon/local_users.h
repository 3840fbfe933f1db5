// Local user accounts with their SIDs, their registry hives, and token privileges.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct LocalUserEntry {
    char name[260];
    char sid[260];  // "S-1-5-21-..."
};
static_assert(sizeof(LocalUserEntry) == 520);

// What the account functions need from the system. The system's version passes each call
// straight through; Wine has one user and cannot load real hives, so the functions' logic is
// also run against a scripted one.
class AccountPlatform {
public:
    virtual ~AccountPlatform() = default;
    // One page of local user names from *resume on (NetUserEnum at level 0): ERROR_SUCCESS
    // for the last page, ERROR_MORE_DATA when more follow, else the failure.
    virtual DWORD EnumUserNames(DWORD* resume, std::vector<std::wstring>& page) = 0;
    // The binary SID of a local account.
    virtual bool LookupSid(const std::wstring& name, std::vector<BYTE>& sid) = 0;
    // Loads a user's hive file under HKEY_USERS\keyName; a Windows error code.
    virtual LONG LoadHive(const char* keyName, const wchar_t* file) = 0;
    virtual LONG UnloadHive(const char* keyName) = 0;
};

// NetUserEnum and friends, found by name in netapi32.dll as the older systems may lack it.
class SystemAccountPlatform final : public AccountPlatform {
public:
    DWORD EnumUserNames(DWORD* resume, std::vector<std::wstring>& page) override;
    bool LookupSid(const std::wstring& name, std::vector<BYTE>& sid) override;
    LONG LoadHive(const char* keyName, const wchar_t* file) override;
    LONG UnloadHive(const char* keyName) override;
};

// The accounts the functions work on; the programs' ones are the system's
// (system_platforms.cpp).
AccountPlatform& Accounts();

// Every local user with its SID, freed with LocalFree; null on failure.
LocalUserEntry* EnumLocalUsers(int* count);
// The hive file of a user: "ntuser.dat" in the profile folder that the system keeps for the
// user's SID, else in the folder named after the user below profilesFolder. Wide, as a profile
// folder is named after its user and may hold characters that no code page has.
std::wstring UserHiveFile(const LocalUserEntry& user, const std::string& profilesFolder);
// A profile path as the system keeps it, "%SystemDrive%" and "%SystemRoot%" taken from the
// Windows folder (never from the environment that started the program).
std::wstring ExpandProfilePath(const std::wstring& raw, const std::wstring& windowsFolder);
// "S-1-..." of a SID, cut to maxChars characters; 1 when done.
int SidToString(PSID sid, char* buffer, size_t maxChars);
// Enables (or removes from the enabled set) a privilege of the process token.
int SetTokenPrivilege(const char* name, BOOL enable);
