/*
 * Pins down how numbers become display text and hex text, and how hex text is read back. Each test
 * runs a table of values through one function; the locale test repeats a few of them with a comma
 * locale set. NaN gives an empty text from the decimal formats but zeros from ToHex8.
 */
#include "catalogue/Formats.h"
#include "catalogue/Text.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

using namespace zr;

// The zeros before the dot are a least width, so 115200 outgrows "00000.", and those after it fix
// the decimals. Other characters stay in place. A value that rounds to zero loses its minus.
TEST(Formats, FormatDot)
{
    const struct { double value; QString pattern, text; } cases[] = {
        {1.5, "00.000", "01.500"},
        {7, "00000.", "00007."},
        {-2.25, "0.0000", "-2.2500"},
        {123.456, "0.00", "123.46"},
        {-1.5, "00.000", "-01.500"},
        {1.5, "+00.000", "+01.500"},
        {-1.5, "+00.000", "-+01.500"},  // "-" goes in front of the whole text
        {0, "00.000", "00.000"},
        {0.125, "0.00", "0.12"},
        {99.995, "00.00", "100.00"},
        {115200, "00000.", "115200."},
        {12345, "0.0", "12345.0"},
        {-0.0001, "0.00", "0.00"},
        {0.5, ".00", ".50"},
        {1.5, ".00", "1.50"},
        {2.5, "0", "2"},
        {12, "", "12"},
        {5, "V0.0 mA", "V5.0 mA"},
        {NAN, "0.00", ""},
        {INFINITY, "0.00", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDot(c.value, c.pattern), c.text) << c.value << " " << c.pattern.toStdString();
}

// A whole number takes the five-digit pattern whatever its size; a fraction gets fewer decimals as
// it grows. The pattern is chosen before rounding: 99.9999 is below 100, keeps three decimals and
// becomes "100.000".
TEST(Formats, FormatByMagnitude)
{
    const struct { double value; QString text; } cases[] = {
        {12.34, "12.340"}, {0.5, "0.5000"}, {123.4, "123.40"}, {1234.56, "1234.6"},
        {12345.6, "12346."}, {7, "00007."}, {115200, "115200."}, {-1.5, "-01.500"},
        {-5, "-00005."}, {115200.5, ""}, {99.9999, "100.000"}, {-12345.6, ""},
        {0.00001, "0.0000"}, {1e20, "100000000000000000000."}, {NAN, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatByMagnitude(c.value), c.text) << c.value;
}

// One sign only, unlike FormatDot with a "+" in its pattern, and it is that of the rounded value:
// -0.0001 gives "+00.000".
TEST(Formats, FormatSigned)
{
    const struct { double value; QString text; } cases[] = {
        {1.5, "+01.500"}, {0, "+00.000"}, {-1.5, "-01.500"}, {12.3456, "+12.346"},
        {123.4, "+123.400"}, {-0.0001, "+00.000"}, {NAN, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSigned(c.value), c.text) << c.value;
}

TEST(Formats, DecimalPointIsADotWhateverTheLocale)
{
    const QLocale before;
    // Copied into a string because a later setlocale may overwrite the text it returned.
    const std::string cBefore = std::setlocale(LC_ALL, nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // where installed
    EXPECT_EQ(FormatSigned(1.5), "+01.500");
    EXPECT_EQ(FormatDot(-2.25, "0.0000"), "-2.2500");
    EXPECT_EQ(FormatByMagnitude(12.34), "12.340");
    EXPECT_DOUBLE_EQ(leadingNumber("1.5"), 1.5);
    EXPECT_EQ(parseNumber("1,5"), std::nullopt);
    // Both locales are process-wide, so they are put back for the tests that follow.
    std::setlocale(LC_ALL, cBefore.c_str());
    QLocale::setDefault(before);
}

// Eight digits are a least width, not a limit: 4294967296 takes nine. Halves round to even, so
// 15.5 becomes 16, "00000010"; negative values give zeros.
TEST(Formats, ToHex8)
{
    const struct { double value; QString text; } cases[] = {
        {0, "00000000"}, {123, "0000007B"}, {255, "000000FF"}, {4294967295.0, "FFFFFFFF"},
        {4294967296.0, "100000000"}, {15.5, "00000010"}, {-1, "00000000"}, {NAN, "00000000"},
        {INFINITY, "00000000"}, {1e20, "56BC75E2D63100000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToHex8(c.value), c.text) << c.value;
}

TEST(Formats, HexToValue)
{
    const struct { QString text; std::optional<double> value; } good[] = {
        {"7B", 123}, {"0000007B", 123}, {"FFFFFFFF", 4294967295.0}, {"0", 0}, {"", std::nullopt},
    };
    for (const auto& c : good)
        EXPECT_EQ(HexToValue(c.text), c.value) << c.text.toStdString();

    // Stricter than isHexText, which accepts the lower case "7b".
    for (const QString bad : {"7b", " 7", "-1", "+1", "7\r", "G", "0x7B", "7B "})
        EXPECT_THROW(HexToValue(bad), ConversionError) << bad.toStdString();
}
