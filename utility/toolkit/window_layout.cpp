#include "window_layout.h"

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include <centre_rect.h>
#include <layout_windows.h>

#include "message_text.h"
#include "win_handles.h"

namespace {

bool g_rightToLeft = false;

SIZE TextExtent(HWND window, HFONT font, const wchar_t* text) {
    SIZE size{};
    qz::WindowDC dc(window);
    if (!dc.get() || !text) return size;
    HGDIOBJ old = font ? SelectObject(dc.get(), font) : nullptr;
    GetTextExtentPoint32W(dc.get(), text, static_cast<int>(wcslen(text)), &size);
    if (old) SelectObject(dc.get(), old);
    return size;
}

}  // namespace

void SetRightToLeft(bool on) { g_rightToLeft = on; }
bool IsRightToLeft() { return g_rightToLeft; }

bool IniWantsRightToLeft(const wchar_t* iniPath) {
    std::wstring value = ReadIniValue(iniPath, L"FONT", L"DEFAULT", 2047);
    CharUpperBuffW(value.data(), static_cast<DWORD>(value.size()));
    return value.find(L"ARABIC") != std::wstring::npos;
}

void ApplyDialogLayout(HWND dialog, HFONT font, const ThemeItemInfo* rows, int mode,
                       const wchar_t* iniPath) {
    qz::ApplyLayoutTable<wchar_t>(dialog, font, rows, mode, qz::kLayoutEndMinusOne, qz::LayoutSizeOrder::Keep,
                                  [iniPath](const wchar_t* section, const wchar_t* key) {
                                      return IniText(iniPath, section, key, 1023);
                                  });
}

BOOL MirrorDialogControls(HWND dialog, const ThemeItemInfo* rows) {
    return qz::MirrorLayoutTable<wchar_t>(dialog, rows, qz::kLayoutEndMinusOne) ? TRUE : FALSE;
}

void CenterWindow(HWND window, HWND reference) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    RECT ref = monitor.rcWork;
    if (reference && IsWindowVisible(reference)) GetWindowRect(reference, &ref);
    RECT self{};
    GetWindowRect(window, &self);
    POINT at = qz::CentredOrigin(self, ref, monitor.rcWork);
    SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int MeasureText(HWND window, HFONT font, const wchar_t* text, int extra) {
    return TextExtent(window, font, text).cx + extra;
}

int MeasureTextRect(HWND window, HFONT font, const wchar_t* text, RECT* rect, UINT flags) {
    if (!rect || !text) return 0;
    qz::WindowDC dc(window);
    if (!dc.get()) return 0;
    HGDIOBJ old = font ? SelectObject(dc.get(), font) : nullptr;
    int height = DrawTextW(dc.get(), text, -1, rect, DT_CALCRECT | DT_WORDBREAK | flags);
    if (old) SelectObject(dc.get(), old);
    return height;
}

int FitWindowToText(HWND control, HFONT font, const wchar_t* text, int extraWidth, int height) {
    int width = MeasureText(control, font, text, extraWidth);
    SetWindowPos(control, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return width;
}

int FitWindowToTextHeight(HWND control, HFONT font, const wchar_t* text, const RECT* rect) {
    if (!rect) return 0;
    RECT r = *rect;
    int height = MeasureTextRect(control, font, text, &r);
    SetWindowPos(control, nullptr, 0, 0, rect->right - rect->left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return height;
}

void EnableDlgItem(HWND dialog, int id, BOOL enable) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return;
    // A disabled button must never stay the default button. Only a default push button is
    // set back: the message gives any other button (a check box, an owner-drawn button) the
    // push button's type.
    if (!enable && (SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) {
        SendMessageW(control, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    EnableWindow(control, enable);
}

RECT ChildRectIn(HWND parent, HWND control) {
    RECT rc{};
    GetWindowRect(control, &rc);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    if (rc.left > rc.right) std::swap(rc.left, rc.right);
    return rc;
}

HIMAGELIST GetSystemImageList(BOOL large) {
    wchar_t root[MAX_PATH] = {};
    if (!GetWindowsDirectoryW(root, MAX_PATH) || wcslen(root) < 3) return nullptr;
    root[3] = L'\0';
    SHFILEINFOW info{};
    UINT flags = SHGFI_SYSICONINDEX | (large ? SHGFI_LARGEICON : SHGFI_SMALLICON);
    return reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(root, 0, &info, sizeof(info), flags));
}
