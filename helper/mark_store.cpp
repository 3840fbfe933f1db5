#include "mark_store.h"

#include <cstring>

namespace {

// Two texts of at most a comment's size each, as REG_MULTI_SZ; anything longer is not ours.
constexpr DWORD kMaxSavedBytes = 4096;
constexpr DWORD kMaxPrinterName = 1024;

}  // namespace

MarkStore::MarkStore(const std::string& keyPath) {
    HKEY key = nullptr;
    if (!keyPath.empty() && RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key,
                                            nullptr) == ERROR_SUCCESS) {
        key_.reset(key);
    }
}

bool MarkStore::Save(const std::string& printer, const SavedComment& saved) {
    if (!key_ || printer.empty()) return false;
    std::string data = saved.mark;
    data.push_back('\0');
    data += saved.original;
    data.append(2, '\0');
    if (data.size() > kMaxSavedBytes || data.find('\0') != saved.mark.size()) return false;
    return RegSetValueExA(key_.get(), printer.c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
}

std::optional<SavedComment> MarkStore::Find(const std::string& printer) const {
    if (!key_) return std::nullopt;
    char data[kMaxSavedBytes + 2] = {};
    DWORD type = 0;
    DWORD size = kMaxSavedBytes;
    if (RegQueryValueExA(key_.get(), printer.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
            ERROR_SUCCESS ||
        type != REG_MULTI_SZ) {
        return std::nullopt;
    }
    // The buffer's two spare zero bytes end both texts whatever the value holds.
    size_t markLength = strnlen(data, size);
    if (markLength >= size) return std::nullopt;
    const char* original = data + markLength + 1;
    return SavedComment{std::string(data, markLength), std::string(original, strnlen(original, size - markLength - 1))};
}

void MarkStore::Forget(const std::string& printer) {
    if (key_) RegDeleteValueA(key_.get(), printer.c_str());
}

std::vector<std::string> MarkStore::Printers() const {
    std::vector<std::string> names;
    if (!key_) return names;
    for (DWORD index = 0;; ++index) {
        char name[kMaxPrinterName] = {};
        DWORD length = sizeof name;
        LONG result = RegEnumValueA(key_.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result == ERROR_SUCCESS) names.emplace_back(name, strnlen(name, length));
        if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) break;
    }
    return names;
}
