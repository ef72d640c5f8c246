/*
 * Covers the text helpers: cutting by position, reading numbers, testing characters and rounding.
 * Each test is a table of inputs and exact results, with the extremes of int, long long and double
 * among them. The rounding tests check the number and its text side by side, since the two must
 * agree.
 */
#include "catalogue/Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace zr;

// Positions count from 1 and a negative length means the rest of the text. A start before the text
// uses up length: from 0, a length of 2 covers the empty position 0 and "a". With INT_MAX for
// both, start plus length must not overflow.
TEST(Text, MidAndCharAtNeverReadPastTheEnd)
{
    const struct { QString text; int start, len; QString part; } mids[] = {
        {"!01\r", 1, 1, "!"},
        {"!016417\r", 4, 6, "6417\r"},
        {"abc", 3, 5, "c"},
        {"abc", 4, 1, ""},
        {"abc", 2, -1, "bc"},
        {"abc", 2, 0, ""},
        {"abc", 2, INT_MAX, "bc"},
        {"abc", 0, 2, "a"},     // position 0 reads as empty
        {"abc", -5, 2, ""},
        {"abc", INT_MAX, INT_MAX, ""},
        {"", 1, 1, ""},
    };
    for (const auto& c : mids)
        EXPECT_EQ(mid(c.text, c.start, c.len), c.part) << c.text.toStdString() << " " << c.start << " " << c.len;

    const struct { int pos; QString ch; } chars[] = {{1, "a"}, {3, "c"}, {4, ""}, {0, ""}, {-1, ""}, {INT_MAX, ""}};
    for (const auto& c : chars)
        EXPECT_EQ(charAt("abc", c.pos), c.ch) << c.pos;
}

// Reads as far as the text is a number and gives 0 when it does not begin with one. An exponent
// without digits is left out, so "1e+" is 1, and "0x1A" stops after its 0.
TEST(Text, LeadingNumber)
{
    const struct { QString text; double value; } cases[] = {
        {"12abc", 12}, {"  -3.5x", -3.5}, {"", 0}, {"abc", 0}, {"+7", 7}, {".5", 0.5},
        {"1e3", 1000}, {"1E-2", 0.01}, {"1e", 1}, {"1e+", 1}, {"1.2.3", 1.2}, {"12 34", 12},
        {"- 5", 0}, {"1,5", 1}, {"0x1A", 0}, {"255\r", 255}, {"\t\n42", 42},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text.toStdString();
}

// Blanks around the number are allowed, anything else is not: "1.5x" has no value here, where
// leadingNumber gives 1.5.
TEST(Text, ParseNumberTakesOnlyAWholeNumber)
{
    const struct { QString text; std::optional<double> value; } cases[] = {
        {"1.5", 1.5}, {" -2 ", -2}, {"1e2", 100}, {"007", 7}, {"1.", 1},
        {"1.5x", std::nullopt}, {"", std::nullopt}, {" ", std::nullopt}, {".", std::nullopt},
        {"1,5", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
        {"+-1", std::nullopt}, {"1 2", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseNumber(c.text), c.value) << c.text.toStdString();
}

// Printable runs from the blank to "~", so 7F is outside. The empty text is printable, having no
// bad character, but is not hex.
TEST(Text, CharacterClasses)
{
    const struct { QString text; bool printable, hex; } cases[] = {
        {"7B", true, true},
        {"7b", true, true},
        {"", true, false},
        {"7G", true, false},
        {" 7", true, false},
        {"ABC ~", true, false},
        {"A\rB", false, false},
        {QString::fromLatin1("\xE9"), false, false},
        {"\x7F", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPrintableAscii(c.text), c.printable) << c.text.toStdString();
        EXPECT_EQ(isHexText(c.text), c.hex) << c.text.toStdString();
    }
}

// The half is judged on the decimal digits, not on the binary value: 2.675 is stored slightly
// lower, yet counts as a half and goes to the even 2.68. A negative number of decimals works as 0.
TEST(Text, RoundingIsHalfToEven)
{
    const struct { double value; int decimals; double rounded; QString text; } cases[] = {
        {2.5, 0, 2, "2"},
        {3.5, 0, 4, "4"},
        {-2.5, 0, -2, "-2"},
        {0.125, 2, 0.12, "0.12"},
        {0.135, 2, 0.14, "0.14"},
        {2.675, 2, 2.68, "2.68"},  // a half as typed, though the double lies below it
        {1.0005, 3, 1.0, "1.000"},
        {1.0015, 3, 1.002, "1.002"},
        {123.456, 2, 123.46, "123.46"},
        {9.995, 2, 10.0, "10.00"},
        {0.0004, 3, 0.0, "0.000"},
        {-0.0004, 3, 0.0, "0.000"},  // no "-" for a value that rounds to zero
        {1e20, 1, 1e20, "100000000000000000000.0"},
        {5e-324, 2, 0.0, "0.00"},
        {12.3, -1, 12, "12"},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(roundHalfEven(c.value, c.decimals), c.rounded) << c.value;
        // The text shows a minus that the comparison above cannot, since -0.0 equals 0.0 there.
        EXPECT_EQ(fixedHalfEven(c.value, c.decimals), c.text) << c.value;
    }
    EXPECT_EQ(fixedHalfEven(NAN, 2), "");

    // Values outside long long stop at its limits; a plain cast of them would be undefined.
    const struct { double value; long long whole; } ints[] = {
        {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {7.49, 7},
        {1e30, LLONG_MAX}, {-1e30, LLONG_MIN}, {NAN, 0},
    };
    for (const auto& c : ints)
        EXPECT_EQ(roundToInt(c.value), c.whole) << c.value;
}
