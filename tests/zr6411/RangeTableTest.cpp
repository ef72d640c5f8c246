// The 6411's range table: the sixteen rows in list order with their codes,
// texts, units, value patterns, limits and out-of-range messages, the alarm
// limits at each row's ends, and the fields of the panel's Setting.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString kC = QStringLiteral("\u2103");

TEST(ZR6411RangeTable, RowsInListOrder)
{
    const struct {
        const char* code;
        QString text;
        QString unit;
        const char* pattern;
        double low, high;
        const char* range;  // of the message
    } expected[] = {
        {"00", "-15mV ~ +15mV", "mV", "00.000", -15, 15, "-15.000 ~ +15.000"},
        {"01", "-50mV ~ +50mV", "mV", "00.000", -50, 50, "-50.000 ~ +50.000"},
        {"02", "-100mV ~ +100mV", "mV", "000.00", -100, 100, "-100.00 ~ +100.00"},
        {"03", "-500mV ~ +500mV", "mV", "000.00", -500, 500, "-500.00 ~ +500.00"},
        {"04", "-1V ~ +1V", "V", "0.0000", -1, 1, "-1.0000 ~ +1.0000"},
        {"05", "-2.5V ~ +2.5V", "V", "0.0000", -2.5, 2.5, "-2.5000 ~ +2.5000"},
        {"06", "-20mA ~ +20mA", "mA", "00.000", -20, 20, "-20.000 ~ +20.000"},
        {"0E", "-210~760" + kC + "(J type)", kC, "000.00", -210, 760, "-210.00 ~ +760.00"},
        {"0F", "-270~1372" + kC + "(K type)", kC, "0000.0", -270, 1372, "-0270.0 ~ +1372.0"},
        {"10", "-270~400" + kC + "(T type)", kC, "000.00", -270, 400, "-270.00 ~ +400.00"},
        {"11", "-270~1000" + kC + "(E type)", kC, "0000.0", -270, 1000, "-0270.0 ~ +1000.0"},
        {"12", "0~1768" + kC + "(R type)", kC, "0000.0", 0, 1768, "0000.0 ~ +1768.0"},
        {"13", "0~1768" + kC + "(S type)", kC, "0000.0", 0, 1768, "0000.0 ~ +1768.0"},
        {"14", "0~1820" + kC + "(B type)", kC, "0000.0", 0, 1820, "0000.0 ~ +1820.0"},
        {"15", "-270~1300" + kC + "(N type)", kC, "0000.0", -270, 1300, "-0270.0 ~ +1300.0"},
        {"16", "0~2320" + kC + "(C type)", kC, "0000.0", 0, 2320, "0000.0 ~ +2320.0"},
    };
    const auto rows = zr::alarm::millivoltAlarmRanges();
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = expected[i];
        EXPECT_EQ(rows[i].code, e.code);
        EXPECT_EQ(rows[i].text, e.text);
        EXPECT_EQ(rows[i].unit, e.unit);
        EXPECT_EQ(rows[i].pattern, e.pattern);
        EXPECT_EQ(rows[i].low, e.low);
        EXPECT_EQ(rows[i].high, e.high);
        EXPECT_EQ(rows[i].message, QStringLiteral("Sorry! The value is out of range, please fix it to ") + e.range);

        // Both ends that the message names are alarm limits the row takes, in
        // the message's own spelling; one step of the last digit beyond
        // either end is refused.
        const QStringList ends = QString::fromLatin1(e.range).split(" ~ ");
        ASSERT_EQ(ends.size(), 2);
        const int decimals = int(QString::fromLatin1(e.pattern).section('.', 1).size());
        const double step = std::pow(10.0, -decimals);
        auto entry = [&](double v) { return QString::number(std::abs(v), 'f', decimals); };
        EXPECT_EQ(zr::alarm::limitText(rows[i], "+", entry(e.high)).value_or(""), ends[1]);
        EXPECT_EQ(zr::alarm::limitText(rows[i], "-", entry(e.low)).value_or(""),
                  ends[0].startsWith('-') ? ends[0] : "-" + ends[0]);
        EXPECT_FALSE(zr::alarm::limitText(rows[i], "+", entry(e.high + step)));
        EXPECT_FALSE(zr::alarm::limitText(rows[i], "-", entry(e.low - step)));
    }
    // The value is rounded to the pattern before the test; more integer
    // digits than the pattern shows stay and are refused.
    EXPECT_EQ(zr::alarm::limitText(rows[0], "+", "15.0004").value_or(""), "+15.000");
    EXPECT_FALSE(zr::alarm::limitText(rows[0], "+", "123"));
}

TEST(ZR6411RangeTable, PanelSettingFields)
{
    // The 6411 has three data formats and no mode bit.
    const auto rows = zr::alarm::millivoltAlarmRanges();
    const struct {
        int range, format, rejection, checksum;
        const char* tt;
        const char* ff;
    } cases[] = {
        {4, 0, 0, 0, "04", "00"}, {15, 2, 1, 1, "16", "C2"}, {6, 1, 0, 1, "06", "41"},
        {7, 0, 1, 0, "0E", "80"}, {0, 0, 0, 0, "00", "00"},
    };
    for (const auto& c : cases) {
        const auto f = zr::analog::encode(rows, 3, false, c.range, c.format, c.rejection, 1, c.checksum);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->tt, c.tt);
        EXPECT_EQ(f->ff, c.ff);
    }
    // No field from a list without a choice, or past the table's end.
    EXPECT_FALSE(zr::analog::encode(rows, 3, false, -1, 0, 0, 0, 0));
    EXPECT_FALSE(zr::analog::encode(rows, 3, false, 16, 0, 0, 0, 0));
    EXPECT_FALSE(zr::analog::encode(rows, 3, false, 0, -1, 0, 0, 0));
    EXPECT_FALSE(zr::analog::encode(rows, 3, false, 0, 3, 0, 0, 0));
    EXPECT_FALSE(zr::analog::encode(rows, 3, false, 0, 0, -1, 0, 0));
}

}  // namespace
