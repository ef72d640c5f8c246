/*
 * Checks the command texts built by the protocol helpers as plain strings, then through frame(),
 * which adds the checksum and the carriage return. The baud helpers are checked in both
 * directions, since baudCode feeds the configuration command. No port or module is involved.
 */
#include "link/Link.h"
#include "protocol/Common.h"

#include <gtest/gtest.h>

using namespace zr;
using namespace zr::protocol;

TEST(CommonCommands, Texts)
{
    // hexAddress(10) must give 0A, and the 300 case shows the cut: its three-character code would
    // make twelve characters, so the last 0 is dropped.
    const struct { QString text, expected; } cases[] = {
        {ReadConfiguration("01"), "$012"},
        {WriteConfiguration("01", "01", "0D", "06", "00"), "%01010D0600"},
        {WriteConfiguration(hexAddress(1), hexAddress(10), "0D", baudCode("115200"), "40"), "%010A0D0A40"},
        {WriteConfiguration("01", "01", "0D", "06", "0000"), "%01010D0600"},  // cut to 11
        {WriteConfiguration("01", "01", "0D", "06", ""), "%01010D06"},        // sent shorter
        {WriteConfiguration("01", "01", "0D", baudCode("300"), "00"), "%01010D3000"},
        {SetModuleName("01", ""), "~01O"},
        {SetModuleName("0A", "6417 "), "~0AO6417 "},
        {ReadModuleName("FF"), "$FFM"},
        {ReadProtocol("01"), "$01P"},
        {SetProtocol("01", "1"), "$01P1"},
        {ReadModuleStatus("01"), "~010"},
        {SendT20("01"), "~01T20"},
        {SendI("01"), "~01I"},
        {SendRS("01"), "$01RS"},
        {SendRB("02"), "~02RB"},
        {ReadCompanyCode("01"), "$01IM"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);

    // With the checksum, the new address's RB carries the sum over "~", NN and "RB".
    EXPECT_EQ(frame(SendRB("02"), true), QByteArray("~02RB74\r"));
    // The codes of "~01O" add up to 302, hex 12E, of which the low byte 2E is sent.
    EXPECT_EQ(frame(SetModuleName("01", ""), true), QByteArray("~01O2E\r"));
}

TEST(CommonCommands, BaudCodes)
{
    const struct { QString rate, code; } rates[] = {
        {"1200", "03"}, {"2400", "04"}, {"4800", "05"}, {"9600", "06"},
        {"19200", "07"}, {"38400", "08"}, {"57600", "09"}, {"115200", "0A"},
    };
    for (const auto& r : rates) {
        EXPECT_EQ(baudCode(r.rate), r.code);
        EXPECT_EQ(baudFromCode(r.code), r.rate);
        EXPECT_TRUE(isKnownBaud(r.rate));
    }
    // An unknown rate comes back unchanged, not empty, so callers need isKnownBaud to tell it from
    // a code.
    for (const QString other : {"300", "96000", "", " 9600", "06"}) {
        EXPECT_EQ(baudCode(other), other);
        EXPECT_FALSE(isKnownBaud(other));
    }
    // The way back is strict: a lower-case or one-digit code gives an empty string.
    for (const QString code : {"02", "0B", "0a", "6", ""})
        EXPECT_EQ(baudFromCode(code), "");
}
