// The analog input type tables, the data-format byte and the LED host value.
#include "dialogs/analog/generic/AnalogTables.h"
#include "dialogs/analog/generic/LedDisplay.h"
#include "protocol/Analog.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

using namespace zr::analog;

namespace {

// Checks the analog input tables and value conversions as plain functions, with no dialog and no
// bus. readBack turns a configuration reply into list indices and a unit, and encode goes the
// other way, from indices to the type and format texts of a command, so both depend on the same
// order of list entries. bitsOf hands readBack the format byte as "1" and "0" texts, lowest bit
// first. The LED tests cover the typed host value and the filter on its keys.
std::array<QString, 8> bitsOf(int ff)
{
    std::array<QString, 8> b;
    for (int i = 0; i < 8; ++i)
        b[std::size_t(i)] = (ff >> i) & 1 ? "1" : "0";
    return b;
}

// An index of -1 means that nothing is selected. The unit has three outcomes: a text to show, an
// empty text that replaces the present unit, and nullopt, which leaves the present unit alone.
struct ReadBackCase {
    ModelLine line;
    QString config;
    int range, dataFormat, rejection, mode;
    std::optional<QString> unit;
};

TEST(AnalogTables, ReadBackSelectsListsAndUnit)
{
    const QString degC = QStringLiteral("\u2103");
    // Characters 3 and 4 of a reply are the type, 7 and 8 the format byte. In "!010B06A1" type 0B
    // is the fourth range from 08, so index 3. A1 is 1010 0001: the low two bits give data format
    // 1, bit 5 gives mode 1 and bit 7 rejection 1. Only the 6417 line has a mode; the others
    // expect -1.
    const ReadBackCase cases[] = {
        {ModelLine::Line17, "!01080600\r", 0, 0, 0, 0, QString("V")},
        {ModelLine::Line17, "!010B06A1\r", 3, 1, 1, 1, QString("%")},
        {ModelLine::Line17, "!010D0602\r", 5, 2, 0, 0, QString()},
        {ModelLine::Line18, "!01050600\r", 5, 0, 0, -1, QString("v")},
        {ModelLine::Line18, "!010E0680\r", 7, 0, 1, -1, degC},
        {ModelLine::Line18, "!01180600\r", 17, 0, 0, -1, degC},
        // Codes the line does not have select nothing and keep the unit.
        {ModelLine::Line18, "!01070600\r", -1, 0, 0, -1, std::nullopt},
        {ModelLine::Line18, "!010A0600\r", -1, 0, 0, -1, std::nullopt},
        {ModelLine::Line13, "!012A0603\r", 10, 3, 0, -1, QStringLiteral("\u03A9")},
        {ModelLine::Line13, "!01200600\r", 0, 0, 0, -1, degC},
        // "Ohms" exists on the RTD line only: the range unit stays.
        {ModelLine::Line17, "!01080603\r", 0, -1, 0, 0, QString("V")},
        // A short reply selects nothing.
        {ModelLine::Line17, "!01", -1, -1, -1, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config.toStdString());
        const QString ff = c.config.mid(7, 2);
        // For the short reply the bits stay empty texts. Converting the missing byte would give 0
        // and so eight "0" texts, which look just like a real format byte of 00.
        const ReadBack r = readBack(c.line, c.config, ff.size() == 2 ? bitsOf(ff.toInt(nullptr, 16)) : std::array<QString, 8>{});
        EXPECT_EQ(r.range, c.range);
        EXPECT_EQ(r.dataFormat, c.dataFormat);
        EXPECT_EQ(r.rejection, c.rejection);
        EXPECT_EQ(r.mode, c.mode);
        EXPECT_EQ(r.unit, c.unit);
    }
}

TEST(AnalogTables, ListsHoldTheModuleTexts)
{
    // Sizes and single positions are pinned because the index is what links a text to its type
    // code. On the 6418 line the codes have a gap: index 7 is 0E, not 07, and index 17 is 18.
    EXPECT_EQ(rangeList(ModelLine::Line17).size(), 6u);
    EXPECT_EQ(rangeList(ModelLine::Line17)[5].text, "-20  ~ +20mA");
    EXPECT_EQ(rangeList(ModelLine::Line18).size(), 18u);
    EXPECT_EQ(rangeList(ModelLine::Line18)[7].text, QStringLiteral("-210~760\u2103(J type)"));
    EXPECT_EQ(rangeList(ModelLine::Line18)[17].text, QStringLiteral("-200~100\u2103(M type)"));
    EXPECT_EQ(rangeList(ModelLine::Line13).size(), 11u);
    EXPECT_EQ(rangeList(ModelLine::Line13)[8].text, "Nickel120 -80~100");
    // "Ohms" is the fourth format, index 3, and the RTD line alone has it; the 6418 list ends
    // after three.
    EXPECT_EQ(dataFormatTexts(ModelLine::Line13).last(), "Ohms");
    EXPECT_EQ(dataFormatTexts(ModelLine::Line18).size(), 3);
    EXPECT_TRUE(rangeList(ModelLine::None).empty());
}

struct EncodeCase {
    ModelLine line;
    int range, dataFormat, rejection, mode, checksum;
    QString tt, ff;
};

TEST(AnalogTables, EncodeGivesTypeAndFormat)
{
    // First case: range 2 counts from 08 and gives 0A. The format byte adds data format 1, mode
    // 20, checksum 40 and rejection 80, in hex, to E1. The first RTD case leaves the mode out: 3 +
    // 40 + 80 = C3.
    const EncodeCase cases[] = {
        {ModelLine::Line17, 2, 1, 1, 1, 1, "0A", "E1"},
        {ModelLine::Line17, 0, 0, 0, 0, 0, "08", "00"},
        // The mode bit belongs to the 6417 line only.
        {ModelLine::Line18, 0, 2, 0, 1, 0, "00", "02"},
        {ModelLine::Line18, 7, 0, 1, -1, 0, "0E", "80"},
        {ModelLine::Line13, 10, 3, 1, 0, 1, "2A", "C3"},
        {ModelLine::Line13, 0, 3, 0, -1, 0, "20", "03"},
    };
    for (const auto& c : cases) {
        const auto f = encode(c.line, c.range, c.dataFormat, c.rejection, c.mode, c.checksum);
        // Must stop the test here, since the lines below dereference the result.
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->tt, c.tt);
        EXPECT_EQ(f->ff, c.ff);
    }
}

