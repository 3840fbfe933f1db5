// Feeds arbitrary storage rows and storage-list replies to what decides the rows: a row takes
// the first share of its name or none, a new row is a mounted share's that is the first of its
// name and named by no row, the bound holds, and a reply taken is taken again as a no-op (no
// row changes, no row is added).
//
// Input: one byte of set-up (the most rows, 0-15, in bits 0-3), two bytes (big-endian) of the
// length of a storage list whose shares are the rows, that list, then the reply. Texts widen
// byte by byte, as Latin-1.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "storage_list_parse.h"
#include "storage_rows.h"

namespace {

std::wstring Widen(const std::string& text, size_t maxChars) {
    std::wstring out;
    for (size_t i = 0; i < text.size() && i < maxChars; ++i) out.push_back(static_cast<unsigned char>(text[i]));
    return out;
}

std::vector<StorageRowView> Views(const uint8_t* data, size_t size) {
    std::vector<StorageRowView> views;
    for (const StorageShare& share : ParseStorageList(data, size)) {
        StorageRowView view;
        view.name = Widen(share.storageName, kStorageNameMax);
        view.values.label = share.label.empty() ? L"Default" : Widen(share.label, SIZE_MAX);
        view.values.shareName = Widen(share.shareName, SIZE_MAX);
        view.values.value1 = share.value1;
        view.values.value2 = share.value2;
        view.values.mounted = (share.flags & kShareMounted) ? 1 : 0;
        view.values.shareFlag = (share.flags & kShareFlag) ? 1 : 0;
        view.values.state = share.State();
        views.push_back(view);
    }
    return views;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
    }
    return text;
}

bool Same(const StorageRowView& a, const StorageRowView& b) {
    const bool same = Lower(a.name) == Lower(b.name) &&
                      Lower(a.values.shareName.value_or(L"")) == Lower(b.values.shareName.value_or(L""));
    Check(same == SameStorageShare(a.name, a.values.shareName.value_or(L""), b.name, b.values.shareName.value_or(L"")));
    return same;
}

// The first share of the view's name, or -1.
int FirstOf(const StorageRowView& view, const std::vector<StorageRowView>& shares) {
    for (size_t i = 0; i < shares.size(); ++i) {
        if (Same(view, shares[i])) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const size_t maxRows = data[0] & 15;
    const size_t rowBytes = std::min<size_t>((size_t(data[1]) << 8) | data[2], size - 3);
    std::vector<StorageRowView> rows = Views(data + 3, rowBytes);
    const std::vector<StorageRowView> shares = Views(data + 3 + rowBytes, size - 3 - rowBytes);

    const StorageRowsPlan plan = PlanStorageRows(rows, shares, maxRows);
    Check(plan.match.size() == rows.size() && plan.changed.size() == rows.size());
    size_t distinctRows = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        Check(plan.match[r] == FirstOf(rows[r], shares));
        Check(!plan.changed[r] || plan.match[r] >= 0);
        bool seen = false;
        for (size_t q = 0; q < r && !seen; ++q) seen = Same(rows[q], rows[r]);
        distinctRows += seen ? 0 : 1;
    }
    size_t fresh = 0;
    for (size_t i = 0; i < shares.size(); ++i) {
        fresh += FirstOf(shares[i], shares) == int(i) && shares[i].values.state == kNasStateMounted &&
                 FirstOf(shares[i], rows) < 0;
    }
    Check(plan.added.size() + plan.refused == fresh);
    Check(distinctRows + plan.added.size() <= std::max(distinctRows, maxRows));
    for (size_t k = 0; k < plan.added.size(); ++k) {
        const size_t i = plan.added[k];
        Check(i < shares.size() && (k == 0 || plan.added[k - 1] < i));
        Check(shares[i].values.state == kNasStateMounted && FirstOf(shares[i], shares) == int(i));
        Check(FirstOf(shares[i], rows) < 0);
    }

    // The rows as the reply leaves them: each shows its share, and the new ones are there.
    for (size_t r = 0; r < rows.size(); ++r) {
        if (plan.changed[r]) rows[r].values = shares[size_t(plan.match[r])].values;
    }
    for (size_t i : plan.added) rows.push_back(shares[i]);
    const StorageRowsPlan again = PlanStorageRows(rows, shares, maxRows);
    Check(again.added.empty() && again.refused == plan.refused);
    for (size_t r = 0; r < rows.size(); ++r) {
        Check(!again.changed[r]);
        if (r < plan.match.size()) Check(again.match[r] == plan.match[r]);
        else Check(again.match[r] == int(plan.added[r - plan.match.size()]));
    }
    return 0;
}
