// Feeds arbitrary replies to the storage-list parser: every share it hands on must have texts
// within their limits, never more shares than the reply could hold nor than the list takes,
// and a list said to be cut holds exactly that many.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "storage_list_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool cut = true;
    std::vector<StorageShare> shares = ParseStorageList(data, size, &cut);
    // The smallest share takes 2 text terminators and 9 bytes; its storage 2 more and 5.
    Check(shares.size() * 11 <= size);
    Check(shares.size() <= kMaxStorageShares && (!cut || shares.size() == kMaxStorageShares));
    Check(ParseStorageList(data, size).size() == shares.size());
    for (const StorageShare& s : shares) {
        Check(s.storageName.size() <= kStorageNameMax && s.storageText.size() <= kStorageTextMax);
        Check(s.label.size() <= kShareTextMax && s.shareName.size() <= kShareTextMax);
        Check(s.State() == kNasStateMounted || s.State() == kNasStateNotMounted);
    }
    return 0;
}
