#include "kept_keys.h"

#include "setup_log.h"

#include <win_handles.h>

#include <string>
#include <vector>

namespace {

// A key beyond these sizes is not one the install writes: it is not kept.
constexpr DWORD kMostValues = 4096;
constexpr DWORD kMostValueBytes = 1u << 20;

struct KeptValue {
    std::wstring name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct KeptKey {
    HKEY root;
    std::string key;
    bool existed = false;
    std::vector<KeptValue> values;
};

std::vector<KeptKey> g_keys;

std::wstring Wide(const std::string& text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length : 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    wide.resize(wcslen(wide.c_str()));
    return wide;
}

bool ReadValues(HKEY key, std::vector<KeptValue>& values) {
    DWORD count = 0, longestName = 0, longestData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS ||
        count > kMostValues || longestData > kMostValueBytes) {
        return false;
    }
    for (DWORD i = 0; i < count; ++i) {
        KeptValue v;
        std::vector<wchar_t> name(longestName + 2, L'\0');
        DWORD nameLength = static_cast<DWORD>(name.size());
        v.data.resize(longestData + 2);
        DWORD size = static_cast<DWORD>(v.data.size());
        if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &v.type, v.data.data(), &size) != ERROR_SUCCESS) {
            return false;
        }
        v.name.assign(name.data(), nameLength);
        v.data.resize(size);
        values.push_back(std::move(v));
    }
    return true;
}

bool WasKept(const std::wstring& name, const std::vector<KeptValue>& values) {
    for (const KeptValue& v : values) {
        if (_wcsicmp(v.name.c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

void PutBack(const KeptKey& k) {
    std::wstring path = Wide(k.key);
    if (!k.existed) {
        LONG gone = RegDeleteKeyW(k.root, path.c_str());
        if (gone == ERROR_SUCCESS) LogPrintf("  Remove key: %s", k.key.c_str());
        return;
    }
    qz::RegKey key;
    if (RegOpenKeyExW(k.root, path.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put()) !=
        ERROR_SUCCESS) {
        LogPrintf("  Give back key: %s (failed)", k.key.c_str());
        return;
    }
    std::vector<KeptValue> now;
    ReadValues(key.get(), now);
    for (const KeptValue& v : now) {
        if (!WasKept(v.name, k.values)) RegDeleteValueW(key.get(), v.name.c_str());
    }
    bool back = true;
    for (const KeptValue& v : k.values) {
        back = RegSetValueExW(key.get(), v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size())) ==
                   ERROR_SUCCESS &&
               back;
    }
    LogPrintf("  Give back key: %s (%s)", k.key.c_str(), back ? "done" : "failed");
}

}  // namespace

void KeepKeyBeforeWriting(HKEY root, const char* key) {
    if (!key || !*key) return;
    for (const KeptKey& k : g_keys) {
        if (k.root == root && _stricmp(k.key.c_str(), key) == 0) return;
    }
    KeptKey kept{root, key, false, {}};
    qz::RegKey opened;
    LONG open = RegOpenKeyExW(root, Wide(key).c_str(), 0, KEY_QUERY_VALUE, opened.put());
    kept.existed = open != ERROR_FILE_NOT_FOUND;
    if (kept.existed && (open != ERROR_SUCCESS || !ReadValues(opened.get(), kept.values))) {
        LogPrintf("  Not kept: %s", key);
        return;
    }
    g_keys.push_back(std::move(kept));
}

void GiveBackWrittenKeys() {
    for (auto it = g_keys.rbegin(); it != g_keys.rend(); ++it) PutBack(*it);
}

void DiscardKeptKeys() { g_keys.clear(); }
