// The stand-ins of windows.h for the natively built fuzz targets (see windows.h).
#include "windows.h"

#include <string>
#include <vector>

#include "profile_stand_in.h"

namespace {

struct Value {
    std::string key, value;
};
struct Section {
    std::string name;
    std::vector<Value> values;
};
std::vector<Section> g_ini;
DWORD g_lastError = 0;

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Section and key names are looked up as Windows does: blanks around them do not count.
Section* FindSection(const char* name) {
    std::string wanted = Trimmed(name);
    for (Section& s : g_ini) {
        if (strcasecmp(s.name.c_str(), wanted.c_str()) == 0) return &s;
    }
    return nullptr;
}

Value* FindValue(Section* section, const char* key) {
    if (!section) return nullptr;
    std::string wanted = Trimmed(key);
    for (Value& v : section->values) {
        if (strcasecmp(v.key.c_str(), wanted.c_str()) == 0) return &v;
    }
    return nullptr;
}

// A text cut to the buffer as Windows does: the length copied, the buffer always terminated.
DWORD CopyOut(const std::string& text, char* out, DWORD size) {
    if (!out || size == 0) return 0;
    DWORD n = static_cast<DWORD>(text.size() < size - 1 ? text.size() : size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return n;
}

// A list of names, each terminated, and one more zero; cut names end the list.
DWORD CopyList(const std::vector<std::string>& names, char* out, DWORD size) {
    if (!out || size < 2) return 0;
    DWORD n = 0;
    for (const std::string& name : names) {
        if (n + name.size() + 2 > size) break;
        std::memcpy(out + n, name.c_str(), name.size() + 1);
        n += static_cast<DWORD>(name.size() + 1);
    }
    out[n] = 0;
    if (n == 0) out[1] = 0;
    return n;
}

// A value as Windows reads it from its line: blanks trimmed, one pair of quotes removed.
std::string ReadAs(const std::string& raw) {
    std::string value = Trimmed(raw);
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
}

}  // namespace

namespace fuzz_ini {

void Load(const char* text, size_t size) {
    g_ini.clear();
    Section* current = nullptr;
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && text[end] != '\n') ++end;
        std::string line(text + start, end - start);
        start = end + 1;
        line = line.substr(0, line.find('\0'));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string trimmed = Trimmed(line);
        if (!trimmed.empty() && trimmed[0] == '[') {
            size_t close = trimmed.find(']');
            std::string name = Trimmed(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = FindSection(name.c_str());
            if (!current) current = &g_ini.emplace_back(Section{name, {}});
            continue;
        }
        size_t equals = line.find('=');
        if (!current || equals == std::string::npos || trimmed[0] == ';') continue;
        std::string key = Trimmed(line.substr(0, equals));
        if (!FindValue(current, key.c_str())) current->values.push_back({key, line.substr(equals + 1)});
    }
}

std::string Text() {
    std::string text;
    for (const Section& s : g_ini) {
        text += "[" + s.name + "]\r\n";
        for (const Value& v : s.values) text += v.key + "=" + v.value + "\r\n";
    }
    return text;
}

}  // namespace fuzz_ini

int MultiByteToWideChar(UINT, DWORD, const char* in, int inLength, wchar_t* out, int outLength) {
    size_t n = inLength < 0 ? std::strlen(in) + 1 : static_cast<size_t>(inLength);
    if (outLength == 0) return static_cast<int>(n);
    if (static_cast<size_t>(outLength) < n) return 0;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(in[i]);
    return static_cast<int>(n);
}

