#include "text_util.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

TEST(ParseNumber, DigitsBasesAndTheDigitThatEndsTheNumber) {
    EXPECT_EQ(ParseNumber("1234", 10), 1234);
    EXPECT_EQ(ParseNumber("C0a8", 16), 0xC0A8);
    EXPECT_EQ(ParseNumber("1011", 2), 11);
    EXPECT_EQ(ParseNumber("129", 8), 012);  // 9 above the base ends it
    EXPECT_EQ(ParseNumber("178", 8), 017);  // and so does a digit equal to the base
    EXPECT_EQ(ParseNumber("10a", 10), 10);
    EXPECT_EQ(ParseNumber("", 10), 0);
    EXPECT_EQ(static_cast<unsigned long>(ParseNumber("FFFFFFFF", 16)), 0xFFFFFFFFul);
}

TEST(ParseNumber, BadBaseOrNonHexCharacterIsMinusOne) {
    EXPECT_EQ(ParseNumber("12", 0), -1);
    EXPECT_EQ(ParseNumber("12", -16), -1);
    EXPECT_EQ(ParseNumber("12x", 16), -1);
    EXPECT_EQ(ParseNumber(" 12", 10), -1);
    EXPECT_EQ(ParseNumber(nullptr, 10), -1);
}

TEST(FormatAddressText, HardwareAndIpv4Texts) {
    const uint8_t mac[6] = {0x00, 0x80, 0x92, 0xAB, 0x0C, 0xFF};
    const uint8_t ip[4] = {10, 77, 0, 255};
    uint32_t networkOrder;
    std::memcpy(&networkOrder, ip, 4);
    EXPECT_EQ(HardwareAddressText(mac), "00:80:92:AB:0C:FF");
    EXPECT_EQ(Ipv4Text(networkOrder), "10.77.0.255");
}

TEST(FormatAddressText, CopiesOnlyWhenItFitsAndTheKindIsKnown) {
    const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    char out[18] = "untouched";
    EXPECT_EQ(FormatAddressText(kAddressHardware, mac, out, 17), 0);  // no room for the NUL
    EXPECT_EQ(FormatAddressText(3, mac, out, sizeof out), 0);
    EXPECT_EQ(FormatAddressText(kAddressHardware, nullptr, out, sizeof out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(FormatAddressText(kAddressHardware, mac, out, 18), 1);
    EXPECT_STREQ(out, "01:02:03:04:05:06");
}
