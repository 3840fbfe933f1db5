#include "setup_pages.h"

#include "fake_spooler.h"
#include "../helper/test_printers.h"

#include <code_page_text.h>
#include <gtest/gtest.h>

namespace {

constexpr wchar_t kWindowsKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr wchar_t kDevicesKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";

std::wstring DefaultPrinterDevice() {
    wchar_t value[520] = L"";
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kWindowsKey, L"Device", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return L"(none)";
    }
    return value;
}

void SetText(const wchar_t* key, const std::wstring& name, const std::wstring& text) {
    if (text == L"(none)") RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name.c_str());
    else RegSetKeyValueW(HKEY_CURRENT_USER, key, name.c_str(), REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2));
}

// The chosen printer goes onto the new port through the spooler and, when asked, becomes the
// default printer, its name kept whole; a printer the spooler cannot put there changes nothing
// and is not the default.
TEST(PrinterListPage, MovesThePrinterAndMakesItTheDefaultOnlyWhenTheMoveHolds) {
    helper_test::PrinterSetLock lock;  // the session's default printer is one for all tests
    std::wstring before = DefaultPrinterDevice();
    const struct {
        const wchar_t* name;
        const wchar_t* port;
        bool makeDefault;
        bool moved;
    } cases[] = {{L"QZSETUP_MOVE_", L"10.77.0.50:lp", true, true},
                 {L"QZSETUP_MOVE_", L"10.77.0.51:lp", false, true},
                 {L"QZSETUP_MOVE_", L"QZ_REFUSED:", true, false},
                 {L"QZ Drucker \x0416\x5317 ", L"10.77.0.52:lp", true, true}};
    for (const auto& t : cases) {
        SCOPED_TRACE(qz::WideToCodePage(t.port));
        FakeSpooler spooler;
        std::wstring name = t.name + qz::CodePageToWide(helper_test::UniqueName("").c_str());
        spooler.printers = {{L"Other printer", L"LPT2:"}, {name, L"LPT1:"}};
        spooler.refusedPorts.insert(L"QZ_REFUSED:");
        SetText(kDevicesKey, name, L"winspool,LPT1:");
        SetText(kWindowsKey, L"Device", L"Other printer,winspool,LPT2:");
        EXPECT_EQ(MovePrinterToPort(name, t.port, t.makeDefault), t.moved);
        EXPECT_EQ(spooler.printers[1].port, t.moved ? t.port : L"LPT1:");
        EXPECT_EQ(spooler.printers[0].port, L"LPT2:");
        EXPECT_EQ(DefaultPrinterDevice(), t.moved && t.makeDefault ? name + L",winspool,LPT1:" : L"Other printer,winspool,LPT2:");
        SetText(kDevicesKey, name, L"(none)");
    }
    SetText(kWindowsKey, L"Device", before);
}

}  // namespace
