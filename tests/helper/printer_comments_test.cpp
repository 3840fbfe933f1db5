// Comment marking against printers of the prefix's own spooler. The spooler's printer list is
// the session's: each test holds the printer-set lock while the code under test enumerates it.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "pair_table.h"
#include "printer_comments.h"
#include "test_pair_table.h"
#include "test_printers.h"

namespace {

using helper_test::PrinterSetLock;
using helper_test::TestIni;
using helper_test::TestPrinter;
using helper_test::UniqueName;

// A pair table and a mark store of the test's own.
class PrinterCommentsTest : public helper_test::WithPairTable {
protected:
    ~PrinterCommentsTest() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, markKey_.c_str()); }
    const std::string markKey_ = "Software\\" + UniqueName("QzHelperMarks");
};

std::wstring W(const std::string& text) { return TestPrinter::Wide(text); }

TEST_F(PrinterCommentsTest, MarksListedPairsAndRestoresThem) {
    std::string text = "Marked " + UniqueName("");
    TestIni ini(text);
    TestPrinter listed(UniqueName("QZHA") + ":", "admin note: 3rd floor");
    TestPrinter otherPort(UniqueName("QZHB") + ":", "");
    TestPrinter carrier(UniqueName("QZHC") + ":", text);  // carries the text but is not listed
    TestPrinter user(UniqueName("QZHD") + ":", "my own note");
    TestPrinter changed(UniqueName("QZHG") + ":", "old note");
    ASSERT_TRUE(listed.ok() && otherPort.ok() && carrier.ok() && user.ok() && changed.ok());
    AddPairRow(list_, 0, "qz helper TEST driver", listed.port().c_str());
    AddPairRow(list_, 0, helper_test::kTestDriver, changed.port().c_str());
    AddPairRow(list_, 0, helper_test::kTestDriver, "QZHB_nothing:");

    PrinterSetLock still;
    ASSERT_TRUE(ReconcileMarks(list_, ReadCommentText(ini.widePath()), markKey_));
    EXPECT_EQ(listed.Comment(), text);
    EXPECT_EQ(changed.Comment(), text);
    EXPECT_EQ(otherPort.Comment(), "");
    EXPECT_EQ(carrier.Comment(), "");
    EXPECT_EQ(user.Comment(), "my own note");
    // A second round writes nothing and saves nothing over the kept comments.
    ASSERT_TRUE(ReconcileMarks(list_, W(text), markKey_));
    EXPECT_EQ(listed.Comment(), text);

    // The marks go: the comment each had comes back, unless someone set another over the mark.
    ASSERT_TRUE(changed.WithRecord([](PRINTER_INFO_2A& info, HANDLE handle) {
        info.pComment = const_cast<char*>("new note");
        info.pSecurityDescriptor = nullptr;
        SetPrinterA(handle, 2, reinterpret_cast<BYTE*>(&info), 0);
    }));
    DeleteAllPairRows(list_);
    ASSERT_TRUE(ReconcileMarks(list_, W(text), markKey_));
    EXPECT_EQ(listed.Comment(), "admin note: 3rd floor");
    EXPECT_EQ(changed.Comment(), "new note");
    EXPECT_EQ(user.Comment(), "my own note");
}

TEST_F(PrinterCommentsTest, EmptyTextNeitherMarksNorClears) {
    TestIni ini("");
    EXPECT_EQ(ReadCommentText(ini.widePath()), L"");
    TestPrinter printer(UniqueName("QZHE") + ":", "my own note");
    ASSERT_TRUE(printer.ok());
    AddPairRow(list_, 0, helper_test::kTestDriver, printer.port().c_str());

    PrinterSetLock still;
    EXPECT_TRUE(ReconcileMarks(list_, ReadCommentText(ini.widePath()), markKey_));
    DeleteAllPairRows(list_);
    EXPECT_TRUE(ReconcileMarks(list_, ReadCommentText(ini.widePath()), markKey_));
    EXPECT_EQ(printer.Comment(), "my own note");
}

