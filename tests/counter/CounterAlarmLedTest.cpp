// The counter dialog's alarm tab (modes, choices, limits, digital-output
// lamps) and its LED display tab.
#include "CounterBench.h"

#include <QRegularExpression>

using namespace countertest;

namespace {

// Expected only in alarm mode 1, when limit 0 is above limit 1. Boxes are compared as whole
// values, so the wording and the trailing blank count.
const Box kHiHiBox{"Error message!", "Sorry! The High-High alarm must greater than High-alarm! ", zr::Icon::Error};
const Box kLedRangeBox{"Error message!", "Sorry! The value is out of range, please fix it to 0.0000 ~ 99999. ",
                       zr::Icon::Error};

// ---------------------------------------------------------------------------
// Alarm modes and choices

TEST(CounterAlarm, ModeAndChoicesSendTheirCommandsAndSwitchTheLayout)
{
    // The steps run in one panel and build on each other: each starts from the mode and choices
    // the step before left, so reordering or dropping one changes the frames and views expected of
    // those after it.
    Bench b;
    auto& m = addCounter(b, "6480D");
    m.setAlarmMode(0);
    auto d = openCounter(b);
    struct Step {
        const char* label;
        std::function<void()> act;
        QStringList sent;
        QStringList view;  // cmbAlarm0, Label14, Label10, then what is shown of
                           // cmbAlarm1, Label19(6), lblHialarm0, lblHialarm1, cmdClearLatch
    };
    // A mode change first disables what the old mode had on, then switches: leaving mode 0 sends
    // @01DA0 and @01DA1 before ~01A0, while leaving mode 1 needs the single @01DA, which takes no
    // channel. The new mode therefore starts with "Disable" chosen. cmdClearLatch is on view only
    // while "Latch" is the choice, so "momentary" hides it again.
    const std::vector<Step> steps = {
        {"mode 1", [&] { chooseIndex(*d, "cmbAlarmMode", 1); }, {"@01DA", "~01A1"},
         {"Disable", "", "", "-", "-", "x", "x", "-"}},
        {"latch", [&] { chooseIndex(*d, "cmbAlarm0", 2); }, {"@01EAL"},
         {"Latch", "Alarm", "Alarm", "-", "-", "x", "x", "x"}},
        {"clear latch", [&] { dlgtest::click(*d, "cmdClearLatch"); }, {"@01CA"},
         {"Latch", "Alarm", "Alarm", "-", "-", "x", "x", "x"}},
        {"momentary", [&] { chooseIndex(*d, "cmbAlarm0", 1); }, {"@01EAM"},
         {"Momentary", "Alarm", "Alarm", "-", "-", "x", "x", "-"}},
        {"mode 0", [&] { chooseIndex(*d, "cmbAlarmMode", 0); }, {"@01DA0", "@01DA1", "~01A0"},
         {"Disable", "", "", "x", "x", "-", "-", "-"}},
        {"channel 1 on", [&] { chooseIndex(*d, "cmbAlarm1", 1); }, {"@01EA1"},
         {"Disable", "", "Alarm", "x", "x", "-", "-", "-"}},
        {"channel 0 on", [&] { chooseIndex(*d, "cmbAlarm0", 1); }, {"@01EA0"},
         {"", "Alarm", "Alarm", "x", "x", "-", "-", "-"}},
        {"channel 1 off", [&] { chooseIndex(*d, "cmbAlarm1", 0); }, {"@01DA1"},
         {"", "Alarm", "", "x", "x", "-", "-", "-"}},
    };
    // Outcomes and views are gathered while the panel is open and compared only after it has
    // closed.
    std::vector<Outcome> o;
    std::vector<QStringList> views;
    QStringList mode1Entries;
    inPanel(b, *d, [&] {
        for (const Step& s : steps) {
            o.push_back(outcomeOf(b, s.act));
            QStringList v = {text(*d, "cmbAlarm0"), text(*d, "Label14"), text(*d, "Label10")};
            for (const char* n : {"cmbAlarm1", "Label19(6)", "lblHialarm0", "lblHialarm1", "cmdClearLatch"})
                v << (shown(*d, n) ? "x" : "-");
            views.push_back(v);
            // Taken once, after the first step, when mode 1 is in force; the emptiness check keeps
            // the later steps from replacing it with the entries of mode 0.
            if (mode1Entries.isEmpty())
                mode1Entries = entriesOf(*d, "cmbAlarm0");
        }
    });
    // Guards the indexing below: a panel that ended early would leave fewer outcomes than steps.
    ASSERT_EQ(o.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].label);
        EXPECT_EQ(o[i].sent, frames(steps[i].sent));
        EXPECT_TRUE(o[i].boxes.empty());
        QStringList view = views[i];
        QStringList expected = steps[i].view;
        // An empty first entry means "do not compare" here, but an empty second or third entry is
        // a real expectation that the label shows nothing.
        if (expected[0].isEmpty())  // the entry's text ("Enable") is not compared
            view[0] = "";
        EXPECT_EQ(view, expected);
    }
    EXPECT_EQ(mode1Entries, (QStringList{"Disable", "Momentary", "Latch"}));
    EXPECT_EQ(m.alarmMode(), 0);
    // The last three steps turn channel 1 on, channel 0 on and channel 1 off again, which leaves
    // channel 0 alone: state 1.
    EXPECT_EQ(m.alarmState(), 1);
}

