#include "property_layout.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>

#include "app.h"
#include "app_ids.h"
#include "window_layout.h"
#include "tab_dialog.h"
#include "theme_resources.h"

namespace {

constexpr int kLabelIds[] = {IDC_LABEL_DEVICE, IDC_LABEL_SPEED, IDC_LABEL_SERVER,
                             IDC_LABEL_HOST,   IDC_LABEL_IPADDRESS, IDC_LABEL_ETHERNET};
constexpr int kFieldIds[] = {IDC_FIELD_DEVICE, IDC_FIELD_SPEED, IDC_FIELD_SERVER,
                             IDC_FIELD_HOST,   IDC_FIELD_IPADDRESS, IDC_FIELD_ETHERNET};
constexpr int kLabelShift = 7;     // widened labels start this much further left
constexpr int kLabelGrowth = 10;   // and grow at least this much
constexpr int kFieldShift = 3;     // fields move by the growth less this (7 for the least)
constexpr int kMinFieldWidth = 80;
constexpr int kButtonPadding = 20;  // the frame and the space around a push button's text
constexpr int kIconMargin = 20;
constexpr int kIconSize = 17;

const ThemeItemInfo* RowOf(const ThemeItemInfo* rows, int id) {
    for (const ThemeItemInfo* row = rows + 1; row->id != -1; ++row) {
        if (row->id == id) return row;
    }
    return nullptr;
}

void Place(HWND page, int id, int x, int y, int width, int height) {
    SetWindowPos(GetDlgItem(page, id), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::wstring TextOf(HWND control) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The text as a control shows it: a single "&" marks the access key and takes no room.
std::wstring ShownText(const std::wstring& text) {
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        shown.push_back(text[i]);
    }
    return shown;
}

int WrappedHeight(HWND control, int width) {
    RECT rc{0, 0, width, 0};
    return MeasureTextRect(control, g_app.mainFont, TextOf(control).c_str(), &rc);
}

HWND IconOf(HWND page) { return GetDlgItem(GetDlgItem(page, IDC_APPLICATION), IDC_APPLICATION_ICON); }

bool IsRemotePath(const wchar_t* path) {
    if (PathIsUNCW(path)) return true;
    if (!path[0] || path[1] != L':') return false;
    const wchar_t root[] = {path[0], L':', L'\\', L'\0'};
    return GetDriveTypeW(root) == DRIVE_REMOTE;
}

// A file on another computer is not touched (a server that does not answer would hold the
// window for as long as the network waits): its icon comes from its name alone.
HICON FileIcon(const wchar_t* text) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = ExpandEnvironmentStringsW(text, path, MAX_PATH);
    SHFILEINFOW info{};
    if (length > 0 && length <= MAX_PATH && path[0]) {
        if (IsRemotePath(path)) {
            SHGetFileInfoW(path, FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                           SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES);
        } else {
            const DWORD attributes = GetFileAttributesW(path);
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                SHGetFileInfoW(path, 0, &info, sizeof info, SHGFI_ICON | SHGFI_SMALLICON);
            }
        }
    }
    if (info.hIcon) return info.hIcon;
    return static_cast<HICON>(
        LoadImageW(g_app.theme, MAKEINTRESOURCEW(theme::kIconFileMissing), IMAGE_ICON, 16, 16, 0));
}

}  // namespace

void FitDeviceLabels(HWND page, const ThemeItemInfo* layout) {
    int widest = 0;
    for (int id : kLabelIds) {
        HWND label = GetDlgItem(page, id);
        widest = std::max(widest, MeasureText(label, g_app.mainFont, ShownText(TextOf(label)).c_str(), 0));
    }
    const ThemeItemInfo* firstLabel = RowOf(layout, IDC_LABEL_DEVICE);
    const ThemeItemInfo* firstField = RowOf(layout, IDC_FIELD_DEVICE);
    if (firstLabel && firstField && widest > firstLabel->width) {
        // The fields give the room up, down to a width that still shows an address.
        const int most = firstField->width - kMinFieldWidth + kFieldShift;
        const int growth = std::min(std::max(widest - firstLabel->width, kLabelGrowth), most);
        const int shift = growth - kFieldShift;
        for (size_t i = 0; i < std::size(kLabelIds); ++i) {
            if (const ThemeItemInfo* row = RowOf(layout, kLabelIds[i])) {
                Place(page, row->id, row->x - kLabelShift, row->y, row->width + growth, row->height);
            }
            if (const ThemeItemInfo* row = RowOf(layout, kFieldIds[i])) {
                Place(page, row->id, row->x + shift, row->y, row->width - shift, row->height);
            }
        }
    }
    const ThemeItemInfo* button = RowOf(layout, IDC_SERVER_PAGE);
    if (!button || !firstLabel) return;
    HWND control = GetDlgItem(page, IDC_SERVER_PAGE);
    const int need = MeasureText(control, g_app.mainFont, ShownText(TextOf(control)).c_str(), kButtonPadding);
    if (need <= button->width) return;
    const int right = button->x + button->width;
    const int left = std::max(right - need, firstLabel->x - kLabelShift);
    Place(page, IDC_SERVER_PAGE, left, button->y, right - left, button->height);
}

