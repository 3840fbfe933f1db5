#include "column_settings.h"

#include <cstring>

namespace {

const ListColumnRow kDefaultColumns[kListColumns] = {
    {0, 1, 90, 0},   {1, 1, 90, 1},   {2, 1, 101, 2},  {3, 1, 120, 3},
    {4, 0, 120, -1}, {5, 0, 130, -1}, {6, 1, 120, 4},  {7, 0, 110, -1},
};

}  // namespace

void DefaultColumnTable(ListColumnRow* rows) {
    std::memcpy(rows, kDefaultColumns, sizeof kDefaultColumns);
}

bool ColumnSettingsValid(const ListColumnRow* rows, uint32_t sortItem, uint32_t sortOrder) {
    if (sortOrder != 1 && sortOrder != 2) return false;
    uint32_t shown = 0;
    bool orderSeen[kListColumns] = {};
    for (int i = 0; i < kListColumns; ++i) {
        const ListColumnRow& row = rows[i];
        if (row.columnId != static_cast<uint32_t>(i) || row.shown > 1) return false;
        if (i < 3 && (!row.shown || row.order != i)) return false;
        if (!row.shown) {
            if (row.order != -1) return false;
            continue;
        }
        if (row.order < 0 || row.order >= kListColumns || orderSeen[row.order]) return false;
        orderSeen[row.order] = true;
        ++shown;
    }
    for (uint32_t i = 0; i < shown; ++i) {
        if (!orderSeen[i]) return false;  // the orders of the shown rows are 0..n-1
    }
    return sortItem < shown;
}