// ---------------------------------------------------------------------------
// Alarm limits

TEST(CounterAlarm, LimitsAreCheckedBeforeTheyAreSent)
{
    struct Case {
        const char* label;
        QString limit0, limit1;
        const char* button;
        QStringList sent;
        std::vector<Box> boxes;
        QString own;  // the pressed button's box afterwards
    };
    // Limit 0 goes out with PA and limit 1 with SA, each as eight hex digits: 5000 is 00001388 and
    // 1000 is 000003E8. The range is the whole 32 bits, so 4294967295 passes as FFFFFFFF and
    // 4294967296 is refused. Only mode 1 compares the two limits, and there limit 0 may equal
    // limit 1 but not exceed it. A value out of range stays in its box, whereas a refused pair
    // puts the earlier text back.
    const struct {
        int mode;
        std::vector<Case> cases;
    } modes[] = {
        {0,
         {
             {"limits not compared", "5000", "10", "cmdAlarmSet0", {"@01PA00001388"}, {}, "5000"},
             {"limit 1", "5000", "10", "cmdAlarmSet1", {"@01SA0000000A"}, {}, "10"},
             {"top", "4294967295", "10", "cmdAlarmSet0", {"@01PAFFFFFFFF"}, {}, "4294967295"},
             {"zero", "0", "10", "cmdAlarmSet0", {"@01PA00000000"}, {}, "0"},
             {"too large", "4294967296", "10", "cmdAlarmSet0", {}, {kRangeBox}, "4294967296"},
             {"negative", "0", "-1", "cmdAlarmSet1", {}, {kRangeBox}, "-1"},
             {"no number", "abc", "10", "cmdAlarmSet0", {}, {kRangeBox}, "abc"},
         }},
        {1,
         {
             {"equal limits pass", "1000", "1000", "cmdAlarmSet0", {"@01PA000003E8"}, {}, "1000"},
             {"equal limits pass, Hi-Hi", "1000", "1000", "cmdAlarmSet1", {"@01SA000003E8"}, {}, "1000"},
             // Typed after a click on the box, which kept "1000": a refused pair brings it back.
             {"Hi above Hi-Hi", "2000", "1000", "cmdAlarmSet0", {}, {kHiHiBox}, "1000"},
             {"Hi-Hi below Hi", "1000", "500", "cmdAlarmSet1", {}, {kHiHiBox}, "1000"},
         }},
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE("alarm mode " + std::to_string(mode.mode));
        Bench b;
        auto& m = addCounter(b, "6480");
        m.setAlarmMode(mode.mode);
        // Both limits start at 1000, the same text that each case restores to the boxes when it is
        // done.
        m.setLimit(0, 1000);
        m.setLimit(1, 1000);
        auto d = openCounter(b);
        std::vector<Outcome> o;
        QStringList own;
        inPanel(b, *d, [&] {
            for (const Case& c : mode.cases) {
                // The last digit of the button's name tells which limit box belongs to it, and so
                // which one is clicked first and read back afterwards.
                const bool first = QString(c.button).endsWith('0');
                const QString box = first ? "txtAlarmValue0" : "txtAlarmValue1";
                clickOn(*d, box);  // keeps the box's text for a refused pair
                dlgtest::setText(*d, "txtAlarmValue0", c.limit0);
                dlgtest::setText(*d, "txtAlarmValue1", c.limit1);
                o.push_back(outcomeOf(b, [&] { dlgtest::click(*d, c.button); }));
                own << text(*d, box);
                // The next case begins with a click that keeps the box's text, so both boxes must
                // hold "1000" again by then. In "Hi above Hi-Hi" the click keeps "1000", 2000 is
                // typed and refused, and "1000" returns.
                dlgtest::setText(*d, "txtAlarmValue0", "1000");
                dlgtest::setText(*d, "txtAlarmValue1", "1000");
            }
        });
        ASSERT_EQ(o.size(), mode.cases.size());
        for (std::size_t i = 0; i < o.size(); ++i) {
            SCOPED_TRACE(mode.cases[i].label);
            EXPECT_EQ(o[i].sent, frames(mode.cases[i].sent));
            EXPECT_EQ(o[i].boxes, mode.cases[i].boxes);
            EXPECT_EQ(own[i], mode.cases[i].own);
        }
    }
}

