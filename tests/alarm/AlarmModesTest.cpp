// The alarms of the dialogs of the alarm design, the excitation dialogs
// included: the mode boxes, the high and low limits, and the event counter.
#include "AlarmBench.h"

using namespace alarmtest;

namespace {

// Presets the module's alarm mode, clicks one mode box while the dialog polls, then compares the
// boxes, the note, the layout and the frames with the table, and asks the simulated module for its
// mode. Going from one mode to the other takes two writes in a fixed order: with mode 1 a click on
// the latch box sends @01DA, then @01EAL, and ends in mode 2. Clicking the ticked box sends @01DA
// alone.
TEST(AlarmModes, UserClicksSendTheirCommands)
{
    // Rows with checksum spell out the two check digits, the low byte of the sum of the
    // characters: @01DA adds up to hex 126, so the line carries @01DA26, and @01EAL adds up to hex
    // 173, which gives 73.
    struct {
        QString what;
        QString model;
        bool checksum;
        int mode;        // the module's mode at the start
        QString click;   // the box clicked
        QStringList sent;  // as on the line
        bool momentary, latch, layoutOn;
    } cases[] = {
        {"off to momentary", "6412", false, 0, "chkMomentaryAlarm", {"@01EAM"}, true, false, true},
        {"momentary to latch", "6412", true, 1, "chkLatchAlarm", {"@01DA26", "@01EAL73"}, false, true, true},
        {"latch off", "6412", false, 2, "chkLatchAlarm", {"@01DA"}, false, false, false},
        {"latch to momentary", "6411", false, 2, "chkMomentaryAlarm", {"@01DA", "@01EAM"}, true, false, true},
        {"latch off", "6411", true, 2, "chkLatchAlarm", {"@01DA26"}, false, false, false},
        {"off to momentary", "6416P", false, 0, "chkMomentaryAlarm", {"@01EAM"}, true, false, true},
        {"off to latch", "6416", true, 0, "chkLatchAlarm", {"@01EAL73"}, false, true, true},
        {"momentary to latch", "6416P", true, 1, "chkLatchAlarm", {"@01DA26", "@01EAL73"}, false, true, true},
        {"latch to momentary", "6416D", false, 2, "chkMomentaryAlarm", {"@01DA", "@01EAM"}, true, false, true},
        {"latch off", "6416P", false, 2, "chkLatchAlarm", {"@01DA"}, false, false, false},
        {"momentary off", "6416", true, 1, "chkMomentaryAlarm", {"@01DA26"}, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + ": " + c.what).toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model, 1, c.checksum);
        // The mode is set before the dialog opens, so that the opening reads find it and the click
        // starts from a box that is already ticked or clear.
        m.setAlarmMode(c.mode);
        auto d = openAlarm(b, c.model, true);
        bool momentary = false, latch = false;
        QString note;
        QList<bool> layout;  // Label10, Label14, Label19(7), imgLowAlarm shown; cmdPoweron, cmdSafe shown
        b.whileDetecting(
            *d,
            [&] {
                // The boxes, the note and the layout are read in the same step as the click, so
                // they are what the click left behind, and not what a later step made of it.
                child<QCheckBox>(*d, c.click)->click();
                momentary = child<QCheckBox>(*d, "chkMomentaryAlarm")->isChecked();
                latch = child<QCheckBox>(*d, "chkLatchAlarm")->isChecked();
                note = text(*d, "Label6");
                for (const char* w : {"Label10", "Label14", "Label19(7)", "imgLowAlarm", "cmdPoweron", "cmdSafe"})
                    layout << shown(*d, w);
            },
            2);
        // The transcript is not cleared before the click, so the opening reads are cut off by
        // their number. A read added to the opening must be added to openingReads as well, or it
        // shows up here as a frame of the click.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(openingReads(c.model).size()), frames(c.sent));
        EXPECT_EQ(momentary, c.momentary);
        EXPECT_EQ(latch, c.latch);
        EXPECT_EQ(note, c.layoutOn ? alarmNote(c.model) : "");
        const bool on = c.layoutOn;
        // The note and the four alarm items show while either mode is on, and the two stored-value
        // buttons show only while both are off, hence the inverted last two entries.
        EXPECT_EQ(layout, (QList<bool>{on, on, on, on, !on, !on}));
        // The module counts 1 for momentary, 2 for latch and 0 for no alarm, so what the boxes
        // show is checked against what the module holds.
        EXPECT_EQ(m.alarmMode(), c.momentary ? 1 : c.latch ? 2 : 0);
        // As many commands taken as sent: in a two-write change the module has to register the
        // disable and the enable separately.
        EXPECT_EQ(m.alarmCommands().size(), c.sent.size());
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// Each row puts the module in a range with known limits, enters one limit and presses its Set. An
// accepted entry is written in the value pattern of that range: 5 becomes -5.0000 in type 09 of
// the 6414, and 20 becomes +0020.0 on a thermocouple of type K. A refused entry sends nothing and
// leaves both limits of the module alone.
TEST(AlarmLimits, SetChecksFormatsAndSends)
{
    const QString tenVolts = outOfRange("-10.000 ~ +10.000");
    const QString mv15 = outOfRange("-15.000 ~ +15.000");
    const QString mvRow = QStringLiteral("-15mV ~ +15mV");
    const QString kRow = QStringLiteral("-270~1372\u2103(K type)");
    // Limits the module holds, in its range's value pattern: "00.000", and
    // "0000.0" for the thermocouple types K, R, S.
    const QStringList held6411{"+11.111", "-22.222"};
    const QStringList held6411Wide{"+1111.1", "-0222.2"};
    // The excitation modules hold the ends of their range as limits.
    const auto ends = [](const QString& type) {
        // Types without an entry of their own, 00 and 07 among the rows below, get +15.000. The
        // low limit is the high one with its sign turned, so type 05 gives +2.5000 and -2.5000.
        const QString high = type == "02" ? "+100.00" : type == "03" ? "+500.00" : type == "04" ? "+1.0000"
                           : type == "05" ? "+2.5000" : type == "06" ? "+20.000" : type == "01" ? "+50.000"
                                                                                  : "+15.000";
        return QStringList{high, QString(high).replace('+', '-')};
    };
    // The entry is rounded to the decimals of the range before it is compared with the ends:
    // 15.0004 becomes 15.000 and is accepted, while 15.0016 becomes 15.002 and is refused. After
    // an out-of-range refusal the limit box goes back to the module's value without its sign, such
    // as 11.111 for the held limit +11.111.
    struct {
        QString what;
        QString model;
        QString type;      // the module's range
        bool checksum;
        QString picked;    // a row the user picks in the range list ("" = none)
        bool high;
        QString sign, entry;
        QString sent;      // as on the line; "" = nothing sent
        QString message;   // see expectLimitTold
        bool closes;       // the accepted limit closes the dialog
        QString boxAfter;  // the limit box afterwards ("" = not checked)
        QStringList limits;  // the module's high and low limit at the start; empty: its own
    } cases[] = {
        {"limit itself", "6412", "08", false, "", true, "+", "10", "@01HI+10.000", kSuccess, true, "", {}},
        {"rounded into range", "6412", "08", false, "", true, "+", "10.0004", "@01HI+10.000", kSuccess, true, "", {}},
        {"out of range", "6412", "08", false, "", true, "+", "10.001", "", tenVolts, false, "10.000", {}},
        {"letters", "6412", "08", false, "", false, "-", "ab", "", tenVolts, false, "10.000", {}},
        {"own sign", "6412", "08", false, "", false, "-", "-5", "", tenVolts, false, "10.000", {}},
        {"low limit, 5 V range", "6414", "09", false, "", false, "-", "5", "@01LO-5.0000", k6414Success, true, "", {}},
        {"no range selected", "6412", "20", false, "", true, "+", "1", "", "", false, "", {}},

        // The 6411 checks and writes in the pattern of the range the module
        // is configured with.
        {"upper end", "6411", "00", false, "", true, "+", "15", "@01HI+15.000", kSuccess, true, "", held6411},
        {"rounded before the test", "6411", "00", true, "", true, "+", "15.0004", zr::AddChecksum("@01HI+15.000"),
         kSuccess, true, "", held6411},
        {"just above", "6411", "00", false, "", true, "+", "15.001", "", mv15, false, "11.111", held6411},
        {"more integer digits", "6411", "00", false, "", false, "-", "123", "", mv15, false, "22.222", held6411},
        {"volts", "6411", "05", false, "", false, "-", "2.5", "@01LO-2.5000", kSuccess, true, "", held6411},
        {"J type, checksum", "6411", "0E", true, "", true, "+", "760", zr::AddChecksum("@01HI+760.00"), kSuccess, true,
         "", held6411},
        {"minus zero on R", "6411", "12", false, "", false, "-", "0", "@01LO-0000.0", kSuccess, true, "", held6411Wide},
        {"below zero on R", "6411", "12", false, "", false, "-", "0.1", "", outOfRange("0000.0 ~ +1768.0"), false,
         "0222.2", held6411Wide},
        {"upper end of S", "6411", "13", true, "", true, "+", "1768", zr::AddChecksum("@01HI+1768.0"), kSuccess, true,
         "", held6411Wide},
        {"above S", "6411", "13", false, "", true, "+", "1768.1", "", outOfRange("0000.0 ~ +1768.0"), false, "1111.1",
         held6411Wide},
        {"above K", "6411", "0F", false, "", true, "+", "1372.1", "", outOfRange("-0270.0 ~ +1372.0"), false, "1111.1",
         held6411Wide},
        // The row the module is configured with counts, not a row picked
        // without the Setting that would write it.
        {"K configured, mV picked", "6411", "0F", false, mvRow, true, "+", "20", "@01HI+0020.0", kSuccess, true, "",
         held6411Wide},
        {"mV configured, K picked", "6411", "00", false, kRow, true, "+", "20", "", mv15, false, "11.111", held6411},
        {"letters", "6411", "00", false, "", true, "+", "abc", "", kNotSettled, false, "", held6411},
        {"empty box", "6411", "00", false, "", false, "-", "", "", kNotSettled, false, "", held6411},
        {"sign typed as well", "6411", "00", false, "", true, "+", "-5", "", kNotSettled, false, "", held6411},
        {"range of no row", "6411", "17", false, "", true, "+", "1", "", kNotSettled, false, "", held6411},

        // The excitation dialogs stay open after an accepted limit.
        {"row 0", "6416P", "00", false, "", true, "+", "5", "@01HI+05.000", k6414Success, false, "05.000", ends("00")},
        {"row 0 with checksum", "6416", "00", true, "", true, "+", "5", "@01HI+05.00080", k6414Success, false, "05.000",
         ends("00")},
        {"row 0 low", "6416P", "00", false, "", false, "-", "5", "@01LO-05.000", k6414Success, false, "05.000",
         ends("00")},
        {"row 0 bound", "6416D", "00", false, "", true, "+", "15", "@01HI+15.000", k6414Success, false, "15.000",
         ends("00")},
        {"rounded onto the bound", "6416P", "00", false, "", false, "-", "15.0004", "@01LO-15.000", k6414Success,
         false, "15.000", ends("00")},
        {"rounded past the bound", "6416P", "00", false, "", true, "+", "15.0016", "", mv15, false, "15.000",
         ends("00")},
        {"row 0 out of range", "6416", "00", false, "", false, "-", "15.001", "", mv15, false, "15.000", ends("00")},
        {"row 1", "6416P", "01", false, "", true, "+", "50", "@01HI+50.000", k6414Success, false, "50.000",
         ends("01")},
        {"row 2", "6416", "02", false, "", true, "+", "50", "@01HI+050.00", k6414Success, false, "050.00", ends("02")},
        {"row 3 bound", "6416P", "03", false, "", true, "+", "500", "@01HI+500.00", k6414Success, false, "500.00",
         ends("03")},
        {"row 3 out of range", "6416P", "03", false, "", true, "+", "500.01", "", outOfRange("-500.00 ~ +500.00"),
         false, "500.00", ends("03")},
        {"row 4", "6416", "04", false, "", false, "-", "1", "@01LO-1.0000", k6414Success, false, "1.0000", ends("04")},
        {"row 5 out of range", "6416D", "05", false, "", true, "+", "3", "", outOfRange("-2.5000 ~ +2.5000"), false,
         "2.5000", ends("05")},
        {"row 6", "6416P", "06", false, "", true, "-", "19.5", "@01HI-19.500", k6414Success, false, "19.500",
         ends("06")},
        {"letters", "6416P", "00", false, "", true, "+", "ab", "", kAnyRefusal, false, "15.000", ends("00")},
        {"own sign", "6416", "00", false, "", false, "+", "-5", "", kAnyRefusal, false, "15.000", ends("00")},
        {"no range selected", "6416P", "07", false, "", true, "+", "1", "", "", false, "1", ends("07")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + ": " + c.what).toStdString());
        Bench b;
        auto& m = addWithLimits(b, c.model, c.checksum, c.type, c.limits);
        // Both limits are noted before the Set, because a refused entry must change neither and an
        // accepted one must leave the opposite limit as it was.
        const QString highBefore = m.highLimit(), lowBefore = m.lowLimit();
        auto d = openAlarm(b, c.model, true);
        const LimitSet set = setLimit(b, *d, c.high, c.sign, c.entry, c.picked);
        // An empty column means that no frame goes out, so it becomes an empty list and not a list
        // with one empty command in it.
        const QStringList expected = c.sent.isEmpty() ? QStringList{} : frames({c.sent});
        EXPECT_EQ(set.sent, expected);
        EXPECT_EQ(d->isClosing(), c.closes);
        // The first branch compares the transcript with its polls left in, so a single poll after
        // the accepted limit fails the row. The second drops the polls, since there the loop is
        // meant to go on.
        if (c.closes) {
            // The loop has ended with the dialog: nothing more was read.
            EXPECT_EQ(b.sim.port().transcript(), expected);
        } else {
            // The dialog, the panel and the loop stay.
            EXPECT_TRUE(set.open);
            EXPECT_EQ(withoutPolls(b.sim.port().transcript()), expected);
        }
        // The module holds a limit it acknowledged; the other stays.
        const bool success = limitSuccessText(c.message);
        // Cuts the value out of the frame: @01HI+05.00080 loses its two check digits, then the
        // five characters @01HI, and leaves +05.000. For a row that sends nothing the result is
        // not used, as success is false there.
        const QString field = (c.checksum ? c.sent.chopped(2) : c.sent).mid(5);
        EXPECT_EQ(m.highLimit(), c.high && success ? field : highBefore);
        EXPECT_EQ(m.lowLimit(), !c.high && success ? field : lowBefore);
        expectLimitTold(b.boxes, c.message);
        // Rows that leave this column empty, such as those whose dialog closes, make no claim
        // about the box.
        if (!c.boxAfter.isEmpty()) {
            EXPECT_EQ(set.box, c.boxAfter);
        }
    }
}

// The limit passes the dialog's own check and goes out, but the module does not take it. This is
// brought about in two ways: by a scripted reply, or by moving the module to a narrower range so
// that it refuses the limit by itself.
TEST(AlarmLimits, RefusedOrUnansweredKeepsTheDialogOpen)
{
    struct {
        QString what;
        QString model;
        bool checksum;
        bool high;
        QString entry;
        QString movedTo;  // the module's range meanwhile, which refuses the limit ("": the reply is scripted)
        Reply reply;
        QString sent;     // without checksum
        QStringList limits;  // the module's high and low limit afterwards
    } cases[] = {
        // The list shows ±10 V while the module has gone to ±5 V meanwhile.
        {"refused", "6412", false, true, "8", "09", Reply::Refused, "@01HI+08.000", {"+10.000", "-10.000"}},
        // The list shows ±15 mV while the module has gone to ±1 V.
        {"refused", "6416P", false, true, "5", "04", Reply::Refused, "@01HI+05.000", {"+15.000", "-15.000"}},
        {"refused", "6416", false, true, "5", "04", Reply::Refused, "@01HI+05.000", {"+15.000", "-15.000"}},
        {"unanswered", "6416P", false, true, "5", "", Reply::Silent, "@01HI+05.000", {"+15.000", "-15.000"}},
        {"unanswered", "6416D", false, true, "5", "", Reply::Silent, "@01HI+05.000", {"+15.000", "-15.000"}},
        {"refused", "6411", false, true, "5", "", Reply::Refused, "@01HI+05.000", {"+15.000", "-15.000"}},
        {"refused, checksum", "6411", true, false, "5", "", Reply::Refused, "@01LO-05.000", {"+15.000", "-15.000"}},
        {"unanswered", "6411", false, false, "5", "", Reply::Silent, "@01LO-05.000", {"+15.000", "-15.000"}},
        {"unanswered, checksum", "6411", true, true, "5", "", Reply::Silent, "@01HI+05.000", {"+15.000", "-15.000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + ": " + c.what).toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model, 1, c.checksum);
        // The scripted reply is keyed by the command without its check digits, also in the rows
        // with checksum; the digits are added only where the frames are compared.
        if (c.movedTo.isEmpty())
            scriptReply(m, c.sent, c.reply);
        auto d = openAlarm(b, c.model, true);
        QStringList sent;
        // The range moves only after the dialog has opened, so the list still shows the old one.
        // The entry 8 then fits the ±10 V shown and is sent, although the module, now at ±5 V,
        // cannot hold it. Moving the range before the opening would stop the entry in the dialog
        // and test something else.
        const bool looping = loopGoesOnAfter(b, *d, [&] {
            if (!c.movedTo.isEmpty())
                m.setTypeCode(c.movedTo);
            dlgtest::choose(*d, c.high ? "cmbHigh" : "cmbLow", c.high ? "+" : "-");
            dlgtest::setText(*d, c.high ? "txtHighAlarm" : "txtLowAlarm", c.entry);
            // Cleared just before the Set, so that the later comparisons need no offset for the
            // opening reads.
            b.sim.port().clearTranscript();
            dlgtest::click(*d, c.high ? "cmdHighalarmSet" : "cmdLowalarmSet");
            sent = withoutPolls(b.sim.port().transcript());
        });
        EXPECT_EQ(sent, framed({c.sent}, c.checksum));
        // Nothing more went out; the panel stays open and keeps reading.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), framed({c.sent}, c.checksum));
        expectTold(b.boxes, c.reply);
        EXPECT_FALSE(d->isClosing());
        EXPECT_TRUE(looping);
        // The limits are those the module started with. They are compared for both sides, so a
        // limit written to the wrong side is noticed too.
        EXPECT_EQ(m.highLimit(), c.limits[0]);
        EXPECT_EQ(m.lowLimit(), c.limits[1]);
    }
}

// The Clear button only sends the command; the box follows when the loop next reads the counter.
// So the box is read three times: before the click, right after it, and once it has changed.
TEST(AlarmCounter, ClearSendsAndTheLoopShowsIt)
{
    struct {
        QString model;
        bool checksum;
    } cases[] = {{"6412", false}, {"6411", false}, {"6416P", false}, {"6416", false}, {"6416P", true}, {"6416", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + (c.checksum ? " checksum" : "")).toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model, 1, c.checksum);
        m.setInput(false);
        m.setEventCount(7);
        auto d = openAlarm(b, c.model, true);
        QString before, rightAfter, after;
        // The second step waits for the text 0 and not for a number of passes, so the dialog is
        // left only after the loop has drawn the cleared counter.
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{passes(*d, 1),
                         [&] {
                             before = text(*d, "txtCounter");
                             dlgtest::click(*d, "cmdClearEventcounter");
                             rightAfter = text(*d, "txtCounter");
                         }},
                        {[&] { return text(*d, "txtCounter") == "0"; },
                         [&] {
                             after = text(*d, "txtCounter");
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_EQ(before, "7");
        EXPECT_EQ(rightAfter, "7");  // the clear shows nothing itself
        EXPECT_EQ(after, "0");
        EXPECT_EQ(m.eventCount(), 0);
        // Exactly one clear goes out. The characters of @01CE add up to hex 129, which gives the
        // check digits 29.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(openingReads(c.model).size()),
                  frames({c.checksum ? "@01CE29" : "@01CE"}));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

}  // namespace
