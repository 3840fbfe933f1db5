#include "net_drives.h"

#include <winnetwk.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwctype>
#include <vector>

namespace {

// Every resource of an enumeration scope, as (local name, remote name).
std::vector<std::pair<std::wstring, std::wstring>> Resources(DWORD scope) {
    std::vector<std::pair<std::wstring, std::wstring>> found;
    HANDLE handle = nullptr;
    if (WNetOpenEnumW(scope, RESOURCETYPE_DISK, 0, nullptr, &handle) != NO_ERROR) return found;
    std::vector<BYTE> buffer(16384);
    for (;;) {
        DWORD count = static_cast<DWORD>(-1), size = static_cast<DWORD>(buffer.size());
        DWORD rc = WNetEnumResourceW(handle, &count, buffer.data(), &size);
        if (rc != NO_ERROR) break;
        auto* items = reinterpret_cast<NETRESOURCEW*>(buffer.data());
        for (DWORD i = 0; i < count; ++i) {
            found.emplace_back(items[i].lpLocalName ? items[i].lpLocalName : L"",
                               items[i].lpRemoteName ? items[i].lpRemoteName : L"");
        }
    }
    WNetCloseEnum(handle);
    return found;
}

bool RemoteConnected(const std::wstring& remote) {
    for (const auto& r : Resources(RESOURCE_CONNECTED)) {
        if (_wcsicmp(r.second.c_str(), remote.c_str()) == 0) return true;
    }
    return false;
}

wchar_t MappedLetter(const std::wstring& remote, bool* available) {
    for (wchar_t letter = L'Z'; letter >= L'C'; --letter) {
        wchar_t local[3] = {letter, L':', 0};
        wchar_t name[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        DWORD rc = WNetGetConnectionW(local, name, &size);
        if ((rc == NO_ERROR || rc == ERROR_CONNECTION_UNAVAIL) && _wcsicmp(name, remote.c_str()) == 0) {
            *available = rc == NO_ERROR;
            return letter;
        }
    }
    return 0;
}

bool LetterTaken(wchar_t letter) {
    if (GetLogicalDrives() & (1u << (letter - L'A'))) return true;
    for (const auto& r : Resources(RESOURCE_REMEMBERED)) {
        if (!r.first.empty() && std::towupper(r.first[0]) == letter) return true;
    }
    return false;
}

DWORD AddConnection(const std::wstring& remote, wchar_t letter) {
    wchar_t local[3] = {letter, L':', 0};
    NETRESOURCEW resource = {};
    resource.dwType = RESOURCETYPE_DISK;
    resource.lpLocalName = local;
    resource.lpRemoteName = const_cast<wchar_t*>(remote.c_str());
    return WNetAddConnection2W(&resource, L"", L"", CONNECT_UPDATE_PROFILE | CONNECT_INTERACTIVE | CONNECT_PROMPT);
}

DWORD CancelConnection(wchar_t letter) {
    wchar_t local[3] = {letter, L':', 0};
    return WNetCancelConnection2W(local, CONNECT_UPDATE_PROFILE, TRUE);
}

void DriveChanged(wchar_t letter, LONG event) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Windows"), SMTO_ABORTIFHUNG,
                        1000, &ignored);
    wchar_t root[4] = {letter, L':', L'\\', 0};
    SHChangeNotify(event, SHCNF_PATHW, root, nullptr);
}

void DriveAdded(wchar_t letter) { DriveChanged(letter, SHCNE_DRIVEADD); }
void DriveRemoved(wchar_t letter) { DriveChanged(letter, SHCNE_DRIVEREMOVED); }

void Explore(wchar_t letter) {
    wchar_t root[4] = {letter, L':', L'\\', 0};
    ShellExecuteW(nullptr, L"explore", root, nullptr, nullptr, SW_SHOWNORMAL);
}

const NetDriveApi kWindows = {RemoteConnected,  MappedLetter, LetterTaken,  AddConnection,
                              CancelConnection, DriveAdded,   DriveRemoved, Explore};

// A name that ShareRemoteName gives: two backslashes, a server, a backslash, a share that fits.
bool RemoteNameUsable(const std::wstring& remote) {
    if (remote.size() < 5 || remote.compare(0, 2, L"\\\\") != 0) return false;
    size_t slash = remote.find(L'\\', 2);
    if (slash == std::wstring::npos || slash == 2) return false;
    return !ShareRemoteName(remote.substr(2, slash - 2), remote.substr(slash + 1)).empty();
}

// The drive is mapped to the share but its connection is gone: the letter is given up and
// mapped again.
DWORD Reconnect(const NetDriveApi& api, const std::wstring& remote, wchar_t mapped, wchar_t* letter) {
    if (api.cancelConnection(mapped) == NO_ERROR) api.driveRemoved(mapped);
    DWORD rc = api.addConnection(remote, mapped);
    if (rc != NO_ERROR) return rc;
    if (letter) *letter = mapped;
    api.driveAdded(mapped);
    api.explore(mapped);
    return ERROR_SUCCESS;
}

}  // namespace

const NetDriveApi& WindowsNetDrives() { return kWindows; }

std::wstring ShareRemoteName(const std::wstring& server, const std::wstring& share) {
    if (server.empty() || share.empty() || share.size() > kMaxShareName) return {};
    if (server.find_first_of(L"\\/") != std::wstring::npos || share.find_first_of(L"\\/") != std::wstring::npos)
        return {};
    // Nor is one with a control character a share's: it names no share a server can offer.
    for (wchar_t c : share) {
        if (c < 0x20 || c == 0x7F) return {};
    }
    return L"\\\\" + server + L"\\" + share;
}

DWORD ConnectShare(const std::wstring& remote, wchar_t* letter) {
    const NetDriveApi& api = NetDrives();
    if (letter) *letter = 0;
    if (!RemoteNameUsable(remote)) return ERROR_BAD_NET_NAME;
    bool available = true;
    if (wchar_t mapped = api.mappedLetter(remote, &available)) {
        return available ? ERROR_SUCCESS : Reconnect(api, remote, mapped, letter);
    }
    if (api.remoteConnected(remote)) return ERROR_SUCCESS;
    for (wchar_t candidate = L'Z'; candidate >= L'C'; --candidate) {
        if (api.letterTaken(candidate)) continue;
        DWORD rc = api.addConnection(remote, candidate);
        if (rc == ERROR_ALREADY_ASSIGNED || rc == ERROR_DEVICE_ALREADY_REMEMBERED) continue;
        if (rc != NO_ERROR) return rc;
        if (letter) *letter = candidate;
        api.driveAdded(candidate);
        api.explore(candidate);
        return ERROR_SUCCESS;
    }
    return ERROR_NO_MORE_ITEMS;
}
