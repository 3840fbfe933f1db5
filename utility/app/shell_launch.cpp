#include "shell_launch.h"

#include <shellapi.h>

#include <cstdint>
#include <cwchar>

#include "app.h"
#include "pnx_api.h"
#include "../../client/server_entry.h"

BOOL ShellLaunch(HWND owner, const wchar_t* verb, const wchar_t* target) {
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(owner, verb, target, nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

void OpenServerWebPage(HWND owner, HPnxSv server) {
    ServerInfo info{};
    if (!server || g_pnx.PnxGetServerInfo(g_app.service, server, &info) != 1) return;
    const auto* b = reinterpret_cast<const uint8_t*>(&info.ipAddress);
    wchar_t url[40];
    std::swprintf(url, 40, L"http://%u.%u.%u.%u/", b[0], b[1], b[2], b[3]);
    ShellLaunch(owner, L"open", url);
}
