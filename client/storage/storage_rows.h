// What a storage-list reply makes of a server's storage rows, decided before any row is
// touched: the share each row takes, whether the client sees a change in it, and the shares
// that become new rows. The texts come widened (the caller converts the code pages); no
// window, no lock and no NasInfo, so it is fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a row shows of its share, and what a share of the reply would show.
struct StorageRowValues {
    std::optional<std::wstring> label;      // a row's may be missing (no memory); a share's is set
    std::optional<std::wstring> shareName;  // the same
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t mounted = 0;                   // 1 mounted
    uint32_t shareFlag = 0;
    uint16_t state = 0;                     // a share's: 7 mounted, 6 not
};

// A row, or a share of the reply: its storage name and values. The share name is the key's
// second half (a missing one counts as empty).
struct StorageRowView {
    std::wstring name;
    StorageRowValues values;
};

struct StorageRowsPlan {
    std::vector<int> match;        // per row: the index of the share it takes, -1 for none
    std::vector<bool> changed;     // per row: taking its share changes what the client sees
    std::vector<size_t> added;     // mounted shares without a row that get one, in reply order
    size_t refused = 0;            // such shares past `maxRows`
};

// A row takes the first share with its storage name and share name (A-Z in any case). The
// first share of a name also decides whether it gets a row: only when it is mounted, no row
// has its name, and fewer than `maxRows` rows exist with those added before it.
StorageRowsPlan PlanStorageRows(const std::vector<StorageRowView>& rows, const std::vector<StorageRowView>& shares,
                                size_t maxRows);

// True when the two name the same share as the rows match them.
bool SameStorageShare(const std::wstring& nameA, const std::wstring& shareA, const std::wstring& nameB,
                      const std::wstring& shareB);