void FitPrinterTexts(HWND page, const ThemeItemInfo* layout) {
    const ThemeItemInfo* text = RowOf(layout, IDC_PRINTER_TEXT);
    const ThemeItemInfo* check = RowOf(layout, IDC_PRINTER_CHECK);
    if (!text || !check) return;
    const int textHeight = std::max(text->height, WrappedHeight(GetDlgItem(page, text->id), text->width));
    const int checkHeight = std::max(check->height, WrappedHeight(GetDlgItem(page, check->id), check->width));
    const int textGrowth = textHeight - text->height;
    const int growth = textGrowth + checkHeight - check->height;
    Place(page, text->id, text->x, text->y, text->width, textHeight);
    Place(page, check->id, check->x, check->y + textGrowth, check->width, checkHeight);
    const int below = check->y + check->height;
    for (const ThemeItemInfo* row = layout + 1; row->id != -1; ++row) {
        if (row->id == IDC_GROUP) Place(page, row->id, row->x, row->y, row->width, row->height + growth);
        if (row->y >= below) Place(page, row->id, row->x, row->y + growth, row->width, row->height);
    }
}

void CreateApplicationIcon(HWND page) {
    HWND field = GetDlgItem(page, IDC_APPLICATION);
    if (!field) return;
    // The field's own painting must leave the icon alone.
    SetWindowLongPtrW(field, GWL_STYLE, GetWindowLongPtrW(field, GWL_STYLE) | WS_CLIPCHILDREN);
    const bool rtl = IsRightToLeft();
    SendMessageW(field, EM_SETMARGINS, rtl ? EC_RIGHTMARGIN : EC_LEFTMARGIN,
                 rtl ? MAKELPARAM(0, kIconMargin) : MAKELPARAM(kIconMargin, 0));
    RECT client{};
    GetClientRect(field, &client);
    const int inset = (kIconMargin - kIconSize) / 2;
    const int x = rtl ? client.right - kIconMargin + inset : inset;
    const int y = std::max(0, (static_cast<int>(client.bottom) - kIconSize) / 2);
    CreateWindowExW(0, L"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, x, y, kIconSize, kIconSize, field,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_APPLICATION_ICON)), g_app.instance, nullptr);
    UpdateApplicationIcon(page);
}

void UpdateApplicationIcon(HWND page) {
    HWND icon = IconOf(page);
    if (!icon) return;
    const HICON shown = FileIcon(TextOf(GetDlgItem(page, IDC_APPLICATION)).c_str());
    if (auto old = reinterpret_cast<HICON>(SetWindowLongPtrW(icon, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(shown)))) {
        DestroyIcon(old);
    }
    InvalidateRect(icon, nullptr, TRUE);
}

void EnableApplicationIcon(HWND page, bool enable) {
    HWND icon = IconOf(page);
    if (!icon || (IsWindowEnabled(icon) != FALSE) == enable) return;
    EnableWindow(icon, enable);
    InvalidateRect(icon, nullptr, TRUE);
}

BOOL DrawApplicationIcon(const DRAWITEMSTRUCT* draw) {
    if (!draw || draw->CtlID != IDC_APPLICATION_ICON) return FALSE;
    HWND field = GetParent(draw->hwndItem);
    FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(IsWindowEnabled(field) ? COLOR_WINDOW : COLOR_BTNFACE));
    auto icon = reinterpret_cast<HICON>(GetWindowLongPtrW(draw->hwndItem, GWLP_USERDATA));
    if (icon) {
        const UINT state = IsWindowEnabled(draw->hwndItem) ? DSS_NORMAL : DSS_DISABLED;
        DrawStateW(draw->hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, draw->rcItem.left,
                   draw->rcItem.top, 16, 16, DST_ICON | state);
    }
    return TRUE;
}

void DestroyApplicationIcon(HWND page) {
    HWND icon = IconOf(page);
    if (!icon) return;
    if (auto old = reinterpret_cast<HICON>(SetWindowLongPtrW(icon, GWLP_USERDATA, 0))) DestroyIcon(old);
}
