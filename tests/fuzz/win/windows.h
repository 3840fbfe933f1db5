// The little of the Windows interface that the install tools' and the settings' code uses, for
// building that code natively into fuzz targets. Types have their Windows sizes; the functions
// are stand-ins (win_stand_in.cpp): private profile calls read and write an INI file held in
// memory, registry calls a registry held in memory (every key opens), both filled by the
// target; code pages map bytes to characters one to one; file and window calls fail as they
// would for a missing object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <cwchar>

#define WINAPI
#define CALLBACK
#define APIENTRY

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = int;
using CHAR = char;
using WCHAR = wchar_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using PBOOL = int*;
using LPVOID = void*;
using LPCVOID = const void*;
using SIZE_T = size_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LSTATUS = LONG;
using REGSAM = DWORD;
using HRESULT = LONG;
using SOCKET = uintptr_t;
using HANDLE = void*;
struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HLOCAL = void*;
using HGDIOBJ = void*;
struct HDC__;
using HDC = HDC__*;
using FARPROC = intptr_t (*)();
using LANGID = WORD;
using HFONT = void*;

struct CRITICAL_SECTION {
    int unused;
};
struct FILETIME {
    DWORD dwLowDateTime, dwHighDateTime;
};
struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    void* lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime, ftLastAccessTime, ftLastWriteTime;
    DWORD nFileSizeHigh, nFileSizeLow, dwReserved0, dwReserved1;
    CHAR cFileName[260];
    CHAR cAlternateFileName[14];
};

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_MORE_DATA 234L
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(-1))
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_SET_VALUE 0x0002
#define KEY_ALL_ACCESS 0xF003F
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003)))
#define HKEY_CURRENT_CONFIG (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000005)))

inline int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }
inline int _strnicmp(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }
inline int _wcsicmp(const wchar_t* a, const wchar_t* b) { return wcscasecmp(a, b); }
inline int _wcsnicmp(const wchar_t* a, const wchar_t* b, size_t n) { return wcsncasecmp(a, b, n); }
inline int lstrlenA(const char* s) { return s ? static_cast<int>(std::strlen(s)) : 0; }
inline int lstrcmpA(const char* a, const char* b) { return std::strcmp(a, b); }
inline int lstrcmpiA(const char* a, const char* b) { return strcasecmp(a, b); }
inline char* lstrcpynA(char* out, const char* in, int size) {
    if (size <= 0) return out;
    std::strncpy(out, in, static_cast<size_t>(size) - 1);
    out[size - 1] = 0;
    return out;
}
inline char* lstrcpyA(char* out, const char* in) { return std::strcpy(out, in); }

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* in, int inLength, wchar_t* out, int outLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* in, int inLength, char* out, int outLength,
                        const char* defaultChar, BOOL* usedDefault);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR out, DWORD size, LPCSTR file);
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, LPWSTR out, DWORD size, LPCWSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int fallback, LPCSTR file);
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, int fallback, LPCWSTR file);
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);

// Everything else fails as for an object that does not exist.
DWORD GetLastError();
void SetLastError(DWORD error);
BOOL CloseHandle(HANDLE h);
LSTATUS RegCloseKey(HKEY k);
int closesocket(SOCKET s);
BOOL DeleteObject(HGDIOBJ o);
BOOL FreeLibrary(HMODULE m);
BOOL FindClose(HANDLE h);
HANDLE GetProcessHeap();
BOOL HeapFree(HANDLE heap, DWORD flags, void* p);
HLOCAL LocalFree(HLOCAL p);
BOOL DestroyWindow(HWND w);
int ReleaseDC(HWND w, HDC dc);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);
void Sleep(DWORD ms);
LSTATUS RegOpenKeyExA(HKEY root, LPCSTR key, DWORD options, REGSAM access, PHKEY out);
LSTATUS RegDeleteKeyA(HKEY root, LPCSTR key);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR cls, LPDWORD clsSize, LPDWORD reserved, LPDWORD subKeys, LPDWORD maxSub,
                         LPDWORD maxClass, LPDWORD values, LPDWORD maxName, LPDWORD maxValue, LPDWORD security,
                         FILETIME* written);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR cls,
                      LPDWORD clsSize, FILETIME* written);
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD size);
LSTATUS RegDeleteTreeA(HKEY key, LPCSTR sub);
BOOL DeleteFileA(LPCSTR path);
BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
DWORD GetFileAttributesA(LPCSTR path);
HANDLE FindFirstFileA(LPCSTR path, WIN32_FIND_DATAA* data);
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR out, DWORD size);
UINT GetWindowsDirectoryA(LPSTR out, UINT size);
HMODULE GetModuleHandleA(LPCSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
DWORD GetModuleFileNameA(HMODULE module, LPSTR out, DWORD size);
HDC GetDC(HWND w);
LSTATUS SHDeleteKeyA(HKEY root, LPCSTR key);
LSTATUS SHDeleteKeyW(HKEY root, LPCWSTR key);
LSTATUS RegOpenKeyExW(HKEY root, LPCWSTR key, DWORD options, REGSAM access, PHKEY out);
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD reserved, LPWSTR cls,
                      LPDWORD clsSize, FILETIME* written);
BOOL DeleteFileW(LPCWSTR path);
DWORD GetFileAttributesW(LPCWSTR path);
#define FILE_ATTRIBUTE_REPARSE_POINT 0x400
#define MB_ICONEXCLAMATION 0x30
#define LAYOUT_RTL 0x1
LANGID GetSystemDefaultLangID();
BOOL SetProcessDefaultLayout(DWORD layout);
#define REG_OPTION_NON_VOLATILE 0
#define ERROR_INVALID_PARAMETER 87L
LSTATUS RegCreateKeyExA(HKEY root, LPCSTR key, DWORD reserved, LPSTR cls, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES security, PHKEY out, LPDWORD disposition);
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
#define RRF_RT_ANY 0x0000FFFF
LSTATUS RegGetValueA(HKEY key, LPCSTR subKey, LPCSTR name, DWORD flags, LPDWORD type, void* data, LPDWORD size);
struct SC_HANDLE__;
using SC_HANDLE = SC_HANDLE__*;
BOOL CloseServiceHandle(SC_HANDLE service);
HANDLE GetCurrentProcess();
UINT GetSystemWindowsDirectoryA(LPSTR out, UINT size);
UINT GetSystemDirectoryA(LPSTR out, UINT size);
DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID data);
BOOL VerQueryValueA(LPCVOID block, LPCSTR name, LPVOID* value, UINT* size);
struct VS_FIXEDFILEINFO {
    DWORD dwSignature, dwStrucVersion, dwFileVersionMS, dwFileVersionLS, dwProductVersionMS, dwProductVersionLS;
    DWORD dwFileFlagsMask, dwFileFlags, dwFileOS, dwFileType, dwFileSubtype, dwFileDateMS, dwFileDateLS;
};
