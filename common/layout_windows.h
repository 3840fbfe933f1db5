// Applies and mirrors dialog layout tables (layout_table.h) with the Windows calls of either
// character width: the install tools lay out their wizard with the narrow functions, the
// utility its dialogs with the wide ones. The character type picks them; the walk is one code.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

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

// Right-to-left mirroring of the dialog and of each control of the table (MirrorKindOf).
// False for a null table.
template <typename Ch, typename Row>
bool MirrorLayoutTable(HWND dialog, const Row* table, int64_t endId) {
    if (!table) return false;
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
            ChangeExStyle<Ch>(control, WS_EX_RIGHT | WS_EX_RTLREADING | WS_EX_LEFTSCROLLBAR, WS_EX_LAYOUTRTL);
            LayoutApi<Ch>::SetLong(control, GWL_STYLE, LayoutApi<Ch>::GetLong(control, GWL_STYLE) | ES_RIGHT);
            break;
        case MirrorKind::IpAddress:
            ChangeExStyle<Ch>(control, 0, WS_EX_LAYOUTRTL);
            break;
        case MirrorKind::Plain:
            break;
        }
    });
    return true;
}

}  // namespace qz
