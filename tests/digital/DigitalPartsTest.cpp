// The pieces of the digital dialog that need no module: the lamp decoder and
// its inverse, the reply fields, and the commands of the digital family.
#include "dialogs/digital/DioSetupDialog.h"
#include "dialogs/digital/LampRow.h"
#include "link/Link.h"
#include "protocol/Digital.h"

#include <QWidget>
#include <optional>
#include <gtest/gtest.h>

namespace {

// Lamp states, lamp 0 first.
QString states(const zr::LampRow& row)
{
    QString s;
    for (int k = 0; k < zr::LampRow::Size; ++k)
        s += row.lit(k) ? '1' : '0';
    return s;
}

// A row on `host` whose lamps show `lit` (lamp 0 first).
zr::LampRow rowWith(QWidget& host, const QString& lit)
{
    zr::LampRow row;
    row.create(&host, "lamp", 7320, 0);
    for (int k = 0; k < zr::LampRow::Size; ++k)
        row.setLit(k, lit[k] == '1');
    return row;
}

TEST(DigitalLamps, DecoderPaintsByDigitAndLeavesOthers)
{
    struct Case {
        QString before;  // lamp 0 first
        QString text;
        QString after;
    };
    const QString allOn(16, '1');
    const QString allOff(16, '0');
    const Case cases[] = {
        {allOn, "", allOn},                                 // no reply: nothing changes
        {allOff, "5", "0000000000001010"},                  // one digit is position 1: lamps 12..15
        {allOn, "5", "1111111111111010"},
        {allOn, "A5", "1010010100000000"},                  // read as 00A5
        {allOn, "7F0", "0000111111100000"},                 // read as 07F0
        {allOff, "FFFF", allOn},
        {allOn, "0000", allOff},
        {allOff, "9ABCD", "0011110101011001"},              // the fifth digit is ignored
        {allOn, "0a", "1111000000000000"},                  // lower case leaves its four lamps
        {allOn, "0F\r", "1111111100000000"},                // a short reply: 00F + CR
        {allOn, "?0", "0000111100000000"},                  // 00?0: "?" keeps lamps 4..7
    };
    QWidget host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        zr::LampRow row = rowWith(host, c.before);
        row.paintHex(c.text);
        EXPECT_EQ(states(row), c.after);
    }
}

TEST(DigitalLamps, RowReadsBackAsTheDigitsThatPaintIt)
{
    struct Case {
        QString lit;     // lamp 0 first
        int digits;
        QString value;
    };
    const Case cases[] = {
        {"0000100000000000", 2, "10"},   // lamp 4
        {"1000100010001000", 4, "1111"}, // lamps 0, 4, 8, 12
        {"1111000000000000", 1, "F"},
        {"0000000000000111", 4, "E000"}, // hidden lamps count too
        {"1010010100000000", 2, "A5"},
        {"1111111111111111", 0, ""},
    };
    QWidget host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lit.toStdString());
        EXPECT_EQ(rowWith(host, c.lit).hexDigits(c.digits), c.value);
        if (c.digits == 4) {
            zr::LampRow again = rowWith(host, QString(16, '0'));
            again.paintHex(c.value);
            EXPECT_EQ(states(again), c.lit);
        }
    }
}

// The reply forms of the family's reads, and the values read from a reply of
// its form (the exchange hands over only such replies, or a refusal, or "").
TEST(DigitalReplies, FormsAndValues)
{
    using namespace zr::protocol;
    struct Fit {
        const char* what;
        zr::ReplyForm form;
        QString data;
        bool fits;
    };
    const Fit fits[] = {
        {"state", DigitalStateReply(4), "!A53C00", true},
        {"state without address", DigitalStateReply(4), "!01A53C00", false},
        {"state, a character gained", DigitalStateReply(4), "!0050000", false},
        {"state, a character lost", DigitalStateReply(4), "!05000", false},
        {"state, lower-case digit", DigitalStateReply(4), "!0a0000", false},
        {"state, not ending in 00", DigitalStateReply(4), "!05000F", false},
        {"counter", DiCounterReply(), "!0165535", true},
        {"counter, six digits", DiCounterReply(), "!01123456", false},
        {"counter, four digits", DiCounterReply(), "!010042", false},
        {"counter, not a digit", DiCounterReply(), "!0100A42", false},
        {"counter, another address", DiCounterReply(), "!0200042", false},
        {"two stored digits", StoredDoReply(2), "!01A5", true},
        {"two stored digits, three sent", StoredDoReply(2), "!01A50", false},
        {"four stored digits", StoredDoReply(4), "!011234", true},
        {"four stored digits, two sent", StoredDoReply(4), "!0112", false},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(f.form.fits(f.data, "01"), f.fits);
    }

    struct Counter {
        QString data;
        std::optional<QString> shown;
    };
    const Counter counters[] = {
        {"!0100042", "42"},
        {"!0165535", "65535"},
        {"!0100000", "0"},
        {"", std::nullopt},  // no reply: the box keeps its text
        {"?01", std::nullopt},
    };
    for (const Counter& c : counters) {
        SCOPED_TRACE(c.data.toStdString());
        EXPECT_EQ(DiCounterValue(c.data), c.shown);
    }

    struct Digit {
        QString data;
        QString digit;
    };
    const Digit digits[] = {{"!011", "1"}, {"!010", "0"}, {"!01", ""}, {"", ""}, {"?01", ""}};
    for (const Digit& d : digits) {
        SCOPED_TRACE(d.data.toStdString());
        EXPECT_EQ(zr::DioSetupDialog::protocolDigit(d.data), d.digit);
    }
}

TEST(DigitalProtocol, CommandTexts)
{
    using namespace zr::protocol;
    struct Case {
        QString text;
        QString expected;
        QString withChecksum;  // "" when not checked
    };
    const Case cases[] = {
        {ReadDigitalIo("01"), "$016", "$016BB"},
        {ReadLatchHighDi("01"), "$01L1", "$01L102"},
        {ReadLatchLowDi("01"), "$01L0", "$01L001"},
        {ReadDiCounter("01", 10), "#01A", "#01AC5"},
        {ReadDiCounter("01", 0), "#010", "#010B4"},
        {ReadDiCounter("0A", 15), "#0AF", ""},
        {SetDigitalOutput("01", "10"), "@0110", "@011002"},
        {ReadPowerOnDo("01"), "~014P", ""},
        {ReadSafeDo("01"), "~014S", ""},
        {StorePowerOnDo("01"), "~015P", "~015P64"},
        {StoreSafeDo("01"), "~015S", "~015S67"},
        {ClearDiCounter("01", 10), "$01CA", "$01CA09"},
        {ClearDiLatch("01"), "$01C", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text, c.expected);
        if (!c.withChecksum.isEmpty()) {
            EXPECT_EQ(zr::AddChecksum(c.text), c.withChecksum);
        }
    }
}

}  // namespace