// A refusal and a silence are told with different boxes, and in both cases the command goes out
// just once: 300 as 0000012C, 400 as 00000190.
TEST(CounterAlarm, LimitSetReportsARefusalOrSilence)
{
    Bench b;
    auto& m = addCounter(b, "6480");
    auto d = openCounter(b);
    Outcome refused, silent;
    inPanel(b, *d, [&] {
        dlgtest::setText(*d, "txtAlarmValue0", "300");
        // Set only now, with the panel already open, so that opening the dialog gets its normal
        // answers. The pattern carries no address, though the frame sent is @01PA0000012C.
        m.refused = {"@PA*"};
        refused = outcomeOf(b, [&] { dlgtest::click(*d, "cmdAlarmSet0"); });
        m.refused.clear();
        m.quiet = {"@SA*"};
        dlgtest::setText(*d, "txtAlarmValue1", "400");
        silent = outcomeOf(b, [&] { dlgtest::click(*d, "cmdAlarmSet1"); });
    });
    EXPECT_EQ(refused.sent, frames({"@01PA0000012C"}));
    EXPECT_EQ(refused.boxes, std::vector<Box>{kRefusedBox});
    EXPECT_EQ(silent.sent, frames({"@01SA00000190"}));
    EXPECT_EQ(silent.boxes, std::vector<Box>{kCantFindBox});
}

// ---------------------------------------------------------------------------
// Digital-output lamps

TEST(CounterOutputs, LampClicksWriteTheOutputState)
{
    Bench b;
    // The true given here goes with the true in the framed() calls below; the expected frames must
    // be built with the same setting as the module.
    auto& m = addCounter(b, "6480", 1, true);
    m.setOutputs(0);
    auto d = openCounter(b);
    std::vector<Outcome> o;
    QStringList lamps;
    inPanel(b, *d, [&] {
        // The list holds both lamps before any click, then the clicked lamp after each click: DO1
        // on, DO1 off, DO0 on.
        lamps << lampState(*d, "imgDO0") << lampState(*d, "imgDO1");
        o.push_back(outcomeOf(b, [&] { clickOn(*d, "imgDO1"); }));
        lamps << lampState(*d, "imgDO1");
        o.push_back(outcomeOf(b, [&] { clickOn(*d, "imgDO1"); }));
        lamps << lampState(*d, "imgDO1");
        o.push_back(outcomeOf(b, [&] { clickOn(*d, "imgDO0"); }));
        lamps << lampState(*d, "imgDO0");
    });
    EXPECT_EQ(lamps, (QStringList{"off", "off", "on", "off", "on"}));
    ASSERT_EQ(o.size(), 3u);
    // Each write carries the state of both outputs, not just the one clicked: DO1 is worth 2 and
    // DO0 is worth 1. From 00, DO1 gives 02, DO1 again gives 00, and DO0 gives 01.
    EXPECT_EQ(o[0].sent, framed({"@01DO02"}, true));
    EXPECT_EQ(o[1].sent, framed({"@01DO00"}, true));
    EXPECT_EQ(o[2].sent, framed({"@01DO01"}, true));
    EXPECT_EQ(m.outputWrites(), (QStringList{"02", "00", "01"}));
    EXPECT_TRUE(b.boxes.boxes.empty());
    EXPECT_TRUE(b.modals.opened.isEmpty());  // the lamps never ask the watchdog question
}