// An administrator moves the printer and turns its paper after the service listed the printers
// and before it writes the comment: both changes survive the write.
TEST_F(PrinterCommentsTest, CommentWriteKeepsWhatChangedSinceTheListing) {
    TestPrinter printer(UniqueName("QZHF") + ":", "");
    ASSERT_TRUE(printer.ok());
    PrinterSetLock still;
    LocalPrinters listing;
    ASSERT_TRUE(listing.Load());
    bool listed = false;
    for (DWORD i = 0; i < listing.count(); ++i) {
        listed = listed || (listing[i].pPrinterName && printer.wideName() == listing[i].pPrinterName);
    }
    ASSERT_TRUE(listed);

    bool changed = false;
    ASSERT_TRUE(printer.WithRecord([&](PRINTER_INFO_2A& info, HANDLE handle) {
        info.pLocation = const_cast<char*>("Room 2");
        ASSERT_NE(info.pDevMode, nullptr);
        info.pDevMode->dmFields |= DM_ORIENTATION;
        info.pDevMode->dmOrientation = DMORIENT_LANDSCAPE;
        changed = SetPrinterA(handle, 2, reinterpret_cast<BYTE*>(&info), 0);
    }));
    ASSERT_TRUE(changed);

    EXPECT_EQ(ReplaceComment(printer.wideName().c_str(), L"", L"Marked"), CommentWrite::Written);
    EXPECT_TRUE(printer.WithRecord([](PRINTER_INFO_2A& info, HANDLE) {
        EXPECT_STREQ(info.pComment, "Marked");
        EXPECT_STREQ(info.pLocation, "Room 2");
        ASSERT_NE(info.pDevMode, nullptr);
        EXPECT_EQ(info.pDevMode->dmOrientation, DMORIENT_LANDSCAPE);
    }));
}

// Names, comments and locations may hold characters that no code page has: such a printer is
// marked, every field but its comment stays as it was, and its own comment comes back
// character for character, also after a rename while it was marked (the saved comment is
// found by driver and port under the gone name).
TEST_F(PrinterCommentsTest, TextOutsideTheCodePageIsKeptWholeAndFollowsARename) {
    const std::wstring text = L"Über den Server verbunden \u2014 \u63A5\u7D9A \u0416";
    const std::wstring own = L"admin note: B\u00FCro \u2014 \u5317\u4EAC \u0416";
    TestIni ini(text);
    TestPrinter printer(UniqueName("QZHW") + ":", own, L" Drucker \u0416\u5317");
    ASSERT_TRUE(printer.ok());
    ASSERT_TRUE(printer.WithWideRecord([](PRINTER_INFO_2W& info, HANDLE handle) {
        info.pLocation = const_cast<wchar_t*>(L"Raum \u0416");
        info.pSecurityDescriptor = nullptr;
        SetPrinterW(handle, 2, reinterpret_cast<BYTE*>(&info), 0);
    }));
    AddPairRow(list_, 0, helper_test::kTestDriver, printer.port().c_str());

    PrinterSetLock still;
    ASSERT_EQ(ReadCommentText(ini.widePath()), text);
    ASSERT_TRUE(ReconcileMarks(list_, text, markKey_));
    EXPECT_EQ(printer.WideComment(), text);
    EXPECT_TRUE(printer.WithWideRecord([](PRINTER_INFO_2W& info, HANDLE) {
        EXPECT_STREQ(info.pLocation, L"Raum \u0416");
    }));
    DeleteAllPairRows(list_);
    ASSERT_TRUE(ReconcileMarks(list_, text, markKey_));
    EXPECT_EQ(printer.WideComment(), own);

    // Marked again, then renamed: the saved comment now stands under a name the spooler does
    // not know.
    AddPairRow(list_, 0, helper_test::kTestDriver, printer.port().c_str());
    ASSERT_TRUE(ReconcileMarks(list_, text, markKey_));
    ASSERT_EQ(printer.WideComment(), text);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, markKey_.c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    std::vector<BYTE> saved(65536);
    DWORD size = static_cast<DWORD>(saved.size()), type = 0;
    ASSERT_EQ(RegQueryValueExW(key, printer.wideName().c_str(), nullptr, &type, saved.data(), &size), ERROR_SUCCESS);
    const std::wstring oldName = printer.wideName() + L" (old name)";
    EXPECT_EQ(RegSetValueExW(key, oldName.c_str(), 0, type, saved.data(), size), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, printer.wideName().c_str()), ERROR_SUCCESS);
    ASSERT_TRUE(ReconcileMarks(list_, text, markKey_));
    EXPECT_EQ(printer.WideComment(), text);
    DeleteAllPairRows(list_);
    ASSERT_TRUE(ReconcileMarks(list_, text, markKey_));
    EXPECT_EQ(printer.WideComment(), own);
    EXPECT_EQ(RegQueryValueExW(key, oldName.c_str(), nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

}  // namespace
