// The value rules of the dialogs of the alarm design: the LED host value,
// alarm limits (the excitation models' input ranges included), the linear
// mapping's fields and the codes of four digital outputs.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"
#include "dialogs/analog/excitation/ExcitationDialog.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// An accepted value is a sign and six characters, the point included. A whole number is padded
// with zeros in front ("5" gives "+00005."), while a typed point makes the decimals fill up ("5."
// gives "+5.0000"). Surplus decimals are rounded: "1234.56" becomes "+1234.6". "19999.4" still
// rounds to 19999, but "19999.9" would reach 20000 and is refused.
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
    // The range tables of the 6412 and 6414 (voltage and current) and of the
    // excitation models.
    const auto voltage = zr::alarm::voltageAlarmRanges();
    const auto excitation = zr::excitation::inputRanges();
    // The rows are indexed below, so a table of another size must stop the test here rather than
    // be read past its end.
    ASSERT_EQ(voltage.size(), 6u);
    ASSERT_EQ(excitation.size(), 7u);
    // The row fixes the number of decimals, and the bound applies at that precision: in row 0 of
    // the 6412, "10.0004" passes as 10.000 while "10.001" is refused. The sign comes only from its
    // own argument, so an entry with a sign of its own, "-5" or even "+5", is refused.
    const struct {
        const char* model;
        int row;
        const char* sign;
        const char* entry;
        const char* text;  // "" = refused
    } cases[] = {
        {"6412", 0, "+", "5", "+05.000"}, {"6412", 0, "+", "10", "+10.000"}, {"6412", 0, "+", "10.0004", "+10.000"},
        {"6412", 0, "+", "10.001", ""}, {"6412", 0, "-", "10", "-10.000"}, {"6412", 3, "-", "2", "-002.00"},
        {"6412", 1, "-", "5", "-5.0000"}, {"6412", 5, "+", "20.0006", ""}, {"6412", 0, "+", "-5", ""},
        {"6412", 0, "+", "+5", ""}, {"6412", 0, "+", "", ""}, {"6412", 0, "+", "five", ""},
        {"6416", 0, "+", "15", "+15.000"}, {"6416", 0, "-", "15", "-15.000"}, {"6416", 0, "+", "15.0004", "+15.000"},
        {"6416", 0, "+", "15.001", ""}, {"6416", 0, "+", "15.0016", ""}, {"6416", 1, "+", "50", "+50.000"},
        {"6416", 2, "+", "50", "+050.00"}, {"6416", 3, "+", "500", "+500.00"}, {"6416", 3, "+", "500.01", ""},
        {"6416", 4, "-", "1", "-1.0000"}, {"6416", 5, "+", "2.5", "+2.5000"}, {"6416", 5, "+", "2.5001", ""},
        {"6416", 5, "+", "3", ""}, {"6416", 6, "-", "20", "-20.000"}, {"6416", 6, "+", "21", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " row " + std::to_string(c.row) + " " + c.sign + c.entry);
        // "6416" stands for the excitation table; any other name in the cases falls to the voltage
        // table.
        const auto rows = std::string(c.model) == "6416" ? excitation : voltage;
        EXPECT_EQ(zr::alarm::limitText(rows[std::size_t(c.row)], c.sign, c.entry).value_or(""), c.text);
    }
    // Labels and messages are compared exactly, including the two blanks before "~". The bounds in
    // a message have the decimals of their range: 20.000 here, 2.5000 for the excitation row
    // below.
    EXPECT_EQ(voltage[5].text, "-20  ~ +20mA");
    EXPECT_EQ(voltage[5].message, "Sorry! The value is out of range, please fix it to -20.000 ~ +20.000");
    const char* const codes[] = {"00", "01", "02", "03", "04", "05", "06"};
    // Row i must hold code "0i", so the order of the table matters as well as its content.
    for (std::size_t i = 0; i < excitation.size(); ++i)
        EXPECT_EQ(excitation[i].code, codes[i]);
    EXPECT_EQ(excitation[5].text, "-2.5  ~ +2.5V");
    EXPECT_EQ(excitation[5].unit, "V");
    EXPECT_EQ(excitation[5].message, "Sorry! The value is out of range, please fix it to -2.5000 ~ +2.5000");
}

// A whole number fills five digits before the point, other values get as many decimals as fit
// after at least two digits: "-0.5" gives "-00.500". "9.99999" rounds to 10 and so takes the
// whole-number form "+00010.".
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
    // The second argument is the pattern to fill, here two digits and three decimals.
    EXPECT_EQ(zr::alarm::mappingSourceField("-10", "00.000").value_or(""), "-10.000");
    EXPECT_EQ(zr::alarm::mappingSourceField("4", "00.000").value_or(""), "+04.000");
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ(zr::alarm::mappingSourceField("-0.00001", "00.000").value_or(""), "+00.000");
    EXPECT_FALSE(zr::alarm::mappingSourceField("letters", "00.000"));
}

// The lamps are read as bits, lamp 0 being the lowest. Each pair code is the pair's number
// followed by the value of its two lamps: "0A" lights lamps 1 and 3, so both pairs have value 2
// and the codes are "02" and "12".
TEST(AlarmValues, FourOutputCodes)
{
    // Keeps the lamps alive, since the vector handed to the functions holds plain pointers.
    std::vector<std::unique_ptr<zr::AlarmLamp>> owned;
    std::vector<zr::AlarmLamp*> lamps;
    for (int i = 0; i < 4; ++i) {
        owned.push_back(std::make_unique<zr::AlarmLamp>(nullptr, QString::number(i)));
        lamps.push_back(owned.back().get());
    }
    // Not yet painted: no code, no pair.
    EXPECT_EQ(zr::alarm::outputsCode(lamps), "");
    EXPECT_TRUE(zr::alarm::outputPairCodes(lamps).isEmpty());

    const struct {
        const char* code;
        const char* pairs;
    } cases[] = {{"00", "00 10"}, {"05", "01 11"}, {"08", "00 12"}, {"0A", "02 12"}, {"0F", "03 13"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        zr::alarm::paintOutputs(lamps, c.code);
        EXPECT_EQ(zr::alarm::outputsCode(lamps), c.code);
        EXPECT_EQ(zr::alarm::outputPairCodes(lamps).join(' '), c.pairs);
    }
    // Texts that are no code for four outputs leave the lamps as they are.
    for (const char* text : {"10", "0a", "0G", "F", "", "0F0"}) {
        SCOPED_TRACE(text);
        // Refused here: a value above 0F, a lowercase digit, a character that is not hex, and any
        // length other than two.
        EXPECT_FALSE(zr::alarm::isOutputsCode(text, 4));
        zr::alarm::paintOutputs(lamps, text);
        // "0F" is the last code painted by the loop above, so this expectation depends on the
        // order of those cases.
        EXPECT_EQ(zr::alarm::outputsCode(lamps), "0F");
    }
    // The number of outputs sets the highest code: two outputs end at 03, and 04 would need a
    // third.
    EXPECT_TRUE(zr::alarm::isOutputsCode("03", 2));
    EXPECT_FALSE(zr::alarm::isOutputsCode("04", 2));
    // One pair known, the other not: only the known pair has a code.
    auto fresh = std::make_unique<zr::AlarmLamp>(nullptr, QStringLiteral("x"));
    // Lamp 2 is still lit from "0F", but its partner has no state now, so the second pair drops
    // out and the first keeps its "03".
    lamps[3] = fresh.get();
    EXPECT_EQ(zr::alarm::outputPairCodes(lamps).join(' '), "03");
}

}  // namespace
