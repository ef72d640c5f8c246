// The alarms of the excitation dialogs: the mode boxes, the high and low
// limits, and the event counter.
#include "ExcitationBench.h"

using namespace exctest;

namespace {

// Compared character for character with Label6, so its odd wording must stay exactly as the dialog
// shows it.
const QString kAlarmNote = QStringLiteral("Alarm already enable, so the DO0,DO1 status can't be change...");

// Each row puts the simulated module in a starting mode, opens the dialog on it and clicks one box
// while the status loop runs. The frames sent, both boxes, the note, the layout and the module's
// own mode must then agree. Switching from one alarm to the other takes two commands, the disable
// first and then the new enable.
TEST(ExcitationAlarmModes, UserClicksSendTheirCommands)
{
    // Rows with checksum expect two more hex digits, the low byte of the sum of the command's
    // characters: @01DA adds up to 0x126, hence @01DA26, and @01EAL to 0x173, hence @01EAL73.
    struct {
        QString what;
        QString model;
        bool checksum;
        int mode;        // the module's mode at the start
        QString click;   // the box clicked
        QStringList sent;
        bool momentary, latch, layoutOn;
    } cases[] = {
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
        auto& m = addModule(b, c.model, 1, c.checksum);
        m.setAlarmMode(c.mode);
        auto d = openDialog(b, c.model);
        bool momentary = false, latch = false;
        QString note;
        QList<bool> layout;  // Label10, Label14, Label19(7), imgLowAlarm shown; cmdPoweron, cmdSafe shown
        // The widgets are read inside the callback, right after the click, so the values compared
        // below are those the user sees while the loop is still going.
        b.whileDetecting(
            *d,
            [&] {
                // A click toggles the box, so the same call turns an alarm on or off. Which one it
                // is depends on the mode the module started in.
                child<QCheckBox>(*d, c.click)->click();
                momentary = child<QCheckBox>(*d, "chkMomentaryAlarm")->isChecked();
                latch = child<QCheckBox>(*d, "chkLatchAlarm")->isChecked();
                note = text(*d, "Label6");
                for (const char* w : {"Label10", "Label14", "Label19(7)", "imgLowAlarm", "cmdPoweron", "cmdSafe"})
                    layout << shown(*d, w);
            },
            2);
        // The transcript is not cleared before the click, so it still begins with the reads made
        // for the panel. Skipping as many frames as panelReads lists leaves those the click
        // caused.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(panelReads(c.model).size()), frames(c.sent));
        EXPECT_EQ(momentary, c.momentary);
        EXPECT_EQ(latch, c.latch);
        EXPECT_EQ(note, c.layoutOn ? kAlarmNote : "");
        const bool on = c.layoutOn;
        // The order is that of the widget names in the loop above: the first four show only with
        // an alarm on, the last two only with both off.
        EXPECT_EQ(layout, (QList<bool>{on, on, on, on, !on, !on}));
        EXPECT_EQ(m.alarmMode(), c.momentary ? 1 : c.latch ? 2 : 0);
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

TEST(ExcitationAlarmLimits, SetFormatsChecksAndSends)
{
    const auto outOfRange = [](const char* bounds) {
        return QString("Sorry! The value is out of range, please fix it to ") + bounds;
    };
    // The bound is checked after rounding to the range's decimals: 15.0004 becomes 15.000 and is
    // sent, while 15.0016 becomes 15.002 and is refused. The sign comes from the list alone, so an
    // entry with its own sign is refused like letters. With type 07 nothing is sent, no box
    // appears and the entry stays as typed.
    struct {
        QString what;
        QString model;
        QString type;       // the module's range
        bool checksum;
        bool high;
        QString sign, entry;
        QString sent;       // "" = nothing sent
        QString message;    // "-" = a refusal whose text is not pinned
        QString boxAfter;   // the limit box afterwards
    } cases[] = {
        {"row 0", "6416P", "00", false, true, "+", "5", "@01HI+05.000", kLimitSuccess, "05.000"},
        {"row 0 with checksum", "6416", "00", true, true, "+", "5", "@01HI+05.00080", kLimitSuccess, "05.000"},
        {"row 0 low", "6416P", "00", false, false, "-", "5", "@01LO-05.000", kLimitSuccess, "05.000"},
        {"row 0 bound", "6416D", "00", false, true, "+", "15", "@01HI+15.000", kLimitSuccess, "15.000"},
        {"rounded onto the bound", "6416P", "00", false, false, "-", "15.0004", "@01LO-15.000", kLimitSuccess,
         "15.000"},
        {"rounded past the bound", "6416P", "00", false, true, "+", "15.0016", "", outOfRange("-15.000 ~ +15.000"),
         "15.000"},
        {"row 0 out of range", "6416", "00", false, false, "-", "15.001", "", outOfRange("-15.000 ~ +15.000"),
         "15.000"},
        {"row 1", "6416P", "01", false, true, "+", "50", "@01HI+50.000", kLimitSuccess, "50.000"},
        {"row 2", "6416", "02", false, true, "+", "50", "@01HI+050.00", kLimitSuccess, "050.00"},
        {"row 3 bound", "6416P", "03", false, true, "+", "500", "@01HI+500.00", kLimitSuccess, "500.00"},
        {"row 3 out of range", "6416P", "03", false, true, "+", "500.01", "", outOfRange("-500.00 ~ +500.00"),
         "500.00"},
        {"row 4", "6416", "04", false, false, "-", "1", "@01LO-1.0000", kLimitSuccess, "1.0000"},
        {"row 5 out of range", "6416D", "05", false, true, "+", "3", "", outOfRange("-2.5000 ~ +2.5000"), "2.5000"},
        {"row 6", "6416P", "06", false, true, "-", "19.5", "@01HI-19.500", kLimitSuccess, "19.500"},
        {"letters", "6416P", "00", false, true, "+", "ab", "", "-", "15.000"},
        {"own sign", "6416", "00", false, false, "+", "-5", "", "-", "15.000"},
        {"no range selected", "6416P", "07", false, true, "+", "1", "", "", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + ": " + c.what).toStdString());
        Bench b;
        auto& m = addModule(b, c.model, 1, c.checksum);
        m.setTypeCode(c.type);
        // The full scale of the row's range, written as the module stores a limit. A type not
        // named here, 07 included, falls to +15.000. A new range in the table needs its branch
        // here too.
        const auto* row = c.type == "02" ? "+100.00" : c.type == "03" ? "+500.00" : c.type == "04" ? "+1.0000"
                        : c.type == "05" ? "+2.5000" : c.type == "06" ? "+20.000" : c.type == "01" ? "+50.000"
                                                                                     : "+15.000";
        m.setHighLimit(row);
        // The low limit starts as the mirror of the high one, so both limits sit on the bounds of
        // the range before Set is pressed.
        m.setLowLimit(QString(row).replace('+', '-'));
        auto d = openDialog(b, c.model);
        const QString box = c.high ? "txtHighAlarm" : "txtLowAlarm";
        QString after;
        bool open = false;
        b.whileDetecting(*d, [&] {
            dlgtest::choose(*d, c.high ? "cmbHigh" : "cmbLow", c.sign);
            dlgtest::setText(*d, box, c.entry);
            // Cleared after the entry is made and just before Set, so the transcript holds only
            // what Set sends, plus the polls that are filtered out below. No panel reads need
            // skipping here.
            b.sim.port().clearTranscript();
            dlgtest::click(*d, c.high ? "cmdHighalarmSet" : "cmdLowalarmSet");
            after = text(*d, box);
            // Taken while the loop runs: a width above this threshold stands for the panel still
            // being unfolded.
            open = !d->isClosing() && d->width() > zr::twips(9000);
        });
        // Here only the title and the number of boxes are checked. The assertion guards the index
        // on the next line, and its failure ends the whole test, not just this row.
        if (c.message == "-") {
            ASSERT_EQ(b.boxes.boxes.size(), 1u);
            EXPECT_EQ(b.boxes.boxes[0].title, "Error message!");
        } else {
            EXPECT_EQ(b.boxes.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
            if (!c.message.isEmpty()) {
                EXPECT_EQ(b.boxes.boxes[0].title, c.message == kLimitSuccess ? "Note!" : "Error message!");
            }
        }
        // The dialog, the panel and the loop stay.
        EXPECT_TRUE(open);
        // Asked again because the earlier value was taken inside the callback, and the dialog must
        // also still be open once detecting has ended.
        EXPECT_FALSE(d->isClosing());
        EXPECT_EQ(after, c.boxAfter);
        const QStringList t = withoutPolls(b.sim.port().transcript());
        EXPECT_EQ(t, c.sent.isEmpty() ? QStringList{} : frames({c.sent}));
        if (!c.sent.isEmpty()) {
            // The value starts after the five characters of @01HI or @01LO. With checksum, only
            // its seven characters are taken: @01HI+05.00080 gives +05.000, without the trailing
            // 80.
            const QString field = c.checksum ? c.sent.mid(5, 7) : c.sent.mid(5);
            EXPECT_EQ((c.high ? m.highLimit() : m.lowLimit()), field);
        }
    }
}

// Covers a limit the dialog accepts but the module does not take: either the module refuses it, or
// the command gets no answer. An empty quiet list marks the refused rows.
TEST(ExcitationAlarmLimits, RefusedOrUnansweredByTheModule)
{
    struct {
        QString what;
        QString model;
        QStringList quiet;
        QString message;
    } cases[] = {
        {"refused", "6416P", {}, kRefused},
        {"refused", "6416", {}, kRefused},
        {"unanswered", "6416P", {"@01HI+05.000"}, kCantFind},
        {"unanswered", "6416D", {"@01HI+05.000"}, kCantFind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + ": " + c.what).toStdString());
        Bench b;
        auto& m = addModule(b, c.model, 1, false, c.quiet);
        auto d = openDialog(b, c.model);
        const bool looping = loopGoesOnAfter(b, *d, [&] {
            // The list shows ±15 mV while the module has gone to ±1 V.
            if (c.quiet.isEmpty())
                m.setTypeCode("04");
            // 5 lies within the ±15 range the dialog still shows, so it is sent as +05.000. In the
            // refused rows it lies outside the ±1 range the module has just been given, so the
            // refusal has to come from the module.
            dlgtest::setText(*d, "txtHighAlarm", "5");
            b.sim.port().clearTranscript();
            dlgtest::click(*d, "cmdHighalarmSet");
        });
        // Exactly one frame is expected, also in the unanswered rows: Set does not send its
        // command a second time.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames({"@01HI+05.000"}));
        EXPECT_EQ(b.boxes.texts(), QStringList{c.message});
        EXPECT_FALSE(d->isClosing());
        EXPECT_TRUE(looping);
        // The failed command must leave the limit stored in the module as it was.
        EXPECT_EQ(m.highLimit(), "+15.000");
    }
}

// The counter box is filled by the loop, not by the clear button. The test therefore reads it
// before the click, right after it, and once more when a later pass has brought the new count.
TEST(ExcitationCounter, ClearSendsAndTheLoopShowsIt)
{
    for (bool checksum : {false, true}) {
        for (const QString& model : kModels) {
            SCOPED_TRACE((model + (checksum ? " checksum" : "")).toStdString());
            Bench b;
            auto& m = addModule(b, model, 1, checksum);
            m.setEventCount(7);
            auto d = openDialog(b, model);
            QString before, rightAfter, after;
            // Each step pairs a condition with an action. The first waits for one pass, so that
            // the 7 has been read, the second for the box to show 0. The last click closes the
            // panel, which ends the loop.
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
            // One clear command is expected after the panel's reads. Its checksum follows the same
            // rule: @01CE adds up to 0x129, hence 29.
            EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(panelReads(model).size()),
                      checksum ? frames({"@01CE29"}) : frames({"@01CE"}));
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

}  // namespace
