// The output range and slew tables, the output FF byte and the reading of
// a module's output value into a slider position.
#include "dialogs/output/OutputTables.h"

#include <gtest/gtest.h>

using namespace zr::output;

TEST(OutputTables, SlewListsByUnitAndLength)
{
    const QStringList current = SlewRateTable(true, 16);
    const QStringList voltage = SlewRateTable(false, 15);
    // The exact length must hold before the fixed indexes below are read, so a short list ends the
    // test here.
    ASSERT_EQ(current.size(), 16);
    ASSERT_EQ(voltage.size(), 15);
    EXPECT_EQ(current.mid(0, 6), (QStringList{"Immediate", "0.125mA/sec", "0.25mA/sec", "0.5mA/sec", "1.0mA/sec", "2.0mA/sec"}));
    // After "Immediate" each rate doubles the one before: 0.125 * 2^9 = 64.0 at index 10, 0.125 *
    // 2^14 = 2048.0 at index 15.
    EXPECT_EQ(current[10], "64.0mA/sec");
    EXPECT_EQ(current[15], "2048.0mA/sec");
    EXPECT_EQ(voltage.mid(0, 3), (QStringList{"Immediate", "0.0625V/sec", "0.125V/sec"}));
    EXPECT_EQ(voltage[14], "512.0V/sec");
}

TEST(OutputTables, RangeRowsPerDialog)
{
    struct Case {
        RangeSet set;
        int index;
        const char* text;
        int low, high;
        const char* minText;
        const char* maxText;
    };
    // Wording belongs to the set, not to the range: 4 to 20 mA reads "4-20mA" with a bare "4" in
    // one set, "4 ~ 20mA" with "4mA" in another.
    const Case cases[] = {
        {RangeSet::TwoOutput, 1, "4-20mA", 4, 20, "4", "20mA"},
        {RangeSet::TwoOutput, 2, "0-10V", 0, 10, "0", "10V"},
        {RangeSet::OneOutput, 1, "4 ~ 20mA", 4, 20, "4mA", "20mA"},
        {RangeSet::FourOutput, 3, "-10 ~ 10V", -10, 10, "-10V", "10V"},
        {RangeSet::FourOutput, 5, "-5V ~ 5V", -5, 5, "-5V", "5V"},
        {RangeSet::FourOutputH, 2, "0 ~ 10V", 0, 10, "0V", "+10V"},
        {RangeSet::FourOutputH, 3, "-10 ~ +10V", -10, 10, "-10V", "+10V"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = outputRange(c.set, c.index);
        // An empty result has to stop here, since r is dereferenced below.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->text, c.text);
        EXPECT_EQ(r->low, c.low);
        EXPECT_EQ(r->high, c.high);
        EXPECT_EQ(r->minText, c.minText);
        EXPECT_EQ(r->maxText, c.maxText);
    }
    // An index without a row, negative ones included, gives an empty result.
    EXPECT_FALSE(outputRange(RangeSet::OneOutput, 3));
    EXPECT_FALSE(outputRange(RangeSet::TwoOutput, -1));
}

TEST(OutputTables, OutputFormatByte)
{
    struct Case {
        bool checksum;
        int slew, format;
        const char* ff;
    };
    // Two uppercase hex digits of 0x40 for the checksum + slew * 4 + format: 5 * 4 + 1 = 21 is
    // "15", 64 + 15 * 4 + 3 = 127 is "7F".
    const Case cases[] = {{false, 5, 1, "15"}, {false, 9, 0, "24"}, {true, 0, 2, "42"}, {true, 15, 3, "7F"}, {false, 0, 0, "00"}};
    for (const auto& c : cases)
        EXPECT_EQ(outputFF(c.checksum, c.slew, c.format), c.ff) << c.ff;
}

TEST(OutputTables, ValueReadToSliderPosition)
{
    struct Case {
        const char* text;
        int low, high;
        std::optional<int> pos;
    };
    // Halves go to the even neighbour (12.5 to 12, 13.5 to 14), then the range clamps: 0 becomes 4
    // on 4..20. Empty, malformed or overflowing text gives no position, not a clamped one.
    const Case cases[] = {
        {"12.345", 0, 20, 12}, {"12.500", 0, 20, 12}, {"13.500", 0, 20, 14}, {"-03.500", -10, 10, -4},
        {"+05.000", -5, 5, 5}, {"00.000", 4, 20, 4},  {"25.000", 0, 20, 20}, {"", 0, 20, std::nullopt},
        {"?01", 0, 20, std::nullopt}, {"1e400", 0, 20, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sliderPosition(c.text, c.low, c.high), c.pos) << c.text;
}