TEST(AnalogTables, EncodeRefusesAListWithoutChoice)
{
    EXPECT_FALSE(encode(ModelLine::Line17, -1, 0, 0, 0, 0));
    EXPECT_FALSE(encode(ModelLine::Line17, 0, -1, 0, 0, 0));
    EXPECT_FALSE(encode(ModelLine::Line17, 0, 0, -1, 0, 0));
    // A missing mode is refused on the 6417 line only; the table above encodes other lines with
    // mode -1.
    EXPECT_FALSE(encode(ModelLine::Line17, 0, 0, 0, -1, 0));
    // The list has six ranges, so index 6 is the first one past its end.
    EXPECT_FALSE(encode(ModelLine::Line17, 6, 0, 0, 0, 0));
    EXPECT_FALSE(encode(ModelLine::Line17, 0, 3, 0, 0, 0));  // no "Ohms" on this line
    EXPECT_FALSE(encode(ModelLine::None, 0, 0, 0, 0, 0));
}

TEST(AnalogTables, ChannelMask)
{
    const bool all[8] = {true, true, true, true, true, true, true, true};
    const bool none[8] = {};
    // Channel i is bit i, so the first and last channels give 01 + 80 = 81. In the next array the
    // entries left out are false, and the fourth channel alone gives 08.
    const bool ends[8] = {true, false, false, false, false, false, false, true};
    const bool three[8] = {false, false, false, true};
    EXPECT_EQ(zr::protocol::channelMask(all), "FF");
    EXPECT_EQ(zr::protocol::channelMask(none), "00");
    EXPECT_EQ(zr::protocol::channelMask(ends), "81");
    EXPECT_EQ(zr::protocol::channelMask(three), "08");
}

// The text sent to the module and the text kept can differ, so both are pinned.
struct LedCase {
    QString typed;
    QString sent;  // "" = refused
    QString kept;
};

TEST(LedValue, FormatsByThePointsPlace)
{
    // A sent value is a sign, five digits and a point: "12" is padded to "+12.000", while "12345"
    // only gains the point. The kept text is one decimal shorter when the user typed a point after
    // at most one digit: "1.5" sends "+1.5000" and keeps "+1.500", but "5" keeps all four
    // decimals.
    const LedCase cases[] = {
        {"123.4", "+123.40", "+123.40"},
        {"5", "+5.0000", "+5.0000"},
        {"12", "+12.000", "+12.000"},
        {"12345", "+12345.", "+12345."},
        {"1.5", "+1.5000", "+1.500"},
        {".5", "+0.5000", "+0.500"},
        {"12.5", "+12.500", "+12.500"},
        {"1234.5", "+1234.5", "+1234.5"},
        {"12345.", "+12345.", "+12345."},
        {"+00000.", "+00000.", "+00000."},
        {"19999", "+19999.", "+19999."},
        {"-1.5", "-1.5000", "-1.500"},
        // Refused: out of range once formatted, or no number at all.
        {"20000", "", ""},
        {"19999.9", "", ""},
        {"-20000", "", ""},
        {"", "", ""},
        {"+", "", ""},
        {"1.2.3", "", ""},
        {"123456.", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const auto v = formatLedValue(c.typed);
        if (c.sent.isEmpty()) {
            EXPECT_FALSE(v.has_value());
            continue;
        }
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->sent, c.sent);
        EXPECT_EQ(v->kept, c.kept);
    }
}

TEST(LedValue, KeyCodes)
{
    // The keypad modifier is part of the answer: the period gives 190 on the main keys and 110 on
    // the keypad. Return and Enter share 13, and a key without a code gives -1, which must not
    // pass.
    struct {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
        bool passes;
    } cases[] = {
        {Qt::Key_0, Qt::NoModifier, 48, true},
        {Qt::Key_9, Qt::NoModifier, 57, true},
        {Qt::Key_3, Qt::KeypadModifier, 99, true},
        {Qt::Key_Period, Qt::NoModifier, 190, true},
        {Qt::Key_Period, Qt::KeypadModifier, 110, true},
        {Qt::Key_Return, Qt::NoModifier, 13, true},
        {Qt::Key_Enter, Qt::KeypadModifier, 13, true},
        {Qt::Key_Backspace, Qt::NoModifier, -1, false},
        {Qt::Key_Minus, Qt::NoModifier, -1, false},
        {Qt::Key_A, Qt::NoModifier, -1, false},
        {Qt::Key_Shift, Qt::ShiftModifier, -1, false},
    };
    for (const auto& c : cases) {
        // The event carries no text, so the code has to come from the key and its modifiers.
        const QKeyEvent e(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(ledKeyCode(e), c.code) << c.key;
        EXPECT_EQ(ledKeyPasses(ledKeyCode(e)), c.passes) << c.key;
    }
}

}  // namespace
