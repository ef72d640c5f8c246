// The value rules of the excitation dialogs: their input ranges as alarm
// limits, the excitation slider's position and text, and the codes of the
// four digital outputs.
#include "dialogs/analog/excitation/ExcitationDialog.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(ExcitationValues, RangesAsAlarmLimits)
{
    const auto rows = zr::excitation::inputRanges();
    ASSERT_EQ(rows.size(), 7u);
    const struct {
        int row;
        const char* sign;
        const char* entry;
        const char* text;  // "" = refused
    } cases[] = {
        {0, "+", "15", "+15.000"},      {0, "-", "15", "-15.000"},    {0, "+", "15.0004", "+15.000"},
        {0, "+", "15.001", ""},         {0, "+", "15.0016", ""},      {1, "+", "50", "+50.000"},
        {2, "+", "50", "+050.00"},      {3, "+", "500", "+500.00"},   {3, "+", "500.01", ""},
        {4, "-", "1", "-1.0000"},       {5, "+", "2.5", "+2.5000"},   {5, "+", "2.5001", ""},
        {5, "+", "3", ""},              {6, "-", "20", "-20.000"},    {6, "+", "21", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + c.sign + c.entry);
        EXPECT_EQ(zr::alarm::limitText(rows[std::size_t(c.row)], c.sign, c.entry).value_or(""), c.text);
    }
    const char* const codes[] = {"00", "01", "02", "03", "04", "05", "06"};
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].code, codes[i]);
    EXPECT_EQ(rows[5].text, "-2.5  ~ +2.5V");
    EXPECT_EQ(rows[5].unit, "V");
    EXPECT_EQ(rows[5].message, "Sorry! The value is out of range, please fix it to -2.5000 ~ +2.5000");
}

TEST(ExcitationValues, SliderPositionAndText)
{
    const struct {
        const char* reading;
        int position;  // -1 = no position
    } cases[] = {
        {"+05.300", 5}, {"+02.500", 2}, {"+03.500", 4},  {"+00.400", 0}, {"+10.000", 10},
        {"+10.600", -1}, {"-00.600", -1}, {"-00.400", 0}, {"", -1},       {"+05.3", 5},
        {"+0x.000", -1}, {"!01+05", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reading);
        EXPECT_EQ(zr::excitation::sliderPosition(c.reading).value_or(-1), c.position);
    }
    EXPECT_EQ(zr::excitation::voltageText(0), "+00.000");
    EXPECT_EQ(zr::excitation::voltageText(7), "+07.000");
    EXPECT_EQ(zr::excitation::voltageText(10), "+10.000");
}

TEST(ExcitationValues, FourOutputCodes)
{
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
        EXPECT_FALSE(zr::alarm::isOutputsCode(text, 4));
        zr::alarm::paintOutputs(lamps, text);
        EXPECT_EQ(zr::alarm::outputsCode(lamps), "0F");
    }
    EXPECT_TRUE(zr::alarm::isOutputsCode("03", 2));
    EXPECT_FALSE(zr::alarm::isOutputsCode("04", 2));
    // One pair known, the other not: only the known pair has a code.
    auto fresh = std::make_unique<zr::AlarmLamp>(nullptr, QStringLiteral("x"));
    lamps[3] = fresh.get();
    EXPECT_EQ(zr::alarm::outputPairCodes(lamps).join(' '), "03");
}

}  // namespace
