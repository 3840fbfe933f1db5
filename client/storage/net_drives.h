// Network drives for storage shares: what is connected or mapped, which drive letters are
// taken, mapping a share to a letter, and opening the drive. Windows' network provider and
// shell are reached only through NetDrives(), defined beside the DLL's entry
// (dll_platforms.cpp) to give Windows' own calls.
#pragma once

#include <windows.h>

#include <string>

struct NetDriveApi {
    bool (*remoteConnected)(const std::wstring& remote);    // any connected resource of that name
    // A drive letter mapped to it, or 0; *available says whether the drive is connected now
    // (a remembered drive whose server was away is mapped but unavailable).
    wchar_t (*mappedLetter)(const std::wstring& remote, bool* available);
    bool (*letterTaken)(wchar_t letter);                    // assigned now, or remembered
    DWORD (*addConnection)(const std::wstring& remote, wchar_t letter);
    DWORD (*cancelConnection)(wchar_t letter);              // forgets the letter's mapping
    void (*driveAdded)(wchar_t letter);                     // tell the system and the shell
    void (*driveRemoved)(wchar_t letter);
    void (*explore)(wchar_t letter);                        // open it in the file explorer
};

// The calls in use.
const NetDriveApi& NetDrives();
// Windows' own calls.
const NetDriveApi& WindowsNetDrives();

// The longest share name a network path may carry.
constexpr size_t kMaxShareName = 80;

// "\\<server>\<share>"; empty when the share name is empty, longer than kMaxShareName or holds
// a path separator (it would name another share or a folder of one) or a control character.
std::wstring ShareRemoteName(const std::wstring& server, const std::wstring& share);

// Maps `remote` ("\\server\share") to the highest free letter from Z: down to C: and opens it.
// A drive mapped to it already but unavailable is connected again on its own letter (the
// system and the shell hear the letter removed and added). ERROR_SUCCESS when it is mapped
// now or was connected or mapped already (then nothing is opened); ERROR_BAD_NET_NAME for a
// name ShareRemoteName would not give; the provider's error, or ERROR_NO_MORE_ITEMS when no
// letter is left.
DWORD ConnectShare(const std::wstring& remote, wchar_t* letter);