int WideCharToMultiByte(UINT, DWORD, const wchar_t* in, int inLength, char* out, int outLength, const char*, BOOL*) {
    size_t n = inLength < 0 ? std::wcslen(in) + 1 : static_cast<size_t>(inLength);
    if (outLength == 0) return static_cast<int>(n);
    if (static_cast<size_t>(outLength) < n) return 0;
    for (size_t i = 0; i < n; ++i) out[i] = in[i] < 256 ? static_cast<char>(in[i]) : '?';
    return static_cast<int>(n);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size, LPCSTR) {
    std::vector<std::string> names;
    if (!section) {
        for (const Section& s : g_ini) names.push_back(s.name);
        return CopyList(names, out, size);
    }
    Section* s = FindSection(section);
    if (!key) {
        if (s) {
            for (const Value& v : s->values) names.push_back(v.key);
        }
        return CopyList(names, out, size);
    }
    Value* v = FindValue(s, key);
    return CopyOut(v ? ReadAs(v->value) : Trimmed(fallback ? fallback : ""), out, size);
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, LPWSTR out, DWORD size, LPCWSTR) {
    if (!section || !key || !out || size == 0) return 0;
    std::string s = Narrow(section), k = Narrow(key), f = Narrow(fallback);
    std::vector<char> narrow(size);
    DWORD n = GetPrivateProfileStringA(s.c_str(), k.c_str(), f.c_str(), narrow.data(), size, nullptr);
    for (DWORD i = 0; i <= n; ++i) out[i] = static_cast<unsigned char>(narrow[i]);
    return n;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int fallback, LPCSTR) {
    Value* v = FindValue(FindSection(section), key);
    if (!v) return static_cast<UINT>(fallback);
    return static_cast<UINT>(std::strtol(ReadAs(v->value).c_str(), nullptr, 10));
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int fallback, LPCWSTR) {
    std::string s = Narrow(section), k = Narrow(key);
    return GetPrivateProfileIntA(s.c_str(), k.c_str(), fallback, nullptr);
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR) {
    std::vector<std::string> lines;
    if (Section* s = FindSection(section)) {
        for (const Value& v : s->values) lines.push_back(v.key + "=" + ReadAs(v.value));
    }
    return CopyList(lines, out, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR) {
    if (!section) return TRUE;
    Section* s = FindSection(section);
    if (!s) s = &g_ini.emplace_back(Section{Trimmed(section), {}});
    if (!key) return TRUE;
    Value* v = FindValue(s, key);
    if (!value) {
        if (v) s->values.erase(s->values.begin() + (v - s->values.data()));
        return TRUE;
    }
    if (v) v->value = value;
    else s->values.push_back({Trimmed(key), value});
    // The file is written as lines and read again: what a value holds cannot hide from that.
    std::string text = fuzz_ini::Text();
    fuzz_ini::Load(text.data(), text.size());
    return TRUE;
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR) {
    std::string s = Narrow(section), k = Narrow(key), v = Narrow(value);
    return WritePrivateProfileStringA(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr,
                                      value ? v.c_str() : nullptr, nullptr);
}

DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD error) { g_lastError = error; }
BOOL CloseHandle(HANDLE) { return TRUE; }
int closesocket(SOCKET) { return 0; }
BOOL DeleteObject(HGDIOBJ) { return TRUE; }
BOOL FreeLibrary(HMODULE) { return TRUE; }
BOOL FindClose(HANDLE) { return TRUE; }
HANDLE GetProcessHeap() { return nullptr; }
BOOL HeapFree(HANDLE, DWORD, void*) { return TRUE; }
HLOCAL LocalFree(HLOCAL) { return nullptr; }
BOOL DestroyWindow(HWND) { return TRUE; }
HDC GetDC(HWND) { return nullptr; }
int ReleaseDC(HWND, HDC) { return 1; }
void EnterCriticalSection(CRITICAL_SECTION*) {}
void LeaveCriticalSection(CRITICAL_SECTION*) {}
void Sleep(DWORD) {}
LSTATUS RegDeleteKeyA(HKEY, LPCSTR) { return ERROR_FILE_NOT_FOUND; }
LSTATUS RegQueryInfoKeyA(HKEY, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD, LPDWORD,
                         FILETIME*) {
    return ERROR_FILE_NOT_FOUND;
}
LSTATUS RegEnumKeyExA(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPSTR, LPDWORD, FILETIME*) { return ERROR_FILE_NOT_FOUND; }
LSTATUS RegEnumValueA(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_FILE_NOT_FOUND; }
LSTATUS RegDeleteTreeA(HKEY, LPCSTR) { return ERROR_FILE_NOT_FOUND; }
LSTATUS SHDeleteKeyA(HKEY, LPCSTR) { return ERROR_FILE_NOT_FOUND; }
LSTATUS SHDeleteKeyW(HKEY, LPCWSTR) { return ERROR_FILE_NOT_FOUND; }
LSTATUS RegQueryValueExW(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD) { return ERROR_FILE_NOT_FOUND; }
LSTATUS RegEnumKeyExW(HKEY, DWORD, LPWSTR, LPDWORD, LPDWORD, LPWSTR, LPDWORD, FILETIME*) { return ERROR_FILE_NOT_FOUND; }
BOOL DeleteFileW(LPCWSTR) { return FALSE; }
DWORD GetFileAttributesW(LPCWSTR) { return INVALID_FILE_ATTRIBUTES; }
BOOL DeleteFileA(LPCSTR) { return FALSE; }
BOOL CreateDirectoryA(LPCSTR, LPSECURITY_ATTRIBUTES) {
    g_lastError = ERROR_ACCESS_DENIED;
    return FALSE;
}
DWORD GetFileAttributesA(LPCSTR) { return INVALID_FILE_ATTRIBUTES; }
HANDLE FindFirstFileA(LPCSTR, WIN32_FIND_DATAA*) { return INVALID_HANDLE_VALUE; }
DWORD GetEnvironmentVariableA(LPCSTR, LPSTR, DWORD) { return 0; }
UINT GetWindowsDirectoryA(LPSTR out, UINT size) { return CopyOut("C:\\Windows", out, size); }
HMODULE GetModuleHandleA(LPCSTR) { return nullptr; }
FARPROC GetProcAddress(HMODULE, LPCSTR) { return nullptr; }
DWORD GetModuleFileNameA(HMODULE, LPSTR out, DWORD size) { return CopyOut("C:\\Program\\setup.exe", out, size); }

