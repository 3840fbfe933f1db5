// Dialog layout tables: row 0 describes the dialog itself, the control rows follow up to an end
// row. A row holds a control id, the INI section and key of its text (either may be null) and a
// rectangle in dialog client pixels. These are the decisions of laying out and mirroring a
// dialog from such a table; layout_windows.h makes the Windows calls.
#pragma once

#include <cstdint>

namespace qz {

// The tables were drawn for a caption of this height.
constexpr int kLayoutTableCaption = 19;

// What the end row's id is: the utility's tables (ThemeItemInfo, shared with the theme library)
// end with -1, the install tools' with 0. No dialog has the id -1, so a table whose row 0 is -1
// holds no rows at all.
constexpr int64_t kLayoutEndMinusOne = -1;
constexpr int64_t kLayoutEndZero = 0;

template <typename Row>
int64_t LayoutRowId(const Row& row) {
    if constexpr (requires { row.controlId; }) return static_cast<int64_t>(row.controlId);
    else return static_cast<int64_t>(row.id);
}

// Calls fn(row) for each control row of the table, in order.
template <typename Row, typename Fn>
void ForEachControlRow(const Row* table, int64_t endId, Fn fn) {
    if (!table || LayoutRowId(table[0]) == kLayoutEndMinusOne) return;
    for (const Row* row = table + 1; LayoutRowId(*row) != endId; ++row) fn(*row);
}

// Row 0 and the layout mode: 0 keeps the dialog where it is and gives it the row's width and
// the row's height for the real caption; 1 moves and sizes it to the row; other modes leave it.
struct DialogPlacement {
    bool move = false;
    bool size = false;
    int x = 0, y = 0, width = 0, height = 0;
};

template <typename Row>
DialogPlacement DialogPlacementOf(const Row& self, int mode, int captionHeight) {
    DialogPlacement p;
    if (mode == 0) {
        p.size = true;
        p.width = self.width;
        p.height = self.height + captionHeight - kLayoutTableCaption;
    } else if (mode == 1) {
        p.move = p.size = true;
        p.x = self.x;
        p.y = self.y;
        p.width = self.width;
        p.height = self.height;
    }
    return p;
}

// What right-to-left mirroring does to a control, by its window class (any case): every control
// is mirrored; a list view's header and a combo box's edit and list go with it; an edit is not
// mirrored but right-aligned with right-to-left reading; an address control stays left to right.
enum class MirrorKind { Plain, ListView, ComboBox, Edit, IpAddress, UpDown };

template <typename Ch>
MirrorKind MirrorKindOf(const Ch* className) {
    auto is = [className](const char* name) {
        const Ch* p = className;
        for (; *p && *name; ++p, ++name) {
            unsigned a = static_cast<unsigned>(*p), b = static_cast<unsigned char>(*name);
            if (a >= 'A' && a <= 'Z') a += 'a' - 'A';
            if (b >= 'A' && b <= 'Z') b += 'a' - 'A';
            if (a != b) return false;
        }
        return *p == 0 && *name == 0;
    };
    if (!className) return MirrorKind::Plain;
    if (is("SysListView32")) return MirrorKind::ListView;
    if (is("ComboBox")) return MirrorKind::ComboBox;
    if (is("Edit")) return MirrorKind::Edit;
    if (is("SysIPAddress32")) return MirrorKind::IpAddress;
    if (is("msctls_updown32")) return MirrorKind::UpDown;
    return MirrorKind::Plain;
}

}  // namespace qz
