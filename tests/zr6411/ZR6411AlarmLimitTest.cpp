// The 6411 dialog's alarm limits: checked and written in the pattern of the
// range the module is configured with, sent only when they pass, and counted
// as done only when the module acknowledges them.
#include "Bench6411.h"

using namespace zr6411test;

namespace {

// Both ends are spelled in the range's pattern, as in the table's own messages: -15.000 and
// +15.000 for type 00. A low end of zero carries no sign, so R type starts at 0000.0.
QString outOfRange(const QString& low, const QString& high)
{
    return "Sorry! The value is out of range, please fix it to " + low + " ~ " + high;
}

// Every case gets its own bench: the module is given a range and two known limits, one limit is
// entered and set in the open panel, and the commands, stored limit, boxes and value box are
// compared.
TEST(ZR6411AlarmLimits, CheckedAgainstTheConfiguredRange)
{
    const QString any = "*";  // whether and how the user is told is not settled
    struct {
        QString what;
        bool checksum;
        QString type;     // the module's range
        QString picked;   // a row the user picks in the range list ("" = none)
        bool high;
        QString sign, entry;
        // The command head takes five characters, such as @01HI, and the limit follows in the
        // range's pattern: 2.5 with a minus sign on type 05 becomes @01LO-2.5000.
        QString sent;     // without checksum; "" = nothing sent
        QString message;  // "" = none
        bool restored;    // the value box shows the limit read from the module afterwards
    } cases[] = {
        {"upper end", false, "00", "", true, "+", "15", "@01HI+15.000", kSuccess6411, false},
        {"rounded before the test", true, "00", "", true, "+", "15.0004", "@01HI+15.000", kSuccess6411, false},
        {"just above", false, "00", "", true, "+", "15.001", "", outOfRange("-15.000", "+15.000"), true},
        {"more integer digits", false, "00", "", false, "-", "123", "", outOfRange("-15.000", "+15.000"), true},
        {"volts", false, "05", "", false, "-", "2.5", "@01LO-2.5000", kSuccess6411, false},
        {"J type, checksum", true, "0E", "", true, "+", "760", "@01HI+760.00", kSuccess6411, false},
        {"minus zero on R", false, "12", "", false, "-", "0", "@01LO-0000.0", kSuccess6411, false},
        {"below zero on R", false, "12", "", false, "-", "0.1", "", outOfRange("0000.0", "+1768.0"), true},
        {"upper end of S", true, "13", "", true, "+", "1768", "@01HI+1768.0", kSuccess6411, false},
        {"above S", false, "13", "", true, "+", "1768.1", "", outOfRange("0000.0", "+1768.0"), true},
        {"above K", false, "0F", "", true, "+", "1372.1", "", outOfRange("-0270.0", "+1372.0"), true},
        // The row the module is configured with counts, not a row picked
        // without the Setting that would write it.
        {"K configured, mV picked", false, "0F", "00", true, "+", "20", "@01HI+0020.0", kSuccess6411, false},
        {"mV configured, K picked", false, "00", "0F", true, "+", "20", "", outOfRange("-15.000", "+15.000"),
         true},
        {"letters", false, "00", "", true, "+", "abc", "", any, false},
        {"empty box", false, "00", "", false, "-", "", "", any, false},
        {"sign typed as well", false, "00", "", true, "+", "-5", "", any, false},
        {"range of no row", false, "17", "", true, "+", "1", "", any, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = add6411(b, 1, c.checksum);
        m.setTypeCode(c.type);
        // Neither value matches an entry in the table, so a limit left alone and a value box
        // refilled from the module can both be told from the number just typed.
        m.setHighLimit("+11.111");
        m.setLowLimit("-22.222");
        auto d = open6411(b, true);
        const QString box = c.high ? "txtHighAlarm" : "txtLowAlarm";
        const QString limitBefore = c.high ? m.highLimit() : m.lowLimit();
        QString after;
        QStringList sent;
        b.whileDetecting(*d, [&] {
            // A picked row changes the list but not the module. Type 0F with row 00 picked still
            // takes 20, as +0020.0, while type 00 with 0F picked refuses it because 20 lies above
            // 15.
            if (!c.picked.isEmpty())
                dlgtest::choose(*d, "cmbRANGE", rangeText(c.picked));
            // Sign and magnitude are separate controls, which is why -5 in the value box counts as
            // a bad entry although its size would fit the range.
            dlgtest::choose(*d, c.high ? "cmbHigh" : "cmbLow", c.sign);
            dlgtest::setText(*d, box, c.entry);
            // Clearing here keeps the opening's reads out of the comparison; withoutPolls then
            // takes out the polls, which leaves what the click sent.
            b.sim.port().clearTranscript();
            dlgtest::click(*d, c.high ? "cmdHighalarmSet" : "cmdLowalarmSet");
            after = text(*d, box);
            sent = withoutPolls(b.sim.port().transcript());
        });
        if (c.sent.isEmpty()) {
            EXPECT_EQ(sent, QStringList{});
            EXPECT_FALSE(d->isClosing());
            EXPECT_EQ(c.high ? m.highLimit() : m.lowLimit(), limitBefore);
        } else {
            EXPECT_EQ(sent, framed({c.sent}, c.checksum));
            // mid(5) cuts off the command head, so @01HI+760.00 leaves +760.00, the text the
            // module must now hold.
            EXPECT_EQ(c.high ? m.highLimit() : m.lowLimit(), c.sent.mid(5));
            EXPECT_TRUE(d->isClosing());
        }
        // The * cases leave message and title unchecked, but the checks on sent commands and
        // stored limits above still apply to them.
        if (c.message != any) {
            EXPECT_EQ(b.boxes.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
            if (!b.boxes.boxes.empty()) {
                EXPECT_EQ(b.boxes.boxes[0].title, c.sent.isEmpty() ? "Error message!" : "Note!");
            }
        }
        // The box holds the magnitude alone, so the stored +11.111 comes back as 11.111 and
        // -22.222 as 22.222.
        if (c.restored) {
            EXPECT_EQ(after, c.high ? "11.111" : "22.222");
        }
    }
}

// A scripted reply, or silence, answers the limit command here: the dialog has passed the value
// and sent it but gets no acknowledgement.
TEST(ZR6411AlarmLimits, RefusedOrUnansweredKeepsTheDialogOpen)
{
    struct {
        QString what;
        bool checksum;
        bool high;
        std::optional<QString> reply;  // to the limit's command; nullopt = none
        QString sent;
        QString message;
    } cases[] = {
        {"refused", false, true, "?01", "@01HI+05.000", kRefused},
        {"refused, checksum", true, false, "?01", "@01LO-05.000", kRefused},
        {"unanswered", false, false, std::nullopt, "@01LO-05.000", kCantFind},
        {"unanswered, checksum", true, true, std::nullopt, "@01HI+05.000", kCantFind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = addScripted(b, {{c.sent, c.reply}}, c.checksum);
        auto d = open6411(b, true);
        // The first step sets this to one pass more than had run by the end of the click; if that
        // was 3, the second step waits for pass 4, which proves that polling went on before the
        // panel is closed.
        int passesAfter = 0;
        QStringList sent;
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{passes(*d, 1),
                         [&] {
                             dlgtest::choose(*d, c.high ? "cmbHigh" : "cmbLow", c.high ? "+" : "-");
                             dlgtest::setText(*d, c.high ? "txtHighAlarm" : "txtLowAlarm", "5");
                             b.sim.port().clearTranscript();
                             dlgtest::click(*d, c.high ? "cmdHighalarmSet" : "cmdLowalarmSet");
                             sent = withoutPolls(b.sim.port().transcript());
                             passesAfter = d->readerPasses() + 1;
                         }},
                        // The panel stays open and keeps reading.
                        {[&] { return d->readerPasses() >= passesAfter; },
                         [&] { dlgtest::click(*d, "cmdextralexit"); }}});
        EXPECT_EQ(sent, framed({c.sent}, c.checksum));
        EXPECT_EQ(b.boxes.texts(), QStringList{c.message});
        // Both outcomes show one box, and the title tells them apart: ?01 is an error, silence a
        // note.
        EXPECT_EQ(b.boxes.boxes[0].title, c.reply ? "Error message!" : "Note!");
        EXPECT_FALSE(d->isClosing());
        EXPECT_EQ(m.highLimit(), "+15.000");
        EXPECT_EQ(m.lowLimit(), "-15.000");
    }
}

}  // namespace
