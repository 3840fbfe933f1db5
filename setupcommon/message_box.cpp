#include "message_box.h"

#include "dialog_layout.h"
#include "os_info.h"
#include "window_position.h"

#include <centred_message_box.h>

#include <string>

namespace {

constexpr size_t kTitleChars = 256;
constexpr size_t kTextChars = 2048;

UINT BoxFlags(UINT flags) { return qz::IniMessageBoxFlags(flags, RtlLayout != 0); }

int ShowBox(HWND owner, const char* text, const char* title, UINT flags, BOOL centred) {
    if (centred) return MessageBoxCentered(nullptr, owner, text, title, BoxFlags(flags));
    return MessageBoxA(owner, text, title, BoxFlags(flags));
}

}  // namespace

int MessageBoxCentered(HINSTANCE /*instance*/, HWND owner, const char* text, const char* title, UINT flags) {
    // Windows 95 shows its boxes where it puts them.
    qz::CentreFn centre = owner && GetOsVersionCode(nullptr) != 1 ? CenterWindowOnMonitor : nullptr;
    return qz::MessageBoxCentredOn<char>(owner, text, title, flags, centre);
}

int ShowIniMessageBox(HWND owner, const char* iniPath, const char* section, const char* textKey,
                      const char* titleKey, UINT flags, FormatArg argument, BOOL centred) {
    std::string title = GetIniString(iniPath, section, titleKey, {}, kTitleChars);
    std::string text = GetIniString(iniPath, section, textKey, argument, kTextChars);
    if (title.empty()) title = "Error Message";
    if (text.empty()) text = "Error!";
    return ShowBox(owner, text.c_str(), title.c_str(), flags, centred);
}

int ShowSystemErrorBox(HWND owner, DWORD errorCode, UINT flags, BOOL centred) {
    char text[kTextChars] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, errorCode,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    char title[129] = "";
    if (owner) GetWindowTextA(owner, title, sizeof title);
    return ShowBox(owner, text, title, flags, centred);
}
