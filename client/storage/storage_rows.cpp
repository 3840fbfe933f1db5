#include "storage_rows.h"

#include <map>
#include <set>
#include <utility>

#include "storage_list_parse.h"

namespace {

// Names compare as the C runtime's case-blind compare does in the "C" locale: only A-Z fold.
std::wstring Folded(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    return out;
}

using Key = std::pair<std::wstring, std::wstring>;

Key KeyOf(const StorageRowView& view) {
    return {Folded(view.name), Folded(view.values.shareName.value_or(std::wstring()))};
}

bool Differs(const StorageRowValues& row, const StorageRowValues& share) {
    return !row.label || row.label != share.label || row.state != share.state || row.shareFlag != share.shareFlag ||
           row.mounted != share.mounted || row.value2 != share.value2 || row.value1 != share.value1 ||
           !row.shareName || row.shareName != share.shareName;
}

}  // namespace

StorageRowsPlan PlanStorageRows(const std::vector<StorageRowView>& rows, const std::vector<StorageRowView>& shares,
                                size_t maxRows) {
    StorageRowsPlan plan;
    // Each share's key is folded once; the first share of a key counts.
    std::vector<Key> keys;
    keys.reserve(shares.size());
    std::map<Key, size_t> index;
    std::vector<bool> first(shares.size(), false);
    for (size_t i = 0; i < shares.size(); ++i) {
        keys.push_back(KeyOf(shares[i]));
        first[i] = index.emplace(keys[i], i).second;
    }
    std::set<Key> known;
    plan.match.assign(rows.size(), -1);
    plan.changed.assign(rows.size(), false);
    for (size_t r = 0; r < rows.size(); ++r) {
        Key key = KeyOf(rows[r]);
        auto found = index.find(key);
        if (found != index.end()) {
            plan.match[r] = static_cast<int>(found->second);
            plan.changed[r] = Differs(rows[r].values, shares[found->second].values);
        }
        known.insert(std::move(key));
    }
    size_t count = known.size();
    for (size_t i = 0; i < shares.size(); ++i) {
        if (!first[i] || shares[i].values.state == kNasStateNotMounted || known.count(keys[i])) continue;
        if (count >= maxRows) {
            ++plan.refused;
        } else {
            plan.added.push_back(i);
            ++count;
        }
    }
    return plan;
}

bool SameStorageShare(const std::wstring& nameA, const std::wstring& shareA, const std::wstring& nameB,
                      const std::wstring& shareB) {
    return Folded(nameA) == Folded(nameB) && Folded(shareA) == Folded(shareB);
}
