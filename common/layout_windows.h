// Applies and mirrors dialog layout tables (layout_table.h) with the Windows calls of either
// character width: the install tools lay out their wizard with the narrow functions, the
// utility its dialogs with the wide ones. The character type picks them; the walk is one code.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <utility>

#include "layout_table.h"

namespace qz {

// The window calls of either width; a narrow Ch takes the A functions, a wide one the W ones.
template <typename Ch>
struct LayoutApi {
    static constexpr bool kNarrow = sizeof(Ch) == 1;
    static LONG_PTR GetLong(HWND w, int i) { return kNarrow ? GetWindowLongPtrA(w, i) : GetWindowLongPtrW(w, i); }
    static void SetLong(HWND w, int i, LONG_PTR v) {
        kNarrow ? SetWindowLongPtrA(w, i, v) : SetWindowLongPtrW(w, i, v);
    }
    static LRESULT Send(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        return (kNarrow ? SendMessageA : SendMessageW)(w, m, wp, lp);
    }
    static void SetText(HWND w, const Ch* t) { if constexpr (kNarrow) SetWindowTextA(w, t); else SetWindowTextW(w, t); }
    static void ClassName(HWND w, Ch* c, int n) {
        if constexpr (kNarrow) GetClassNameA(w, c, n);
        else GetClassNameW(w, c, n);
    }
    static std::basic_string<Ch> Text(HWND w) {
        std::basic_string<Ch> text(static_cast<size_t>(GetWindowTextLengthW(w)) * 2 + 1, Ch{});
        int length = kNarrow ? GetWindowTextA(w, reinterpret_cast<char*>(text.data()), static_cast<int>(text.size()))
                             : GetWindowTextW(w, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()));
        text.resize(length > 0 ? static_cast<size_t>(length) : 0);
        return text;
    }
    static HWND Create(DWORD ex, const Ch* cls, const Ch* text, DWORD style, const RECT& r, HWND parent, int id,
                       HINSTANCE instance) {
        HMENU menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
        int width = r.right - r.left, height = r.bottom - r.top;
        if constexpr (kNarrow) {
            return CreateWindowExA(ex, cls, text, style, r.left, r.top, width, height, parent, menu, instance, nullptr);
        } else {
            return CreateWindowExW(ex, cls, text, style, r.left, r.top, width, height, parent, menu, instance, nullptr);
        }
    }
};

// How mode 0 sizes the dialog: the install tools' wizard window is made non-topmost as it is
// sized, the utility's dialogs keep their place in the z-order.
enum class LayoutSizeOrder { Keep, NotTopmost };

