// The main list's column table as the user's settings keep it, and the check that a stored
// table can be used as indexes.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct ListColumnRow {
    uint32_t columnId;
    uint32_t shown;
    uint32_t width;
    int32_t order;  // display order; -1 when hidden
};
#pragma pack(pop)
static_assert(sizeof(ListColumnRow) == 16);

constexpr int kListColumns = 8;

void DefaultColumnTable(ListColumnRow* rows);
// True when the stored table, sort column and order can be used as indexes: ids 0-7 in
// table order, columns 0-2 shown with orders 0-2, the shown rows' orders a permutation of
// 0..n-1 and the hidden rows' -1, the sort column among the shown ones, order 1 or 2.
bool ColumnSettingsValid(const ListColumnRow* rows, uint32_t sortItem, uint32_t sortOrder);
