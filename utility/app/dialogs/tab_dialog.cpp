#include "tab_dialog.h"

#include <uxtheme.h>

#include <algorithm>
#include <string>
#include <utility>

#include "app.h"
#include "button_texts.h"
#include "app_ids.h"
#include "window_layout.h"
#include "message_text.h"
#include "resource.h"

namespace {

RECT TabRect(const ThemeItemInfo* layout) {
    for (const ThemeItemInfo* row = layout; row->id != -1; ++row) {
        if (row->id == IDC_TAB) return {row->x, row->y, row->x + row->width, row->y + row->height};
    }
    return {};
}

void SaveTabDialog(HWND window, TabDialog* dialog, int command) {
    if (!ValidateTabPage(GetCurrentTabPage(window, IDC_TAB))) return;
    dialog->applied = true;
    if (dialog->apply) dialog->apply(GetDlgItem(window, IDC_TAB));
    if (GetFocus() == GetDlgItem(window, IDC_APPLY)) SetFocus(GetDlgItem(window, IDOK));
    EnableDlgItem(window, IDC_APPLY, FALSE);
    if (command == IDOK) EndDialog(window, 1);
}

constexpr int kPageMargin = 4;  // below a page's lowest control

void GrowBy(HWND window, HWND control, int dy, bool move) {
    RECT rc = ChildRectIn(window, control);
    if (move) {
        OffsetRect(&rc, 0, dy);
    } else {
        rc.bottom += dy;
    }
    MovePageChild(control, rc);
}

// Pages whose controls grew to their texts past the page's bottom make the tab control, every
// page and the dialog as much taller; the buttons below move down.
void GrowToPages(HWND window, HWND tab, int count) {
    int overflow = 0;
    for (int i = 0; i < count; ++i) {
        HWND page = GetTabPage(tab, i);
        if (!page) continue;
        RECT client{};
        GetClientRect(page, &client);
        for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (!(GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE)) continue;
            overflow = std::max(overflow, static_cast<int>(ChildRectIn(page, child).bottom + kPageMargin - client.bottom));
        }
    }
    if (overflow <= 0) return;
    for (int i = 0; i < count; ++i) {
        if (HWND page = GetTabPage(tab, i)) GrowBy(window, page, overflow, false);
    }
    GrowBy(window, tab, overflow, false);
    for (int id : {IDOK, IDCANCEL, IDC_APPLY}) {
        if (HWND button = GetDlgItem(window, id)) GrowBy(window, button, overflow, true);
    }
    RECT frame{};
    GetWindowRect(window, &frame);
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + overflow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void InitTabDialog(HWND window, TabDialog* dialog, const TabDialogForm& form) {
    dialog->window = window;
    dialog->applied = false;
    dialog->pageCount = form.pageCount;
    dialog->apply = form.apply;
    if (IsRightToLeft()) MirrorDialogControls(window, form.layout);
    ApplyDialogLayout(window, g_app.mainFont, form.layout, kLayoutSizeOnly, g_app.iniPath);
    LabelLayoutButtons(window, form.layout);
    if (g_app.mainFont) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(g_app.mainFont), FALSE);
    const RECT rect = TabRect(form.layout);
    if (HWND tab = CreateTabPages(g_app.instance, window, form.pages, &rect, form.pageCount)) {
        for (int i = 0; i < form.pageCount; ++i) {
            SetTabText(tab, i, TabText(form.pages[i].text).c_str());
        }
        const int start = form.startPage >= 0 && form.startPage < form.pageCount ? form.startPage : 0;
        TabCtrl_SetCurSel(tab, start);
        ShowTabPage(tab, start, form.pageCount);
        GrowToPages(window, tab, form.pageCount);
    }
    EnableDlgItem(window, IDC_APPLY, FALSE);
    CenterWindow(window, GetWindow(window, GW_OWNER));
}

INT_PTR HandleTabDialogMessage(HWND window, TabDialog* dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NOTIFY: {
            const auto* notify = reinterpret_cast<const NMHDR*>(lParam);
            return notify->idFrom == IDC_TAB ? OnTabNotify(window, notify, dialog->pageCount) : FALSE;
        }
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDC_APPLY:
                    SaveTabDialog(window, dialog, LOWORD(wParam));
                    return TRUE;
                case IDCANCEL:
                    EndDialog(window, dialog->applied ? 1 : 0);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_CTLCOLORDLG:
            return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
        case WM_DESTROY:
            CloseTabDialog(window, dialog);
            return FALSE;
        default:
            return FALSE;
    }
}

void CloseTabDialog(HWND window, TabDialog* dialog) {
    if (HWND tab = GetDlgItem(window, IDC_TAB)) DestroyTabPages(tab, dialog->pageCount);
    dialog->window = nullptr;
}

void InitTabPage(HWND page, const ThemeItemInfo* layout, int iconId) {
    if (IsRightToLeft()) MirrorDialogControls(page, layout);
    auto icon = static_cast<HICON>(LoadImageW(g_app.theme, MAKEINTRESOURCEW(iconId), IMAGE_ICON, 32, 32, 0));
    SendDlgItemMessageW(page, IDC_PAGE_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(GetParent(page), WM_GETFONT, 0, 0));
    ApplyDialogLayout(page, g_app.mainFont ? g_app.mainFont : font, layout, kLayoutMoveSize, g_app.iniPath);
    LabelLayoutButtons(page, layout);
    if (g_app.osCode >= 6) EnableThemeDialogTexture(page, ETDT_ENABLETAB);
}

void MovePageChild(HWND control, const RECT& rc) {
    SetWindowPos(control, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void WrapLabelToText(HWND page, int id, int lift) {
    HWND label = GetDlgItem(page, id);
    if (!label) return;
    RECT rc = ChildRectIn(page, label);
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
    RECT wrapped{0, 0, rc.right - rc.left, 0};
    const int height = MeasureTextRect(label, g_app.mainFont, text.c_str(), &wrapped);
    const int row = rc.bottom - rc.top;
    if (height <= row) return;
    SetWindowLongPtrW(label, GWL_STYLE, GetWindowLongPtrW(label, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_CENTERIMAGE));
    rc.top -= (height - row) / 2 + lift;
    rc.bottom = rc.top + height;
    MovePageChild(label, rc);
}

BOOL HandleTabPageMessage(HWND page, UINT message, bool valid) {
    switch (message) {
        case UM_PAGE_CHANGED:
            EnableDlgItem(GetParent(page), IDC_APPLY, TRUE);
            return TRUE;
        case UM_PAGE_VALIDATE:
            SetWindowLongPtrW(page, DWLP_MSGRESULT, valid ? 1 : 0);
            return TRUE;
        case WM_DESTROY: {
            auto icon = reinterpret_cast<HICON>(SendDlgItemMessageW(page, IDC_PAGE_ICON, STM_GETICON, 0, 0));
            if (icon) DestroyIcon(icon);
            return FALSE;
        }
        default:
            return FALSE;
    }
}