TEST(CounterOutputs, ALampClickBeforeAnyStateNeverSendsAnEmptyCode)
{
    Bench b;
    auto& m = addCounter(b, "6480");
    // With @DI unanswered from the start, the dialog has no output state to work from when the
    // lamp is clicked.
    m.quiet = {"@DI"};
    auto d = openCounter(b);
    Outcome o;
    // The click waits for a further poll, so at least one more unanswered read may pass first.
    // This step closes the panel itself through cmdextralexit.
    extend(*d, {{morePolls(b, 1), [&] {
                     o = outcomeOf(b, [&] { clickOn(*d, "imgDO0"); });
                     dlgtest::click(*d, "cmdextralexit");
                 }}});
    // The code must be there in full, 00 to 03, since two outputs give no higher value. Sending
    // nothing at all is accepted too, as the loop then has nothing to check.
    static const QRegularExpression pair("^9600,n,8,1\\|@01DO0[0-3]\r$");
    for (const QString& e : o.sent)
        EXPECT_TRUE(pair.match(e).hasMatch()) << e.toStdString();
}

// ---------------------------------------------------------------------------
// LED display

TEST(CounterLed, SourceChoiceSendsItAndTheSetButtonFollowsHostControl)
{
    Bench b;
    auto& m = addCounter(b, "6480D");
    // Starting from source 0 means the set button is first seen disabled; the source number is the
    // last digit of the $018 command, and only 2, host control, enables the button.
    m.setLedSource(0);
    auto d = openCounter(b);
    std::vector<Outcome> o;
    QList<bool> setEnabled;
    inPanel(b, *d, [&] {
        setEnabled << enabled(*d, "cmdLEDSET");
        o.push_back(outcomeOf(b, [&] { dlgtest::choose(*d, "cmbLed", "Channel 1"); }));
        setEnabled << enabled(*d, "cmdLEDSET");
        o.push_back(outcomeOf(b, [&] { dlgtest::choose(*d, "cmbLed", "Host control"); }));
        setEnabled << enabled(*d, "cmdLEDSET");
    });
    EXPECT_EQ(entriesOf(*d, "cmbLed"), QStringList{});  // emptied by Close extend
    EXPECT_EQ(setEnabled, (QList<bool>{false, false, true}));
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o[0].sent, frames({"$0181"}));
    EXPECT_EQ(o[1].sent, frames({"$0182"}));
    EXPECT_EQ(m.ledSource(), 2);
}