// The registry: every key opens (and is made on demand); values live by key path and name.
namespace {

struct RegistryValue {
    std::string path, name;
    DWORD type;
    std::string bytes;
};
std::vector<RegistryValue> g_values;
std::vector<std::string> g_openKeys;

std::string KeyPath(HKEY key) {
    auto index = reinterpret_cast<uintptr_t>(key);
    return index >= 1 && index <= g_openKeys.size() ? g_openKeys[index - 1] : std::string();
}

RegistryValue* FindRegistryValue(const std::string& path, const char* name) {
    for (RegistryValue& v : g_values) {
        if (strcasecmp(v.path.c_str(), path.c_str()) == 0 && strcasecmp(v.name.c_str(), name ? name : "") == 0) return &v;
    }
    return nullptr;
}

LSTATUS OpenKey(HKEY root, LPCSTR key, PHKEY out) {
    std::string path = KeyPath(root);
    if (key && *key) path = path.empty() ? key : path + "\\" + key;
    g_openKeys.push_back(path);
    *out = reinterpret_cast<HKEY>(static_cast<uintptr_t>(g_openKeys.size()));
    return ERROR_SUCCESS;
}

}  // namespace

namespace fuzz_registry {

void Clear() {
    g_values.clear();
    g_openKeys.clear();
}

void Set(const std::string& path, const std::string& name, DWORD type, const std::string& bytes) {
    if (RegistryValue* v = FindRegistryValue(path, name.c_str())) *v = {path, name, type, bytes};
    else g_values.push_back({path, name, type, bytes});
}

const std::string* Get(const std::string& path, const std::string& name, DWORD* type) {
    RegistryValue* v = FindRegistryValue(path, name.c_str());
    if (v && type) *type = v->type;
    return v ? &v->bytes : nullptr;
}

}  // namespace fuzz_registry

LSTATUS RegCloseKey(HKEY) { return ERROR_SUCCESS; }
LSTATUS RegOpenKeyExA(HKEY root, LPCSTR key, DWORD, REGSAM, PHKEY out) { return OpenKey(root, key, out); }
LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR key, DWORD, REGSAM, PHKEY out) { return OpenKey(root, Narrow(key).c_str(), out); }
LSTATUS RegCreateKeyExA(HKEY root, LPCSTR key, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY out, LPDWORD) {
    return OpenKey(root, key, out);
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    RegistryValue* v = FindRegistryValue(KeyPath(key), name);
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    DWORD length = static_cast<DWORD>(v->bytes.size());
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (data && *size < length) {
        *size = length;
        return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, v->bytes.data(), length);
    *size = length;
    return ERROR_SUCCESS;
}

LSTATUS RegGetValueA(HKEY, LPCSTR, LPCSTR, DWORD, LPDWORD, void*, LPDWORD) { return ERROR_FILE_NOT_FOUND; }

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    fuzz_registry::Set(KeyPath(key), name ? name : "", type, std::string(reinterpret_cast<const char*>(data), size));
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
    for (size_t i = 0; i < g_values.size(); ++i) {
        if (&g_values[i] == FindRegistryValue(KeyPath(key), name)) {
            g_values.erase(g_values.begin() + static_cast<std::ptrdiff_t>(i));
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}
BOOL CloseServiceHandle(SC_HANDLE) { return TRUE; }
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(-1); }
UINT GetSystemWindowsDirectoryA(LPSTR out, UINT size) { return CopyOut("C:\\Windows", out, size); }
UINT GetSystemDirectoryA(LPSTR out, UINT size) { return CopyOut("C:\\Windows\\System32", out, size); }
DWORD GetFileVersionInfoSizeA(LPCSTR, LPDWORD) { return 0; }
BOOL GetFileVersionInfoA(LPCSTR, DWORD, DWORD, LPVOID) { return FALSE; }
BOOL VerQueryValueA(LPCVOID, LPCSTR, LPVOID*, UINT*) { return FALSE; }
