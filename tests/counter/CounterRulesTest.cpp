// The counter dialog's value rules: what a box's text becomes on the line,
// and what is refused before anything is sent.
#include "dialogs/analog/generic/LedDisplay.h"
#include "dialogs/counter/ZR6480setup.h"

#include <gtest/gtest.h>

namespace {

using zr::counter::countField;
using zr::counter::hexField;
using zr::counter::levelField;
using zr::counter::widthField;

// An empty optional stands for a refused entry, so one comparison covers both the rows with a
// field to send and the rows without.
const std::optional<QString> kRefused;

TEST(CounterRules, CountsAndLimitsAreWholeNumbersOf32Bits)
{
    // The text becomes eight upper-case hex digits. Blanks are dropped even between digits, so " 1
    // 000 " is 1000 and goes out as 000003E8. 4294967295 fills the field with FFFFFFFF; one more
    // is refused instead of wrapping round to zero.
    const struct {
        QString typed;
        std::optional<QString> sent;
    } cases[] = {
        {"0", "00000000"},           {"255", "000000FF"},    {"4294967295", "FFFFFFFF"},
        {"007", "00000007"},         {" 1 000 ", "000003E8"}, {"4294967296", kRefused},
        {"-1", kRefused},            {"1.5", kRefused},       {"abc", kRefused},
        {"12abc", kRefused},         {"", kRefused},          {"1e20", kRefused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countField(c.typed), c.sent) << c.typed.toStdString();
}

TEST(CounterRules, WidthsAndLevels)
{
    // Widths go out in decimal, unlike the counts: five digits padded with zeros, with both 2 and
    // 65535 still accepted.
    const struct {
        QString typed;
        std::optional<QString> sent;
    } widths[] = {{"2", "00002"},   {"0010", "00010"}, {"65535", "65535"}, {"1", kRefused},
                  {"65536", kRefused}, {"0", kRefused}, {"abc", kRefused}, {"10.4", kRefused}};
    for (const auto& c : widths)
        EXPECT_EQ(widthField(c.typed), c.sent) << c.typed.toStdString();

    // The box holds volts and the field holds tenths of a volt in two digits, so "2.50" gives 25
    // and "0.50" gives 05. The word "high", which the box shows while no level is known, must not
    // turn into a number.
    const struct {
        QString box;
        std::optional<QString> sent;
    } levels[] = {{"2.50", "25"}, {"0.50", "05"}, {"0.00", "00"}, {"5.00", "50"}, {"5.10", kRefused},
                  {"high", kRefused}, {"-0.10", kRefused}};
    for (const auto& c : levels)
        EXPECT_EQ(levelField(c.box), c.sent) << c.box.toStdString();
}

TEST(CounterRules, HexFieldsOfRepliesAreCheckedBeforeUse)
{
    // The second argument is the place of the first digit counted from 1: 2 skips ">", 4 skips
    // "!01".
    EXPECT_EQ(hexField(">0000FFFF", 2), 65535.0);
    EXPECT_EQ(hexField("!01FFFFFFFF", 4), 4294967295.0);
    EXPECT_EQ(hexField(">0000ffff", 2), std::nullopt);  // the modules send upper case only
    EXPECT_EQ(hexField(">0000FF", 2), std::nullopt);    // cut short
    EXPECT_EQ(hexField("?01", 2), std::nullopt);
    EXPECT_EQ(hexField("", 2), std::nullopt);
}

TEST(CounterRules, LedHostValueIsUnsignedUpTo99999)
{
    // An accepted value fills six characters, point included: 12.5 is padded to 12.500 and 1234.56
    // is rounded to 1234.6.
    const struct {
        QString typed;
        std::optional<QString> sent;
    } cases[] = {{"5", "00005."},     {"12.5", "12.500"}, {".5", "0.5000"},     {"1234.56", "1234.6"},
                 {"99999", "99999."}, {"0", "00000."},    {"99999.7", kRefused}, {"200000", kRefused},
                 {"000001.5", kRefused}, {"-5", kRefused}, {"", kRefused},       {"1..2", kRefused}};
    for (const auto& c : cases)
        EXPECT_EQ(zr::analog::formatUnsignedLedValue(c.typed), c.sent) << c.typed.toStdString();
}

TEST(CounterRules, DisplayModelsAndSignalCodes)
{
    for (const char* m : {"6480D", "6480RD", "6480S", "6480RM", "6480SM", "6480d"})
        EXPECT_TRUE(zr::counter::hasLedDisplay(m)) << m;
    for (const char* m : {"6480", "6480R"})
        EXPECT_FALSE(zr::counter::hasLedDisplay(m)) << m;
    // The code is not the two flags read as a binary number: equal flags give 0 or 1, mixed ones 2
    // or 3.
    EXPECT_EQ(zr::counter::signalModeCode(true, true), "0");
    EXPECT_EQ(zr::counter::signalModeCode(false, false), "1");
    EXPECT_EQ(zr::counter::signalModeCode(true, false), "2");
    EXPECT_EQ(zr::counter::signalModeCode(false, true), "3");
}

}  // namespace