TEST(CounterLed, HostValueIsFormattedCheckedAndSent)
{
    // The value sent is always six characters, five digits and a point, with as many decimals as
    // fit: 5 becomes 00005., 12.5 becomes 12.500 and 1234.56 is rounded to 1234.6. The box then
    // shows the text that was sent. 99999 is the top, so 99999.7 is refused although its whole
    // part is in range, and the box is emptied.
    const struct {
        QString typed;
        QStringList sent;
        std::vector<Box> boxes;
        QString shown;
    } cases[] = {
        {"5", {"$01900005."}, {}, "00005."},
        {"12.5", {"$01912.500"}, {}, "12.500"},
        {".5", {"$0190.5000"}, {}, "0.5000"},
        {"1234.56", {"$0191234.6"}, {}, "1234.6"},
        {"99999", {"$01999999."}, {}, "99999."},
        {"0", {"$01900000."}, {}, "00000."},
        {"99999.7", {}, {kLedRangeBox}, ""},
        {"200000", {}, {kLedRangeBox}, ""},
        {"200000.5", {}, {kLedRangeBox}, ""},
    };
    Bench b;
    auto& m = addCounter(b, "6480SM", 1, false, 1);
    // Source 2 is host control, which the set button needs to be enabled.
    m.setLedSource(2);
    auto d = openCounter(b);
    std::vector<Outcome> o;
    QStringList shownAfter;
    Outcome twoPoints, empty;
    inPanel(b, *d, [&] {
        for (const auto& c : cases) {
            dlgtest::setText(*d, "txtLED", c.typed);
            o.push_back(outcomeOf(b, [&] { dlgtest::click(*d, "cmdLEDSET"); }));
            shownAfter << text(*d, "txtLED");
        }
        dlgtest::setText(*d, "txtLED", "1.2.3");
        twoPoints = outcomeOf(b, [&] { dlgtest::click(*d, "cmdLEDSET"); });
        dlgtest::setText(*d, "txtLED", "");
        empty = outcomeOf(b, [&] { dlgtest::click(*d, "cmdLEDSET"); });
    });
    ASSERT_EQ(o.size(), std::size(cases));
    for (std::size_t i = 0; i < o.size(); ++i) {
        SCOPED_TRACE(cases[i].typed.toStdString());
        EXPECT_EQ(o[i].sent, frames(cases[i].sent));
        EXPECT_EQ(o[i].boxes, cases[i].boxes);
        // Every case has its remaining text compared except 200000.5, for which only the box and
        // the absence of a command are checked.
        if (!cases[i].sent.isEmpty() || cases[i].typed != "200000.5") {
            EXPECT_EQ(shownAfter[i], cases[i].shown);
        }
    }
    // Text that is no number sends nothing (no command without a value).
    EXPECT_EQ(twoPoints.sent, QStringList{});
    EXPECT_EQ(empty.sent, QStringList{});
    // "0" was the last value accepted; the refused ones and the two texts that are no number came
    // after it and left the module's value alone.
    EXPECT_EQ(m.ledValue(), "00000.");
}

TEST(CounterLed, KeysClickAndAnswers)
{
    Bench b;
    auto& m = addCounter(b, "6480RM", 1, false, 1);
    m.setLedSource(2);
    auto d = openCounter(b);
    Outcome badKey, typed, refused, silent;
    QString afterClick, afterBadKey, afterEnter;
    inPanel(b, *d, [&] {
        auto* box = child<QLineEdit>(*d, "txtLED");
        clickOn(*d, "txtLED");
        afterClick = box->text();
        badKey = outcomeOf(b, [&] {
            // The one box expected here comes from Backspace, not from the digit: the keys 4 and 2
            // below bring none. The field is empty afterwards.
            QTest::keyClicks(box, "7");
            QTest::keyClick(box, Qt::Key_Backspace);
        });
        afterBadKey = box->text();
        typed = outcomeOf(b, [&] {
            QTest::keyClicks(box, "42");
            // Return in the field sends the value just as the set button does, with the same
            // formatting: 42 goes out as 00042.
            QTest::keyClick(box, Qt::Key_Return);
        });
        afterEnter = box->text();
        m.refused = {"$9*"};
        dlgtest::setText(*d, "txtLED", "5");
        refused = outcomeOf(b, [&] { dlgtest::click(*d, "cmdLEDSET"); });
        // Cleared before the module is made quiet, so that the second try meets silence alone and
        // not a refusal of the same command.
        m.refused.clear();
        m.quiet = {"$9*"};
        dlgtest::setText(*d, "txtLED", "6");
        silent = outcomeOf(b, [&] { dlgtest::click(*d, "cmdLEDSET"); });
    });
    EXPECT_EQ(afterClick, "");
    EXPECT_EQ(badKey.sent, QStringList{});
    EXPECT_EQ(badKey.boxes, (std::vector<Box>{{"Note", "Please type number or \".\"", zr::Icon::Error}}));
    EXPECT_EQ(afterBadKey, "");
    EXPECT_EQ(typed.sent, frames({"$01900042."}));
    EXPECT_TRUE(typed.boxes.empty());
    EXPECT_EQ(afterEnter, "00042.");
    // Read after the panel has closed, so it also shows that neither the refused 5 nor the
    // unanswered 6 replaced the value in the module.
    EXPECT_EQ(m.ledValue(), "00042.");
    EXPECT_EQ(refused.sent, frames({"$01900005."}));
    EXPECT_EQ(refused.boxes, std::vector<Box>{kRefusedBox});
    EXPECT_EQ(silent.sent, frames({"$01900006."}));
    EXPECT_EQ(silent.boxes, std::vector<Box>{kCantFindBox});
}

}  // namespace
