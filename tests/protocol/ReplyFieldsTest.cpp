// The one reader of a reply's fixed fields, and every reader of a value
// field built on it: a field counts only whole, at its full width, each
// character of its kind.
#include "protocol/Analog.h"
#include "protocol/Common.h"
#include "protocol/Counter.h"
#include "protocol/Excitation.h"
#include "protocol/Output.h"
#include "protocol/PerChannel.h"
#include "protocol/ReplyFields.h"
#include "protocol/Rtd.h"
#include "protocol/RtdH.h"
#include "protocol/Watchdog.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zr::protocol;

namespace {

// An empty optional, which is not equal to one that holds an empty QString; the readers must
// report a missing field this way.
const std::optional<QString> kNone;

TEST(ReplyFields, OneField)
{
    // Positions count from 1, so in "!01+05.000" the field at 4 begins with the sign. In a pattern
    // S takes + or -, 9 a digit, X a hex digit of either case, U an upper-case one, and other
    // characters such as the point or C stand for themselves. A digit too many shows up as a
    // shift: "+010.000" has a 0 where S99.999 wants its point.
    const struct {
        const char* what;
        QString data;
        int start;
        QString pattern;
        std::optional<QString> field;
    } cases[] = {
        {"signed decimal", "!01+05.000", 4, "S99.999", "+05.000"},
        {"minus", "!01-10.000", 4, "S99.999", "-10.000"},
        {"a digit lost", "!01+1.000", 4, "S99.999", kNone},
        {"cut short", "!01+1", 4, "S99.999", kNone},
        {"a digit too many", "!01+010.000", 4, "S99.999", kNone},
        {"no sign", "!0105.0000", 4, "S99.999", kNone},
        {"sign not + or -", "!01 05.000", 4, "S99.999", kNone},
        {"point elsewhere", "!01+050.00", 4, "S99.999", kNone},
        {"comma for the point", "!01+05,000", 4, "S99.999", kNone},
        {"letter among digits", "!01+O5.000", 4, "S99.999", kNone},
        {"blank among digits", "!01+05. 00", 4, "S99.999", kNone},
        {"unsigned decimal", "!0112.345", 4, "99.999", "12.345"},
        {"unsigned given a sign", "!01+2.345", 4, "99.999", kNone},
        {"what follows is not the field's", "!0112.345\r", 4, "99.999", "12.345"},
        {"hex, either case", "!011a4", 5, "XX", "a4"},
        {"hex, one digit", "!0116", 5, "XX", kNone},
        {"hex, letter", "!0116Z", 5, "XX", kNone},
        {"hex, blank", "!0116 ", 5, "XX", kNone},
        {"upper-case hex", ">0000FFFF", 2, "UUUUUUUU", "0000FFFF"},
        {"upper-case hex given lower", ">0000ffff", 2, "UUUUUUUU", kNone},
        {"digits", "!0100150", 4, "99999", "00150"},
        {"digits given hex", "!010015A", 4, "99999", kNone},
        {"literal", "!01C2R2A", 4, "C", "C"},
        {"empty reply", "", 1, "9", kNone},
        {"position before the reply", "123", 0, "9", kNone},
        {"empty pattern", "!01", 4, "", kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Position 0, an empty reply and an empty pattern must all give no field, without reading
        // outside the string.
        EXPECT_EQ(fixedField(c.data, c.start, c.pattern), c.field);
    }
}

TEST(ReplyFields, FieldsOfAReply)
{
    // Three fields of three characters from position 2 start at 2, 5 and 8, so the last one ends
    // at position 10.
    const std::vector<FixedField> run = runOfFields(2, "999", 3);
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[2].start, 8);
    using Fields = std::vector<std::optional<QString>>;
    // Open end: each field on its own.
    EXPECT_EQ(fixedFields("!12345678", run), (Fields{"123", "456", kNone}));
    // Without the third argument the tenth digit is ignored, because nothing says where the reply
    // has to end.
    EXPECT_EQ(fixedFields("!1234567890", run), (Fields{"123", "456", "789"}));
    // The reply ends with its last field: a character lost or gained
    // anywhere leaves no field at its place.
    EXPECT_EQ(fixedFields("!123456789", run, true), (Fields{"123", "456", "789"}));
    // With the end fixed, nine characters instead of ten void every field, even the first two,
    // which the open form above still returned: a lost character may have shifted any of them.
    EXPECT_EQ(fixedFields("!12345678", run, true), (Fields{kNone, kNone, kNone}));
    EXPECT_EQ(fixedFields("!1234567890", run, true), (Fields{kNone, kNone, kNone}));
    // Here the length is right, so the bad character costs only the field it stands in.
    EXPECT_EQ(fixedFields("!12A456789", run, true), (Fields{kNone, "456", "789"}));
    // An acknowledgement's fields only.
    EXPECT_EQ(ackFields("?123456789", run, true), (Fields{kNone, kNone, kNone}));
    // The field itself is well formed; it is refused because the reply starts with "?" and not
    // with "!".
    EXPECT_EQ(ackField("?01+05.000", 4, "S99.999"), kNone);
    EXPECT_EQ(ackField("!01+05.000", 4, "S99.999"), "+05.000");
}

TEST(ReplyFields, Values)
{
    // The comparison is exact, so the result must be the very double that the literal 5.3 stands
    // for.
    EXPECT_EQ(decimalValue(QString("+05.300")), 5.3);
    EXPECT_EQ(decimalValue(QString("-10.000")), -10.0);
    // A missing field stays missing and does not become 0, so a field reader's result can be
    // passed straight in.
    EXPECT_EQ(decimalValue(kNone), std::nullopt);
    EXPECT_EQ(hexValue(QString("FF")), 255);
    EXPECT_EQ(hexValue(QString("a4")), 164);
    // Eight hex digits exceed a signed 32-bit integer; the value must come back whole and
    // positive.
    EXPECT_EQ(hexValue(QString("FFFFFFFF")), 4294967295LL);
    EXPECT_EQ(hexValue(kNone), std::nullopt);
}

// Every reader of a value field a dialog takes from a reply: the whole field,
// and nothing for a reply cut short, one character too long where the format
// shows it, or garbled.
struct ReaderCase {
    const char* what;
    // Readers that need a position, a flag or a channel are wrapped in lambdas to fit this one
    // signature.
    std::function<std::optional<QString>(const QString&)> read;
    QString whole;
    std::optional<QString> field;  // of `whole`
    QStringList broken;            // each gives nothing
};

// Picks one channel, counted from 0, out of a reader's list. A list that is too short counts as a
// missing field, so the test fails plainly instead of reading past the end.
std::optional<QString> channel(const std::vector<std::optional<QString>>& fields, std::size_t n)
{
    return n < fields.size() ? fields[n] : std::nullopt;
}

TEST(ReplyFields, EveryReaderOfAValueField)
{
    // Several broken replies still look right at the field's own place. "!12012012012012012" has
    // lost its first digit, and channel 1 would read as 120, a believable number; only the length
    // gives it away. The channel offset sample that lost a digit early and gained one at the end
    // has the right length, but channel 7's place then holds "00010", which has no sign. Readers
    // also differ about the carriage return: the output value is read with it still attached,
    // while the RTD offset and the cold-junction offset refuse it.
    const ReaderCase readers[] = {
        {"host watchdog time", [](const QString& r) { return HostWatchdogTimeField(r, 5); }, "!01164\r", "64",
         {"!0116\r", "!0116Z\r", "!0116 \r", "!011\r", "?01\r", "?0164\r", ""}},
        {"host watchdog time, 6412 family", [](const QString& r) { return HostWatchdogTimeField(r, 4); }, "!01641\r",
         "64", {"!016\r", "!016Z1", "!01 41", "?01A3\r"}},
        {"excitation voltage", ExcitationVoltageField, "!01+10.000", "+10.000",
         {"!01+1.000", "!01+1", "!01+010.000", "!01+10.0000", "!01+10.000 ", "!0110.000", "!01+10,000", "?01", ""}},
        {"output value, four-output", [](const QString& r) { return OutputValueField(r, true); }, "!01+10.000\r",
         "+10.000", {"!01+1.000\r", "!01+1\r", "!01+010.000\r", "!0110.000\r", "!01+1O.000", "?01\r", ""}},
        {"output value, one- and two-output", [](const QString& r) { return OutputValueField(r, false); },
         "!0110.000\r", "10.000", {"!011.000\r", "!011\r", "!01010.000\r", "!01+10.00\r", "!0110 000", "?01"}},
        {"temperature offset, channel 5", [](const QString& r) { return channel(TemperatureOffsetFields(r), 5); },
         "!+015-003+000+100-100+012", "+012",
         {"!+015-003+000+100-100+01", "!+015-03+000+100-100+012", "!+015-003+000+100-100+0120",
          "!+015-003+000+100-100 012", "?01"}},
        {"resistance offset, channel 1", [](const QString& r) { return channel(ResistanceOffsetFields(r), 1); },
         "!012012012012012012", "012",
         {"!01201201201201201", "!0120120120120120120", "!012O12012012012012", "!12012012012012012", "?01"}},
        {"count", [](const QString& r) { return CountField(r, 4); }, "!01000000FF", "000000FF",
         {"!01000000F", "!01000000fF", "!0100 000FF", ""}},
        {"pulse width", PulseWidthField, "!0100150", "00150", {"!010015", "!01 0150", "!010015A", "?0100150"}},
        {"trigger level", TriggerLevelField, "!0125", "25", {"!012", "!012 ", "!01+5", "?0125"}},
        {"configuration data format", ConfigurationFormatField, "!010D0600", "00",
         {"!01D0600", "!010D06000", "!010D060", "!010D06 0", "?010D0600", ""}},
        {"RTD offset", RtdOffsetField, "!01A1R-07", "-07",
         {"!01A1R-7", "!01A1R 07", "!01A1R-0.", "!01A1R*07", "!01A1R-070", "!01A1R-07\r", "?01A1R-07"}},
        {"channel type", ChannelTypeField, "!01C2R2A", "2A", {"!01C2R2", "!01C2R2A0", "!01C2R 2A", "?01C2R2A", ""}},
        {"Modbus data format", ModbusDataFormatField, "!011", "1", {"!01", "!0110", "!01A", "?011", ""}},
        {"burn-out and compensation switch", SwitchField, "!010", "0", {"!01", "!0101", "!01 ", "?010"}},
        {"reading", AnalogReadingField, ">+025.30", "+025.30",
         {">+25.30", ">+0025.30", ">+025,30", ">025.30", "?01", "!01+025.30", ""}},
        {"channel offset, channel 7",
         [](const QString& r) { return channel(ChannelOffsetFields(r), 7); },
         "!01+0064-0FA0+0000+0000+0000+0000+0000-0001", "-0001",
         {"!01+0064-0FA0+0000+0000+0000+0000+0000-001", "!01+0064-0FA0+0000+0000+0000+0000+0000-00010",
          "!01+064-0FA0+0000+0000+0000+0000+0000-00010", "!01+0064-0FA0+0000+0000+0000+0000+0000 0001",
          "?01+0064-0FA0+0000+0000+0000+0000+0000-0001"}},
        {"cold-junction offset", CjcOffsetField, "!01-0FA0", "-0FA0",
         {"!01-FA0", "!01-0FG0", "!01-00FA0", "!01-0FA0\r", "?01-0FA0"}},
    };
    for (const ReaderCase& r : readers) {
        SCOPED_TRACE(r.what);
        // The whole reply has to be read correctly as well, or a reader that returned nothing for
        // any input would pass the loop below.
        EXPECT_EQ(r.read(r.whole), r.field);
        for (const QString& broken : r.broken)
            EXPECT_EQ(r.read(broken), kNone) << broken.toStdString();
    }
}

}  // namespace
