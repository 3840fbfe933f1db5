#include "own_folder.h"

#include <sddl.h>
#include <winternl.h>

#include <cstdio>

namespace {

constexpr int kFolderAttempts = 16;
// Protected: nothing inherited from the parent; the system and administrators have full access.
constexpr char kOwnFolderAccess[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr NTSTATUS kNameCollision = static_cast<NTSTATUS>(0xC0000035L);

}  // namespace

std::string MakeOwnFolder(const std::string& parent, const char* prefix, qz::FileHandle& held) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kOwnFolderAccess, SDDL_REVISION_1, &descriptor, nullptr)) {
        return std::string();
    }
    qz::LocalBlock owned(descriptor);
    DWORD seed = GetCurrentProcessId() ^ GetTickCount();
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        char name[32];
        snprintf(name, sizeof name, "%.8s%08lX", prefix, static_cast<unsigned long>(seed + static_cast<DWORD>(attempt) * 7919));
        std::string folder = parent.empty() || parent.back() == '\\' ? parent + name : parent + "\\" + name;
        if (folder.size() >= MAX_PATH - 16) return std::string();
        std::wstring ntPath = L"\\??\\";
        wchar_t wide[MAX_PATH] = L"";
        if (!MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide, MAX_PATH)) return std::string();
        ntPath += wide;
        UNICODE_STRING nameString = {static_cast<USHORT>(ntPath.size() * sizeof(wchar_t)),
                                     static_cast<USHORT>(ntPath.size() * sizeof(wchar_t)), ntPath.data()};
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &nameString, OBJ_CASE_INSENSITIVE, nullptr, descriptor);
        IO_STATUS_BLOCK status{};
        HANDLE handle = INVALID_HANDLE_VALUE;
        NTSTATUS result = NtCreateFile(&handle, FILE_LIST_DIRECTORY | FILE_TRAVERSE | SYNCHRONIZE, &attributes, &status,
                                       nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_CREATE,
                                       FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
        if (NT_SUCCESS(result)) {
            held.reset(handle);
            return folder;
        }
        if (result != kNameCollision) {
            SetLastError(RtlNtStatusToDosError(result));
            return std::string();
        }
    }
    return std::string();
}
