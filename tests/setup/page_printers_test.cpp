#include "setup_pages.h"

#include "fake_spooler.h"
#include "registry_value.h"
#include "../helper/test_printers.h"

#include <code_page_text.h>
#include <gtest/gtest.h>

namespace {

constexpr char kWindowsKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr char kDevicesKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";

std::string DefaultPrinterDevice() {
    char value[520] = "";
    DWORD size = sizeof value - 1;
    DWORD type = 0;
    if (!ReadRegistryValue(HKEY_CURRENT_USER, kWindowsKey, "Device", value, &size, &type)) return "(none)";
    return value;
}

void SetText(const char* key, const std::string& name, const std::string& text) {
    if (text == "(none)") RegDeleteKeyValueA(HKEY_CURRENT_USER, key, name.c_str());
    else WriteRegistryValue(HKEY_CURRENT_USER, key, name.c_str(), text.c_str(), static_cast<DWORD>(text.size() + 1), REG_SZ);
}

// The chosen printer goes onto the new port through the spooler and, when asked, becomes the
// default printer; a printer the spooler cannot put there changes nothing and is not the default.
TEST(PrinterListPage, MovesThePrinterAndMakesItTheDefaultOnlyWhenTheMoveHolds) {
    helper_test::PrinterSetLock lock;  // the session's default printer is one for all tests
    std::string before = DefaultPrinterDevice();
    const struct {
        const char* port;
        bool makeDefault;
        bool moved;
    } cases[] = {{"10.77.0.50:lp", true, true}, {"10.77.0.51:lp", false, true}, {"QZ_REFUSED:", true, false}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.port);
        FakeSpooler spooler;
        std::string name = helper_test::UniqueName("QZSETUP_MOVE_");
        spooler.printers = {{L"Other printer", L"LPT2:"}, {qz::CodePageToWide(name.c_str()), L"LPT1:"}};
        spooler.refusedPorts.insert(L"QZ_REFUSED:");
        SetText(kDevicesKey, name, "winspool,LPT1:");
        SetText(kWindowsKey, "Device", "Other printer,winspool,LPT2:");
        EXPECT_EQ(MovePrinterToPort(name.c_str(), t.port, t.makeDefault), t.moved);
        EXPECT_EQ(spooler.printers[1].port, qz::CodePageToWide(t.moved ? t.port : "LPT1:"));
        EXPECT_EQ(spooler.printers[0].port, L"LPT2:");
        EXPECT_EQ(DefaultPrinterDevice(), t.moved && t.makeDefault ? name + ",winspool,LPT1:" : "Other printer,winspool,LPT2:");
        SetText(kDevicesKey, name, "(none)");
    }
    SetText(kWindowsKey, "Device", before);
}

}  // namespace
