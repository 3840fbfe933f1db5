#include "mark_store.h"

#include <cwchar>

#include "code_page_text.h"
#include "helper_log.h"

namespace {

// Four texts of about a comment's size each, as REG_MULTI_SZ; anything longer is not ours.
constexpr DWORD kMaxSavedChars = 8192;
constexpr DWORD kMaxPrinterName = 1024;

std::vector<std::wstring> ValueNames(HKEY key) {
    std::vector<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[kMaxPrinterName] = {};
        DWORD length = kMaxPrinterName;
        LONG result = RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result == ERROR_SUCCESS) names.emplace_back(name, wcsnlen(name, length));
        if (result != ERROR_SUCCESS && result != ERROR_MORE_DATA) break;
    }
    return names;
}

std::optional<SavedComment> ReadEntry(HKEY key, const std::wstring& printer) {
    std::wstring data(kMaxSavedChars + 2, L'\0');
    DWORD type = 0;
    DWORD size = kMaxSavedChars * sizeof(wchar_t);
    if (RegQueryValueExW(key, printer.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_MULTI_SZ) {
        return std::nullopt;
    }
    // The mark is never empty; the original may be, so it is stored after the mark and an empty
    // text there reads as an empty original.
    const size_t chars = size / sizeof(wchar_t);
    const size_t markLength = wcsnlen(data.c_str(), chars);
    if (markLength == 0 || markLength >= chars) return std::nullopt;
    SavedComment saved;
    saved.mark.assign(data.c_str(), markLength);
    size_t at = markLength + 1;
    std::wstring* fields[] = {&saved.original, &saved.driver, &saved.port};
    for (std::wstring* field : fields) {
        if (at >= chars) break;
        const size_t length = wcsnlen(data.c_str() + at, chars - at);
        field->assign(data.c_str() + at, length);
        at += length + 1;
    }
    return saved;
}

}  // namespace

MarkStore::MarkStore(const std::string& keyPath) {
    HKEY key = nullptr;
    const std::wstring path = qz::CodePageToWide(keyPath.c_str());
    if (!path.empty() && RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) == ERROR_SUCCESS) {
        key_.reset(key);
    }
}

bool MarkStore::Save(const std::wstring& printer, const SavedComment& saved) {
    if (!key_ || printer.empty() || saved.mark.empty()) return false;
    // Every field keeps its place, an empty one too: the reader takes them by position.
    std::wstring data;
    for (const std::wstring* field : {&saved.mark, &saved.original, &saved.driver, &saved.port}) {
        if (field->find(L'\0') != std::wstring::npos) return false;
        data += *field;
        data.push_back(L'\0');
    }
    data.push_back(L'\0');
    if (data.size() > kMaxSavedChars) return false;
    return RegSetValueExW(key_.get(), printer.c_str(), 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

std::optional<SavedComment> MarkStore::Find(const std::wstring& printer) const {
    if (!key_) return std::nullopt;
    return ReadEntry(key_.get(), printer);
}

void MarkStore::Forget(const std::wstring& printer) {
    if (key_) RegDeleteValueW(key_.get(), printer.c_str());
}

std::vector<std::wstring> MarkStore::Printers() const {
    return key_ ? ValueNames(key_.get()) : std::vector<std::wstring>();
}

void MarkStore::TakeOver(const std::string& olderKeyPath) {
    if (!key_ || olderKeyPath.empty()) return;
    const std::wstring path = qz::CodePageToWide(olderKeyPath.c_str());
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &raw) != ERROR_SUCCESS) {
        return;
    }
    qz::RegKey older(raw);
    bool left = false;
    for (const std::wstring& printer : ValueNames(older.get())) {
        std::optional<SavedComment> saved = ReadEntry(older.get(), printer);
        const bool kept = !saved || Find(printer) || Save(printer, *saved);
        if (kept) {
            RegDeleteValueW(older.get(), printer.c_str());
        } else {
            left = true;
        }
    }
    older.reset();
    const LONG removed = left ? ERROR_MORE_DATA : RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
    if (removed != ERROR_SUCCESS) {
        HelperLog("The older store of marks %s keeps entries (error %ld); it is read again at the next start.",
                  olderKeyPath.c_str(), static_cast<long>(removed));
    }
}
