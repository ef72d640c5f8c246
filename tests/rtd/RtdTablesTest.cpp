// The RTD type table, the parity code, the panel's FF, the offset texts and
// the RTD commands.
#include "dialogs/analog/rtd/RtdTables.h"
#include "protocol/Rtd.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace {

using namespace zr::rtd;

// The codes form two runs: 20 to 2F are rows 0 to 15 and 80 to 83 are rows 16 to 19, so 83 is 16 +
// 3 = 19. The match is exact, and a text without a row gives -1 instead of a nearby type.
TEST(RtdTypeTable, CodesAndIndexes)
{
    struct {
        QString code;
        int index;
    } cases[] = {
        {"20", 0}, {"2A", 10}, {"2F", 15}, {"80", 16}, {"83", 19},
        // No row: the gap between 2F and 80, case, blanks, short and empty texts.
        {"30", -1}, {"84", -1}, {"1F", -1}, {"2a", -1}, {" 2A", -1}, {"2A ", -1}, {"2", -1}, {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(RtdTypeIndex(c.code), c.index);
        if (c.index >= 0) {
            EXPECT_EQ(RtdTypeCode(c.index), c.code);
        }
    }
    // 20 is the first index past the table's twenty rows; the answer there is an empty code, as it
    // is for -1.
    for (int index : {-1, 20, 39})
        EXPECT_EQ(RtdTypeCode(index), "") << index;
}

TEST(RtdTypeTable, FillsAListInTableOrder)
{
    QComboBox list;
    // Shows that the fill appends. It also holds the current index: Qt would itself select the
    // first item added to an empty list, which would hide whether the fill makes a choice.
    list.addItem("kept");
    FillRtdTypeList(list);
    // One entry from before plus twenty types; table row n therefore stands at item n + 1, for
    // example 2A, row 10, at item 11.
    ASSERT_EQ(list.count(), 21);
    EXPECT_EQ(list.itemText(0), "kept");
    EXPECT_EQ(list.itemText(1), QString("Pt100/0.00385 +/-100\u2103"));
    EXPECT_EQ(list.itemText(11), QString("Pt1000/0.00385 -200~600\u2103"));
    EXPECT_EQ(list.itemText(17), QString("Pt100/0.00385 -200~600\u2103"));
    EXPECT_EQ(list.itemText(20), QString("Ni100 -60~180\u2103"));
    EXPECT_EQ(list.currentIndex(), 0);  // no entry chosen by the fill
    for (const RtdType& t : RtdTypeTable())
        EXPECT_TRUE(t.text.endsWith(QChar(0x2103))) << t.code;
}

// These lookups accept exact texts only and report a miss by a value no real entry has: -1 for an
// index, 0 for a channel count.
TEST(RtdTables, ParityDataFormatAndChannels)
{
    EXPECT_EQ(parityIndexOfLetter("n"), 0);
    EXPECT_EQ(parityIndexOfLetter("e"), 1);
    EXPECT_EQ(parityIndexOfLetter("o"), 2);
    for (const QString letter : {"N", "E", "", "m", "no"})
        EXPECT_EQ(parityIndexOfLetter(letter), -1) << letter.toStdString();
    // This code is the TT field of the per-channel models, as in "%0101100600" for even parity.
    EXPECT_EQ(QString(parityTable()[1].code), "10");
    EXPECT_EQ(QString(parityTable()[2].dataFormat), "o,8,1");

    EXPECT_EQ(dataFormatOfDigit("3"), 3);
    for (const QString digit : {"4", "F", "", "03", "-"})
        EXPECT_EQ(dataFormatOfDigit(digit), -1) << digit.toStdString();
    // The unit is the Greek capital omega; the separate ohm sign U+2126 looks the same but would
    // not compare equal.
    EXPECT_EQ(dataFormats()[3].unit, QString("\u03A9"));
    EXPECT_EQ(dataFormats()[2].unit, "");

    EXPECT_EQ(channelCount(modelsOf643336P(), "6433PM"), 3);
    EXPECT_EQ(channelCount(modelsOf643336P(), "6436P"), 6);
    EXPECT_EQ(channelCount(modelsOf643336P(), "6436"), 0);  // another dialog's model
    EXPECT_EQ(channelCount(modelsOf643336(), "6433p"), 0);
    EXPECT_EQ(channelCount(modelsOf6415(), "6415M"), 6);
}

// FF is a sum of bits: 80 for rejection, 40 for checksum and the format in the lowest two, so 1,
// 1, 3 gives 80 + 40 + 03 = C3. One argument out of range, such as the -1 of a combo box without a
// choice, empties the whole text, which cannot be confused with a real "00".
TEST(RtdTables, ExtendedFF)
{
    struct {
        int rejection, checksum, format;
        QString ff;
    } cases[] = {
        {0, 0, 0, "00"}, {1, 1, 3, "C3"}, {0, 0, 1, "01"}, {1, 0, 2, "82"}, {0, 1, 0, "40"},
        {-1, 0, 0, ""},  {0, 0, 4, ""},   {0, 2, 0, ""},   {0, 0, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extendedFF(c.rejection, c.checksum, c.format), c.ff) << c.rejection << c.checksum << c.format;
}

// Follows an offset through its forms: hundredths on the scroll bar, a signed decimal in the box,
// and a sign with two digits on the line.
TEST(RtdOffsets, ScrollReplyAndWire)
{
    struct {
        int scroll;
        QString box;
    } scrolls[] = {{0, "+0.00"}, {1, "+0.01"}, {-1, "-0.01"}, {25, "+0.25"}, {-7, "-0.07"}, {99, "+0.99"}, {-99, "-0.99"}};
    for (const auto& c : scrolls)
        EXPECT_EQ(offsetFromScroll(c.scroll), c.box) << c.scroll;

    // A reply needs a sign and exactly two digits after the R. The sign survives even for zero,
    // and a missing value is distinct from "+0.00".
    struct {
        QString reply;
        std::optional<QString> box;
    } replies[] = {
        {"!01A0R+05", "+0.05"}, {"!01A3R-07", "-0.07"}, {"!01A1R+99", "+0.99"}, {"!01A1R-00", "-0.00"},
        {"!01A1R+5", std::nullopt}, {"!01A1R*05", std::nullopt}, {"!01A1R+0.", std::nullopt},
        {"!01A1R+A5", std::nullopt}, {"", std::nullopt}, {"?01", std::nullopt},
    };
    for (const auto& c : replies)
        EXPECT_EQ(offsetFromReply(c.reply), c.box) << c.reply.toStdString();

    // The number is scaled to hundredths and a tie goes to the even neighbour: +0.255 is 25.5 and
    // becomes 26, +0.125 is 12.5 and becomes 12. The limit applies to the typed value before
    // rounding, so +0.994 is refused although it would round to 99. +0.29 guards against
    // truncation, as 0.29 * 100 in double falls just below 29.
    struct {
        QString box;
        std::optional<QString> wire;
    } boxes[] = {
        {"+0.25", "+25"}, {"-0.07", "-07"}, {"+0.00", "+00"}, {"-0.99", "-99"}, {"+0.05", "+05"},
        {"+0.5", "+50"}, {"+0.29", "+29"}, {"+0.99", "+99"},
        // The whole number after the sign, leading zeros and all, rounded half to even.
        {"+00.99", "+99"}, {"+000.5", "+50"}, {"-00.25", "-25"}, {"+0.255", "+26"}, {"+0.125", "+12"},
        {"-0.135", "-14"}, {"+0.250000", "+25"}, {"-0.995", std::nullopt}, {"+0.994", std::nullopt},
        // Beyond the module's two digits of hundredths: nothing goes on the line.
        {"+1.50", std::nullopt}, {"-12.5", std::nullopt}, {"+1", std::nullopt}, {"+1.00", std::nullopt},
        {"-1.01", std::nullopt}, {"+99", std::nullopt},
        // Neither a sign nor a number: nothing goes on the line.
        {"0.25", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"+abc", std::nullopt},
        {"+-0.2", std::nullopt}, {"+1e1", std::nullopt}, {"+0.2\r", std::nullopt}, {"+0..2", std::nullopt},
    };
    for (const auto& c : boxes)
        EXPECT_EQ(offsetForWire(c.box), c.wire) << c.box.toStdString();

    // What the box shows of a line form.
    struct {
        // More lenient than the reply reader: "+5" is taken as five hundredths here. A text
        // without a sign or with a point gives an empty box.
        QString wire, box;
    } back[] = {{"+25", "+0.25"}, {"-07", "-0.07"}, {"+00", "+0.00"}, {"-99", "-0.99"},
                {"+5", "+0.05"},  {"25", ""},       {"+2.5", ""},     {"", ""}};
    for (const auto& c : back)
        EXPECT_EQ(offsetFromWire(c.wire), c.box) << c.wire.toStdString();
}

// The builders return bare text without checksum or carriage return. The address comes in as two
// hex digits, and the offset in the form offsetForWire produces.
TEST(RtdCommands, Texts)
{
    using namespace zr::protocol;
    EXPECT_EQ(ReadChannelType("01", 5), "$018C5");
    EXPECT_EQ(SetChannelType("01", 2, "22"), "$017C2R22");
    EXPECT_EQ(ReadRtdOffset("0A", 0), "$0AA0");
    EXPECT_EQ(SetRtdOffset("01", 4, "-99"), "$01D4R-99");
}

}  // namespace
