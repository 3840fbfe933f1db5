// Comment marking against printers of the prefix's own spooler. The spooler's printer list is
// the session's: each test holds the printer-set lock while the code under test enumerates it.
#include <gtest/gtest.h>
#include <windows.h>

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
    ASSERT_TRUE(ReconcileMarks(list_, ReadCommentText(ini.path()), markKey_));
    EXPECT_EQ(listed.Comment(), text);
    EXPECT_EQ(changed.Comment(), text);
    EXPECT_EQ(otherPort.Comment(), "");
    EXPECT_EQ(carrier.Comment(), "");
    EXPECT_EQ(user.Comment(), "my own note");
    // A second round writes nothing and saves nothing over the kept comments.
    ASSERT_TRUE(ReconcileMarks(list_, text, markKey_));
    EXPECT_EQ(listed.Comment(), text);

    // The marks go: the comment each had comes back, unless someone set another over the mark.
    ASSERT_TRUE(changed.WithRecord([](PRINTER_INFO_2A& info, HANDLE handle) {
        info.pComment = const_cast<char*>("new note");
        info.pSecurityDescriptor = nullptr;
        SetPrinterA(handle, 2, reinterpret_cast<BYTE*>(&info), 0);
    }));
    DeleteAllPairRows(list_);
    ASSERT_TRUE(ReconcileMarks(list_, text, markKey_));
    EXPECT_EQ(listed.Comment(), "admin note: 3rd floor");
    EXPECT_EQ(changed.Comment(), "new note");
    EXPECT_EQ(user.Comment(), "my own note");
}

TEST_F(PrinterCommentsTest, EmptyTextNeitherMarksNorClears) {
    TestIni ini("");
    EXPECT_EQ(ReadCommentText(ini.path()), "");
    TestPrinter printer(UniqueName("QZHE") + ":", "my own note");
    ASSERT_TRUE(printer.ok());
    AddPairRow(list_, 0, helper_test::kTestDriver, printer.port().c_str());

    PrinterSetLock still;
    EXPECT_TRUE(ReconcileMarks(list_, ReadCommentText(ini.path()), markKey_));
    DeleteAllPairRows(list_);
    EXPECT_TRUE(ReconcileMarks(list_, ReadCommentText(ini.path()), markKey_));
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
    const PRINTER_INFO_2A* listed = nullptr;
    for (DWORD i = 0; i < listing.count(); ++i) {
        if (listing[i].pPrinterName && printer.name() == listing[i].pPrinterName) listed = &listing[i];
    }
    ASSERT_NE(listed, nullptr);

    bool changed = false;
    ASSERT_TRUE(printer.WithRecord([&](PRINTER_INFO_2A& info, HANDLE handle) {
        info.pLocation = const_cast<char*>("Room 2");
        ASSERT_NE(info.pDevMode, nullptr);
        info.pDevMode->dmFields |= DM_ORIENTATION;
        info.pDevMode->dmOrientation = DMORIENT_LANDSCAPE;
        changed = SetPrinterA(handle, 2, reinterpret_cast<BYTE*>(&info), 0);
    }));
    ASSERT_TRUE(changed);

    EXPECT_EQ(ReplaceComment(listed, "", "Marked"), CommentWrite::Written);
    EXPECT_TRUE(printer.WithRecord([](PRINTER_INFO_2A& info, HANDLE) {
        EXPECT_STREQ(info.pComment, "Marked");
        EXPECT_STREQ(info.pLocation, "Room 2");
        ASSERT_NE(info.pDevMode, nullptr);
        EXPECT_EQ(info.pDevMode->dmOrientation, DMORIENT_LANDSCAPE);
    }));
}

}  // namespace