// Places the dialog by row 0 and `mode`, gives it the INI text of row 0 as its title, then moves
// each control of the table to its rectangle; a control whose row names a section gets `font`
// (when given) and, when the row names a key too, its text. text(section, key) reads and
// unescapes an INI text; an empty text leaves the window's own. Missing controls are skipped.
template <typename Ch, typename Row, typename TextFn>
void ApplyLayoutTable(HWND dialog, HFONT font, const Row* table, int mode, int64_t endId, LayoutSizeOrder order,
                      TextFn text) {
    if (!dialog || !table) return;
    const Row& self = table[0];
    DialogPlacement place = DialogPlacementOf(self, mode, GetSystemMetrics(SM_CYCAPTION));
    if (place.size) {
        UINT flags = SWP_NOACTIVATE | (place.move ? 0 : SWP_NOMOVE);
        HWND after = nullptr;
        if (!place.move && order == LayoutSizeOrder::NotTopmost) after = HWND_NOTOPMOST;
        else flags |= SWP_NOZORDER;
        SetWindowPos(dialog, after, place.x, place.y, place.width, place.height, flags);
    }
    auto setText = [&](HWND window, const Ch* section, const Ch* key) {
        if (!section || !key) return;
        std::basic_string<Ch> value = text(section, key);
        if (!value.empty()) LayoutApi<Ch>::SetText(window, value.c_str());
    };
    setText(dialog, self.section, self.key);
    ForEachControlRow(table, endId, [&](const Row& row) {
        HWND control = GetDlgItem(dialog, static_cast<int>(LayoutRowId(row)));
        if (!control) return;
        MoveWindow(control, row.x, row.y, row.width, row.height, TRUE);
        if (!row.section) return;
        if (font) LayoutApi<Ch>::Send(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        setText(control, row.section, row.key);
    });
}

template <typename Ch>
void ChangeExStyle(HWND window, LONG_PTR add, LONG_PTR remove = 0) {
    if (!window) return;
    LONG_PTR style = LayoutApi<Ch>::GetLong(window, GWL_EXSTYLE);
    LayoutApi<Ch>::SetLong(window, GWL_EXSTYLE, (style | add) & ~remove);
}

// Up-down controls beside `from` whose buddy it was take `to` instead.
template <typename Ch>
void MoveUpDownBuddies(HWND from, HWND to) {
    for (HWND sibling = GetWindow(GetParent(from), GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        Ch cls[64] = {};
        LayoutApi<Ch>::ClassName(sibling, cls, 64);
        if (MirrorKindOf(cls) != MirrorKind::UpDown) continue;
        if (reinterpret_cast<HWND>(LayoutApi<Ch>::Send(sibling, UDM_GETBUDDY, 0, 0)) == from) {
            LayoutApi<Ch>::Send(sibling, UDM_SETBUDDY, reinterpret_cast<WPARAM>(to), 0);
        }
    }
}

// A multi-line edit with a vertical scroll bar is mirrored whole, so the system draws its scroll
// bar on the left with arrows and thumb; a left scroll bar of an edit that is not mirrored,
// inside a mirrored page, is painted as a blank strip.
inline bool MirroredEdit(DWORD style) { return (style & ES_MULTILINE) && (style & WS_VSCROLL); }

// An edit takes its alignment and the side of its scroll bar as it is made (Wine, and Windows
// for several edit styles): set later, they leave the text where it was and the scroll bar a
// blank strip. So a right-to-left edit is made anew with them, in the place and
// the z-order of the old one, with its text, font, limit and data; the old one goes. A
// single-line one is right-aligned and not mirrored; a scrolled multi-line one is mirrored
// (MirroredEdit). Mirroring comes before a dialog subclasses its edits or gives them windows of
// their own: an edit that has a child window is kept as it is, as is one for which a new one
// cannot be made.
template <typename Ch>
HWND RemakeRightToLeftEdit(HWND edit) {
    if (GetWindow(edit, GW_CHILD)) return edit;
    HWND parent = GetParent(edit);
    // The place is taken in the parent's plain coordinates.
    LONG_PTR parentEx = LayoutApi<Ch>::GetLong(parent, GWL_EXSTYLE);
    LayoutApi<Ch>::SetLong(parent, GWL_EXSTYLE, parentEx & ~static_cast<LONG_PTR>(WS_EX_LAYOUTRTL));
    RECT place{};
    GetWindowRect(edit, &place);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    if (place.left > place.right) std::swap(place.left, place.right);
    Ch cls[64] = {};
    LayoutApi<Ch>::ClassName(edit, cls, 64);
    DWORD style = static_cast<DWORD>(LayoutApi<Ch>::GetLong(edit, GWL_STYLE));
    DWORD ex = static_cast<DWORD>(LayoutApi<Ch>::GetLong(edit, GWL_EXSTYLE)) | WS_EX_RTLREADING;
    if (MirroredEdit(style)) {
        // Made mirrored in a mirrored parent: the place is the mirrored twin of the plain one.
        LayoutApi<Ch>::SetLong(parent, GWL_EXSTYLE, parentEx | WS_EX_LAYOUTRTL);
        style &= ~static_cast<DWORD>(ES_RIGHT | ES_CENTER);
        ex = (ex | WS_EX_LAYOUTRTL) & ~static_cast<DWORD>(WS_EX_RIGHT | WS_EX_LEFTSCROLLBAR);
    } else {
        style |= ES_RIGHT;
        ex = (ex | WS_EX_RIGHT | WS_EX_LEFTSCROLLBAR) & ~static_cast<DWORD>(WS_EX_LAYOUTRTL);
    }
    auto instance = reinterpret_cast<HINSTANCE>(LayoutApi<Ch>::GetLong(edit, GWLP_HINSTANCE));
    HWND made = LayoutApi<Ch>::Create(ex, cls, LayoutApi<Ch>::Text(edit).c_str(), style, place, parent,
                                      GetDlgCtrlID(edit), instance);
    LayoutApi<Ch>::SetLong(parent, GWL_EXSTYLE, parentEx);
    if (!made) return edit;
    HWND before = GetWindow(edit, GW_HWNDPREV);
    SetWindowPos(made, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    LayoutApi<Ch>::Send(made, WM_SETFONT, LayoutApi<Ch>::Send(edit, WM_GETFONT, 0, 0), FALSE);
    LayoutApi<Ch>::Send(made, EM_SETLIMITTEXT, LayoutApi<Ch>::Send(edit, EM_GETLIMITTEXT, 0, 0), 0);
    if (style & ES_PASSWORD) {
        LayoutApi<Ch>::Send(made, EM_SETPASSWORDCHAR, LayoutApi<Ch>::Send(edit, EM_GETPASSWORDCHAR, 0, 0), 0);
    }
    LayoutApi<Ch>::SetLong(made, GWLP_USERDATA, LayoutApi<Ch>::GetLong(edit, GWLP_USERDATA));
    MoveUpDownBuddies<Ch>(edit, made);
    bool focused = GetFocus() == edit;
    DestroyWindow(edit);
    if (focused) SetFocus(made);
    return made;
}

// Right-to-left mirroring of the dialog and of each control of the table (MirrorKindOf).
// False for a null table.
template <typename Ch, typename Row>
bool MirrorLayoutTable(HWND dialog, const Row* table, int64_t endId) {
    if (!table) return false;
    // The edits first, made anew while their dialog is not mirrored yet.
    ForEachControlRow(table, endId, [&](const Row& row) {
        HWND control = GetDlgItem(dialog, static_cast<int>(LayoutRowId(row)));
        Ch cls[64] = {};
        if (control) LayoutApi<Ch>::ClassName(control, cls, 64);
        if (control && MirrorKindOf(cls) == MirrorKind::Edit) RemakeRightToLeftEdit<Ch>(control);
    });
    ChangeExStyle<Ch>(dialog, WS_EX_LAYOUTRTL);
    ForEachControlRow(table, endId, [&](const Row& row) {
        HWND control = GetDlgItem(dialog, static_cast<int>(LayoutRowId(row)));
        if (!control) return;
        Ch cls[64] = {};
        LayoutApi<Ch>::ClassName(control, cls, 64);
        ChangeExStyle<Ch>(control, WS_EX_LAYOUTRTL);
        switch (MirrorKindOf(cls)) {
        case MirrorKind::ListView:
            ChangeExStyle<Ch>(reinterpret_cast<HWND>(LayoutApi<Ch>::Send(control, LVM_GETHEADER, 0, 0)),
                              WS_EX_LAYOUTRTL);
            break;
        case MirrorKind::ComboBox: {
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            if (GetComboBoxInfo(control, &info)) {
                ChangeExStyle<Ch>(info.hwndItem, WS_EX_LAYOUTRTL);
                ChangeExStyle<Ch>(info.hwndList, WS_EX_LAYOUTRTL);
            }
            break;
        }
        case MirrorKind::Edit:
            // Made anew above with the bits; an edit that had to be kept gets them late, for
            // what they still do.
            if (MirroredEdit(static_cast<DWORD>(LayoutApi<Ch>::GetLong(control, GWL_STYLE)))) break;
            if (LayoutApi<Ch>::GetLong(control, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) {
                ChangeExStyle<Ch>(control, 0, WS_EX_LAYOUTRTL);
                break;
            }
            ChangeExStyle<Ch>(control, WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR, WS_EX_LAYOUTRTL);
            LayoutApi<Ch>::SetLong(control, GWL_STYLE, LayoutApi<Ch>::GetLong(control, GWL_STYLE) | ES_RIGHT);
            break;
        case MirrorKind::IpAddress:
            ChangeExStyle<Ch>(control, 0, WS_EX_LAYOUTRTL);
            break;
        case MirrorKind::UpDown:
        case MirrorKind::Plain:
            break;
        }
    });
    return true;
}

}  // namespace qz
