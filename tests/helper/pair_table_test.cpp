// The pair table: driver names match in any case, ports exactly, new rows go on top.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pair_table.h"
#include "test_pair_table.h"

namespace {

using PairTableTest = helper_test::WithPairTable;

TEST_F(PairTableTest, FindsDriverInAnyCaseButPortExactly) {
    AddPairRow(list_, 0, "Office Laser", "USB001");
    AddPairRow(list_, 0, "Office Laser", "USB002");
    AddPairRow(list_, 0, "Label Printer", "USB001");

    int row = -1;
    EXPECT_EQ(FindPairRow(list_, "office LASER", "USB001", &row), 1);
    EXPECT_EQ(row, 2);  // the oldest row is at the bottom
    EXPECT_EQ(FindPairRow(list_, "Office Laser", "USB002", &row), 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(FindPairRow(list_, "Office Laser", "usb001", &row), 0);
    EXPECT_EQ(FindPairRow(list_, "Office Laser", "USB00", &row), 0);
    EXPECT_EQ(FindPairRow(list_, "Office", "USB001", &row), 0);
    EXPECT_EQ(FindPairRow(list_, "Label Printer", "USB002", &row), 0);

    DeletePairRow(list_, 2);
    EXPECT_EQ(FindPairRow(list_, "Office Laser", "USB001", &row), 0);
    DeleteAllPairRows(list_);
    EXPECT_EQ(PairRowCount(list_), 0);
}

TEST_F(PairTableTest, KeepsFullLengthTextsAndFindsLongerNamesByWhatARecordCarries) {
    std::string driver(255, 'd');
    std::string port(31, 'p');
    AddPairRow(list_, 0, driver.c_str(), port.c_str());
    ASSERT_EQ(PairRowCount(list_), 1);
    // Both texts are compared whole: a cut one would not be found.
    int row = -1;
    EXPECT_EQ(FindPairRow(list_, driver.c_str(), port.c_str(), &row), 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(FindPairRow(list_, driver.c_str(), port.substr(1).c_str(), &row), 0);
    // The spooler's own names of a printer on a long port: the record carried their first
    // 255 and 31 characters.
    EXPECT_EQ(FindPairRow(list_, (driver + "xyz").c_str(), (port + "-long-port-name").c_str(), &row), 1);
}

}  // namespace
