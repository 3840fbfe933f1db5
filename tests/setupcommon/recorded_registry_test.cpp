#include "recorded_registry.h"

#include "scratch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::wstring kOutside = L"\u0416\u5317";  // no ANSI code page holds both

bool KeyExistsW(HKEY root, const std::wstring& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

bool FileExistsW(const std::wstring& file) { return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A key below `base` with a "Shortcut" value naming a new shortcut file.
void KeyWithShortcut(const std::wstring& key, const std::wstring& file) {
    HANDLE made = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), L"Shortcut", REG_SZ, file.c_str(),
                              static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

}  // namespace

// A recorded key goes whole, with the shortcut files its values name, whatever characters the
// names of its subkeys, its values and those files hold.
TEST(RecordedRegistry, KeysAndShortcutsNamedOutsideTheCodePageGo) {
    ScratchFolder scratch("recreg");
    const std::string tag = std::to_string(GetCurrentProcessId());
    const std::string base = "Software\\Orvik\\Quelbo Plus\\QzRecorded" + tag;
    const std::wstring wideBase(base.begin(), base.end());
    const std::wstring folder(scratch.path().begin(), scratch.path().end());
    const struct {
        const char* recorded;  // below base
        std::wstring key;      // the key made below base, with a shortcut
    } cases[] = {
        {"\\Tree\\*.*", L"\\Tree\\" + kOutside},
        {"\\Tree2\\*.*", L"\\Tree2\\plain"},
        {"\\Plain", L"\\Plain"},
    };
    for (const auto& c : cases) {
        std::wstring file = folder + L"\\" + kOutside + std::to_wstring(&c - cases) + L".lnk";
        KeyWithShortcut(wideBase + c.key, file);
        if (std::string(c.recorded).find("*.*") != std::string::npos) {
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, (wideBase + c.key + L"\\" + kOutside).c_str(), L"x", REG_SZ,
                                      L"", sizeof(wchar_t)),
                      ERROR_SUCCESS);
        }
        RegistryEntry e = ParseRegistryEntry("HCU;" + base + c.recorded);
        ASSERT_NE(e.kind, RegistryEntryKind::kRefused) << c.recorded;
        DeleteEntryBelow(HKEY_CURRENT_USER, std::string(), e);
        EXPECT_FALSE(FileExistsW(file)) << c.recorded;
        EXPECT_FALSE(KeyExistsW(HKEY_CURRENT_USER, wideBase + c.key)) << c.recorded;
        DeleteFileW(file.c_str());
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, wideBase.c_str());
}
