// The offset texts of the H line: box texts, line fields, spinner steps and
// the fields of the read-back replies.
#include "dialogs/analog/rtd/RtdHSetupDialog.h"

#include <gtest/gtest.h>

using namespace zr;

namespace {

const std::optional<QString> kNone;

// Each text goes through both converters. A leading sign makes it a temperature and no sign a
// resistance, so no row expects both. The field holds tenths in three digits, after the sign for a
// temperature: "12.3" gives "123". Rounding is half to even, so "+0.05" gives "+000" and "+0.15"
// gives "+002". The range is tested on the unrounded number: "+010.01" would round to "+100" but
// is refused.
TEST(RtdHOffsets, FieldsFromBoxes)
{
    const struct {
        QString box;
        std::optional<QString> temperature;
        std::optional<QString> resistance;
    } cases[] = {
        {"+01.5", "+015", kNone},  {"-10.0", "-100", kNone}, {"+00.0", "+000", kNone},
        {"+10.0", "+100", kNone},  {"+12.0", kNone, kNone},  {"05.5", kNone, "055"},
        {"12.3", kNone, "123"},    {"20.0", kNone, "200"},   {"20.1", kNone, kNone},
        {"00.0", kNone, "000"},    {"", kNone, kNone},       {"abc", kNone, kNone},
        {"+-1.5", kNone, kNone},   {"+0.05", "+000", kNone}, {"+0.15", "+002", kNone},
        // The whole box is the number: leading zeros change nothing.
        {"+001.5", "+015", kNone}, {"-00.25", "-002", kNone}, {"+010.0", "+100", kNone},
        {"+010.01", kNone, kNone}, {"005.5", kNone, "055"},   {"0012.3", kNone, "123"},
        {"020.01", kNone, kNone},  {"1.5.0", kNone, kNone},   {"+1.5.0", kNone, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box.toStdString());
        EXPECT_EQ(rtdh::temperatureField(c.box), c.temperature);
        EXPECT_EQ(rtdh::resistanceField(c.box), c.resistance);
    }
}

// position counts tenths to add. The same text is stepped as a temperature and as a resistance,
// each within its own range: "+10.0" and 1 give no temperature but the resistance "10.1". Text
// that is no number counts as zero, and a step from "-00.1" to zero gives "+00.0", not a negative
// zero.
TEST(RtdHOffsets, SpinnerSteps)
{
    const struct {
        QString box;
        int position;
        std::optional<QString> temperature;
        std::optional<QString> resistance;
    } cases[] = {
        {"+00.0", -1, "-00.1", kNone},    {"+00.0", 1, "+00.1", "00.1"},   {"-00.1", 1, "+00.0", "00.0"},
        {"+09.9", 1, "+10.0", "10.0"},    {"+10.0", 1, kNone, "10.1"},     {"-10.0", -1, kNone, kNone},
        {"+00.0", -100, "-10.0", kNone},  {"+00.0", -99, "-09.9", kNone},  {"+05.0", 100, kNone, "15.0"},
        {"7", 1, "+07.1", "07.1"},        {"abc", 1, "+00.1", "00.1"},     {"abc", -1, "-00.1", kNone},
        {"abc", 0, "+00.0", "00.0"},      {"19.9", 1, kNone, "20.0"},    {"20.0", 1, kNone, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box.toStdString() + " " + std::to_string(c.position));
        EXPECT_EQ(rtdh::stepTemperature(c.box, c.position), c.temperature);
        EXPECT_EQ(rtdh::stepResistance(c.box, c.position), c.resistance);
    }
}

// Field n begins at character 1 + 4n of the temperature reply and 1 + 3n of the resistance reply.
// For n = 2 the latter is character 7, where "123" stands for "12.3".
TEST(RtdHOffsets, ReplyFields)
{
    const QString t = "!+015-003+000+100-100+000";
    const QStringList tBoxes = {"+01.5", "-00.3", "+00.0", "+10.0", "-10.0", "+00.0"};
    const QString r = "!000001123200050199";
    const QStringList rBoxes = {"00.0", "00.1", "12.3", "20.0", "05.0", "19.9"};
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(rtdh::temperatureFromReply(t, n), tBoxes[n]);
        EXPECT_EQ(rtdh::resistanceFromReply(r, n), rBoxes[n]);
    }
    // Short, garbled or refused replies give nothing for the fields they lack.
    EXPECT_EQ(rtdh::temperatureFromReply("!+015-0", 1), kNone);
    // A wrong sign character, a wrong first character or a letter among the digits leaves the
    // field without a value.
    EXPECT_EQ(rtdh::temperatureFromReply("!*015", 0), kNone);
    EXPECT_EQ(rtdh::temperatureFromReply("?01", 0), kNone);
    EXPECT_EQ(rtdh::resistanceFromReply("!0a1", 0), kNone);
    EXPECT_EQ(rtdh::resistanceFromReply("", 5), kNone);
}

}  // namespace
