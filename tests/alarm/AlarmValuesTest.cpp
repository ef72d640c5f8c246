// The value rules of the alarm dialogs: the LED host value, alarm limits and
// the linear mapping's fields.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"

#include <gtest/gtest.h>

namespace {

TEST(AlarmValues, LedHostValue)
{
    const struct {
        const char* typed;
        const char* text;  // "" = refused
    } cases[] = {
        {"5", "+00005."},       {"5.", "+5.0000"},      {"123", "+00123."},   {"12345", "+12345."},
        {"0.5", "+0.5000"},     {"1.5", "+1.5000"},     {"12.345", "+12.345"}, {"123.4", "+123.40"},
        {"1234.56", "+1234.6"}, {"19999.4", "+19999."}, {"19999.9", ""},       {"20000", ""},
        {"123456", ""},         {"123456.", ""},        {"", ""},              {".", ""},
        {"1.2.3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(zr::alarm::ledHostValue(c.typed).value_or(""), c.text);
    }
}

TEST(AlarmValues, LimitText)
{
    const auto rows = zr::alarm::voltageAlarmRanges();
    ASSERT_EQ(rows.size(), 6u);
    const struct {
        int row;
        const char* sign;
        const char* entry;
        const char* text;  // "" = refused
    } cases[] = {
        {0, "+", "5", "+05.000"},   {0, "+", "10", "+10.000"}, {0, "+", "10.0004", "+10.000"},
        {0, "+", "10.001", ""},     {0, "-", "10", "-10.000"}, {3, "-", "2", "-002.00"},
        {1, "-", "5", "-5.0000"},   {5, "+", "20.0006", ""},   {0, "+", "-5", ""},
        {0, "+", "+5", ""},         {0, "+", "", ""},          {0, "+", "five", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sign) + c.entry);
        EXPECT_EQ(zr::alarm::limitText(rows[std::size_t(c.row)], c.sign, c.entry).value_or(""), c.text);
    }
    EXPECT_EQ(rows[5].text, "-20  ~ +20mA");
    EXPECT_EQ(rows[5].message, "Sorry! The value is out of range, please fix it to -20.000 ~ +20.000");
}

TEST(AlarmValues, MappingFields)
{
    const struct {
        const char* typed;
        const char* target;  // "" = refused
    } targets[] = {
        {"0", "+00000."},     {"100", "+00100."},     {"12.5", "+12.500"}, {"-0.5", "-00.500"},
        {"1234.5", "+1234.5"}, {"19999", "+19999."},  {"-19999", "-19999."},
        {"9.99999", "+00010."}, {"abc", ""},          {"", ""},
    };
    for (const auto& c : targets) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(zr::alarm::mappingTargetField(c.typed).value_or(""), c.target);
    }
    EXPECT_EQ(zr::alarm::mappingSourceField("-10", "00.000").value_or(""), "-10.000");
    EXPECT_EQ(zr::alarm::mappingSourceField("4", "00.000").value_or(""), "+04.000");
    EXPECT_EQ(zr::alarm::mappingSourceField("-0.00001", "00.000").value_or(""), "+00.000");
    EXPECT_FALSE(zr::alarm::mappingSourceField("letters", "00.000"));
}

}  // namespace
