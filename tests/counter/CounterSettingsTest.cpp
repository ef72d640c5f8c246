// The counter dialog's settings while the live loop runs: mode and gate with
// the extended Setting, the counter channels (preset, maximum, clear), and the
// input stage (TTL / photo, trigger levels, minimum widths).
#include "CounterBench.h"

using namespace countertest;

namespace {

// Boxes are compared whole, so the blank at the end of the text counts.
const Box kSettingsLevelBox{"Error message!", "Sorry! The High level voltage must greater than Low level voltage ",
                    zr::Icon::Error};
const Box kWidthBox{"Error message!", "Sorry! The value is out of range, please fix it to 2 ~ 65535 ",
                    zr::Icon::Error};

// ---------------------------------------------------------------------------
// Mode and gate

TEST(CounterMode, ModeListSwitchesTheGateListsAndSendsNothing)
{
    Bench b;
    addCounter(b, "6480");
    auto d = openCounter(b);
    struct Seen {
        bool gateMode, gateTime, counterLine, frequencyLines;
        QString time;
    };
    // The states are recorded in the callback and judged after inPanel returns, because a failing
    // ASSERT inside a lambda would leave just the lambda, not the test.
    std::vector<Seen> seen;
    auto see = [&] {
        seen.push_back({enabled(*d, "cmbCounterGateMode"), enabled(*d, "cmbFrequencyGateTime"), shown(*d, "lineCounter"),
                        shown(*d, "lineFrequency(0)") && shown(*d, "lineFrequency(1)") &&
                            shown(*d, "lineFrequency(2)"),
                        text(*d, "cmbFrequencyGateTime")});
    };
    inPanel(b, *d, [&] {
        // Choosing 1.0 sec first makes the reset visible: the 0.1 sec seen later must come from
        // the change of mode, not from a list that already stood there.
        dlgtest::choose(*d, "cmbFrequencyGateTime", "1.0 sec");
        dlgtest::choose(*d, "cmbMode", "Frequency");
        see();
        dlgtest::choose(*d, "cmbMode", "Counter");
        see();
    });
    // The checks below index both snapshots, so a missing one has to end the test here.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].gateMode);
    EXPECT_TRUE(seen[0].gateTime);
    EXPECT_FALSE(seen[0].counterLine);
    EXPECT_TRUE(seen[0].frequencyLines);
    EXPECT_EQ(seen[0].time, "0.1 sec");  // choosing "Frequency" resets the gate time
    EXPECT_TRUE(seen[1].gateMode);
    EXPECT_FALSE(seen[1].gateTime);
    EXPECT_TRUE(seen[1].counterLine);
    EXPECT_FALSE(seen[1].frequencyLines);
    // Going back to Counter does not bring back the 1.0 sec chosen at the start.
    EXPECT_EQ(seen[1].time, "0.1 sec");
    // Changing the lists leaves the line without any action; the values wait for a Setting.
    EXPECT_EQ(actionsOf(b.sim.port().transcript()), QStringList{});
}

TEST(CounterMode, ExtendedSettingWritesModeGateAndChecksumAndReportsTheAnswer)
{
    // The configuration command ends in the type code and the data-format byte: type 51 with
    // format 04 gives %0101510604. The gate command follows it. The first row loads gate mode 1
    // and still expects $01A2, so in frequency mode the loaded gate is not what goes out.
    const struct {
        const char* label;
        QString type;
        int ff;
        bool checksum;
        int gate;  // the module's gate mode
        std::function<void(zr::ZR6480setup&)> choose;
        // Patterns leave out the module address: "$A2" stands for the command sent as $01A2.
        QStringList quiet, refused;
        QStringList sent;  // all of them, or the first ones when the Setting failed
        std::vector<Box> boxes;
    } cases[] = {
        {"frequency, 1.0 sec", "51", 0x04, false, 1, {}, {}, {}, {"%0101510604", "$01A2"},
         {{"Note!", kSuccess, zr::Icon::Information}}},
        {"frequency and back to counter, High, checksum", "50", 0x40, true, 0,
         [](zr::ZR6480setup& d) {
             // The detour through Frequency must leave no trace in the type code, which is 50
             // again when sent. The gate mode does change, from the loaded 0 to the 1 of "High".
             dlgtest::choose(d, "cmbMode", "Frequency");
             dlgtest::choose(d, "cmbMode", "Counter");
             dlgtest::choose(d, "cmbCounterGateMode", "High");
         },
         {}, {}, {zr::AddChecksum("%0101500640"), zr::AddChecksum("$01A1")},
         {{"Note!", kSuccess, zr::Icon::Information}}},
        // Counter mode as loaded: no gate time chosen, yet a whole data-format byte.
        {"counter as loaded", "50", 0x00, false, 0, {}, {}, {}, {"%0101500600", "$01A0"},
         {{"Note!", kSuccess, zr::Icon::Information}}},
        // The baud list is ignored (the module's own rate); the checksum choice goes into bit 6.
        {"checksum choice refused without INIT", "51", 0x00, false, 2,
         [](zr::ZR6480setup& d) {
             dlgtest::choose(d, "cmbBaudrate", "19200");
             dlgtest::choose(d, "cmbChecksum", "Enable");
         },
         {}, {}, {"%0101510640"}, {{"Error message!", kInitText, zr::Icon::Error}}},
        {"configuration unanswered", "51", 0x00, false, 2, {}, {"%*"}, {}, {"%0101510600"}, {kCantFindBox}},
        {"gate mode refused", "51", 0x00, false, 2, {}, {}, {"$A2"}, {"%0101510600", "$01A2"}, {kRefusedBox}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        auto& m = addCounter(b, "6480R", 1, c.checksum);
        // The module is prepared before the dialog opens, because the dialog takes its starting
        // values from it.
        m.setTypeCode(c.type);
        m.setDataFormat(c.ff);
        m.setGateMode(c.gate);
        m.quiet = c.quiet;
        m.refused = c.refused;
        auto d = openCounter(b);
        Outcome o;
        // The Setting is clicked after a further poll, so it has to work while the live loop is
        // running.
        extend(*d, {{morePolls(b, 1), [&] {
                         if (c.choose)
                             c.choose(*d);
                         o = outcomeOf(b, [&] { dlgtest::click(*d, "cmdExtSet"); });
                         if (enabled(*d, "cmdAILOOPstop"))  // a failed Setting may leave the panel open
                             dlgtest::click(*d, "cmdextralexit");
                     }}});
        // Compare just the leading commands here: after a failure the panel may stay open and send
        // more. The rows with a checksum already carry it in their text, so it is not added again.
        EXPECT_EQ(o.sent.mid(0, c.sent.size()), frames(c.sent));
        // On success the whole list must match, so nothing may follow the gate command, and the
        // dialog must be closing.
        if (c.boxes.front().icon == zr::Icon::Information) {
            EXPECT_EQ(o.sent, frames(c.sent));
            EXPECT_TRUE(d->isClosing());
        }
        EXPECT_EQ(o.boxes, c.boxes);
    }
}

// ---------------------------------------------------------------------------
// Counter channels

TEST(CounterChannels, CountSetSendsPresetAndMaximumOnlyForWholeNumbersInRange)
{
    // The preset goes out before the maximum, both as eight hex digits, with the channel just
    // before them: 255 on channel 1 is @01P1000000FF. Both boxes are checked before the first
    // command, so the row "5" / "-1" sends nothing although its preset is good.
    const struct {
        int ch;
        QString preset, max;
        QStringList sent;
        std::vector<Box> boxes;
        // An empty list means the boxes are not checked for that row.
        QStringList shown;  // the two boxes afterwards (accepted values)
    } cases[] = {
        {1, "255", "0", {"@01P1000000FF", "$013100000000"}, {}, {"255", "0"}},
        {0, "4294967295", "4294967295", {"@01P0FFFFFFFF", "$0130FFFFFFFF"}, {}, {"4294967295", "4294967295"}},
        {0, "007", " 12", {"@01P000000007", "$01300000000C"}, {}, {"7", "12"}},
        {0, "4294967296", "0", {}, {kRangeBox}, {}},
        {1, "5", "-1", {}, {kRangeBox}, {}},
        {0, "abc", "1", {}, {kRangeBox}, {}},
        {1, "1.5", "2", {}, {kRangeBox}, {}},
        {0, "", "2", {}, {kRangeBox}, {}},
    };
    // One dialog and one module serve all rows, so the values written by a row stay in place for
    // the next.
    Bench b;
    auto& m = addCounter(b, "6480");
    auto d = openCounter(b);
    std::vector<Outcome> outcomes;
    std::vector<QStringList> shownAfter;
    inPanel(b, *d, [&] {
        for (const auto& c : cases) {
            const QString n = QString::number(c.ch);
            dlgtest::setText(*d, "txtPresetCount" + n, c.preset);
            dlgtest::setText(*d, "txtMaxCount" + n, c.max);
            outcomes.push_back(outcomeOf(b, [&] { dlgtest::click(*d, "cmdCounterSet" + n); }));
            // Read the boxes straight after the click, before the next row types over them.
            // Accepted text is rewritten in plain form: "007" becomes 7 and " 12" becomes 12.
            shownAfter.push_back({text(*d, "txtPresetCount" + n), text(*d, "txtMaxCount" + n)});
        }
    });
    ASSERT_EQ(outcomes.size(), std::size(cases));
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE((c.preset + " / " + c.max).toStdString());
        EXPECT_EQ(outcomes[i].sent, frames(c.sent));
        EXPECT_EQ(outcomes[i].boxes, c.boxes);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(shownAfter[i], c.shown);
        }
    }
    // Channel 0 still holds the values of the third row and channel 1 those of the first, which
    // shows that the refused rows after them changed nothing in the module.
    EXPECT_EQ(m.presetCount(0), 7u);
    EXPECT_EQ(m.maxCount(0), 12u);
    EXPECT_EQ(m.presetCount(1), 255u);
}

TEST(CounterChannels, CountSetReportsARefusalOrSilence)
{
    // 100 is 64 in hex and 200 is C8. A refused preset is the first failure of its row; in the
    // other row the preset passes and the maximum gets no answer.
    const struct {
        const char* label;
        QStringList quiet, refused;
        QStringList first;  // what went out first
        Box box;
    } cases[] = {
        {"preset refused", {}, {"@P0*"}, {"@01P000000064"}, kRefusedBox},
        {"maximum unanswered", {"$30*"}, {}, {"@01P000000064", "$0130000000C8"}, kCantFindBox},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        auto& m = addCounter(b, "6480");
        auto d = openCounter(b);
        Outcome o;
        inPanel(b, *d, [&] {
            // The faults are switched on inside the panel so that opening it meets a healthy
            // module. The read of the maximum count starts with the same $0130 as its write and
            // could otherwise fail too.
            m.quiet = c.quiet;
            m.refused = c.refused;
            dlgtest::setText(*d, "txtPresetCount0", "100");
            dlgtest::setText(*d, "txtMaxCount0", "200");
            o = outcomeOf(b, [&] { dlgtest::click(*d, "cmdCounterSet0"); });
        });
        EXPECT_EQ(o.sent.mid(0, c.first.size()), frames(c.first));
        ASSERT_FALSE(o.boxes.empty());
        EXPECT_EQ(o.boxes.front(), c.box);
        // One failure brings one message, even though the Set consists of two commands.
        EXPECT_EQ(o.boxes.size(), 1u);
    }
}

TEST(CounterChannels, ClearSendsTheCommandAndTheLoopShowsTheNewCount)
{
    Bench b;
    auto& m = addCounter(b, "6480D", 1, true);
    // The preset differs from zero on purpose: clearing must bring the count to 7, and a display
    // of 0 would be wrong.
    m.setPresetCount(1, 7);
    m.setCount(1, 500);
    auto d = openCounter(b);
    QString before, after;
    Outcome o;
    // Two steps are needed. The first reads the old count and clears; the second waits for a
    // further poll, since the display takes the new count from the loop and not from the click.
    extend(*d, {{morePolls(b, 1),
                 [&] {
                     before = text(*d, "txtIN1");
                     o = outcomeOf(b, [&] { dlgtest::click(*d, "cmdClearcounter1"); });
                 }},
                {morePolls(b, 1), [&] {
                     after = text(*d, "txtIN1");
                     dlgtest::click(*d, "cmdextralexit");
                 }}});
    // The module runs with the checksum on, so the expected command is framed with it.
    EXPECT_EQ(o.sent, framed({"$0161"}, true));
    EXPECT_TRUE(o.boxes.empty());
    EXPECT_EQ(before, "500");
    EXPECT_EQ(after, "7");
}

TEST(CounterChannels, NoOtherCommandGoesOutInsideAWrite)
{
    // A click that arrives during the pause inside a write (the count Set's
    // 100 ms, the extended Setting's 200 ms) never puts its command between
    // the write's two commands.
    const struct {
        const char* button;
        QStringList first;
    } cases[] = {
        {"cmdCounterSet0", {"@01P000000001", "$013000000002"}},
        {"cmdExtSet", {"%0101500600", "$01A1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Bench b;
        addCounter(b, "6480");
        auto d = openCounter(b);
        Outcome o;
        extend(*d, {{morePolls(b, 1), [&] {
                         dlgtest::setText(*d, "txtPresetCount0", "1");
                         dlgtest::setText(*d, "txtMaxCount0", "2");
                         o = outcomeOf(b, [&] {
                             // The click below runs synchronously, so this zero timer can fire
                             // only once the write's own pause lets events through, which is the
                             // moment under test. With the dialog as its context, the timer is
                             // dropped if the dialog is destroyed first.
                             QTimer::singleShot(0, d.get(), [&] { dlgtest::click(*d, "cmdClearcounter1"); });
                             dlgtest::click(*d, c.button);
                         });
                         if (enabled(*d, "cmdAILOOPstop"))
                             dlgtest::click(*d, "cmdextralexit");
                     }}});
        // Just the order of the write's own two commands is fixed here; whether the clear goes out
        // later is left open.
        EXPECT_EQ(o.sent.mid(0, 2), frames(c.first));
    }
}

// ---------------------------------------------------------------------------
// Input stage

TEST(CounterInput, TtlAndPhotoActAsOneToggleAndSendTheCode)
{
    Bench b;
    auto& m = addCounter(b, "6480");
    // Mode 0 is the state with TTL ticked on both inputs, the starting point for the two clicks.
    m.setSignalMode(0);
    auto d = openCounter(b);
    std::vector<Outcome> o;
    std::vector<QStringList> boxes;
    auto states = [&] {
        QStringList s;
        // In the names the first digit is the input and the second is 0 for TTL or 1 for photo, so
        // the list reads input 0 TTL, input 0 photo, input 1 TTL, input 1 photo.
        for (const char* n : {"chkCounterSingnalMode00", "chkCounterSingnalMode01", "chkCounterSingnalMode10",
                              "chkCounterSingnalMode11"})
            s << (ticked(*d, n) ? "x" : "-");
        return s;
    };
    inPanel(b, *d, [&] {
        o.push_back(outcomeOf(b, [&] { dlgtest::click(*d, "chkCounterSingnalMode11"); }));  // photo on input 1
        boxes.push_back(states());
        // Clicking a box that is already ticked unticks it and ticks its partner. Both inputs are
        // then on photo, which is code 1.
        o.push_back(outcomeOf(b, [&] { dlgtest::click(*d, "chkCounterSingnalMode00"); }));  // the ticked TTL of input 0
        boxes.push_back(states());
    });
    ASSERT_EQ(o.size(), 2u);
    // The partner's handler and the clicked box's each send the code.
    EXPECT_EQ(o[0].sent, frames({"$01B2", "$01B2"}));
    // TTL on input 0 with photo on input 1 is the mixed state sent as code 2.
    EXPECT_EQ(boxes[0], (QStringList{"x", "-", "-", "x"}));
    EXPECT_EQ(o[1].sent, frames({"$01B1", "$01B1"}));
    EXPECT_EQ(boxes[1], (QStringList{"-", "x", "-", "x"}));
    EXPECT_EQ(m.signalMode(), 1);
    EXPECT_TRUE(b.boxes.boxes.empty());
}

TEST(CounterInput, TriggerLevelsAreSentOnReleaseAndALowAboveTheHighIsRestored)
{
    Bench b;
    auto& m = addCounter(b, "6480S");
    // Levels are in tenths of a volt: 3.0 V high and 2.5 V low.
    m.setLevels(30, 25);
    auto d = openCounter(b);
    // The rows build on one another. Moving the high level to 20 would put it below the low level
    // of 25, so nothing is sent and the slider and its text go back to 30 and 3.00. The low level
    // may then rise to 30, because equal levels are allowed. A level of 5 is sent as two digits,
    // 05.
    const struct {
        const char* slider;
        int to;
        QStringList sent;
        std::vector<Box> boxes;
        QStringList shown;  // Slider1, txtHighLevel, Slider2, txtLowLevel afterwards
    } cases[] = {
        {"Slider1", 20, {}, {kSettingsLevelBox}, {"30", "3.00", "25", "2.50"}},
        {"Slider2", 30, {"$011L30"}, {}, {"30", "3.00", "30", "3.00"}},  // equal levels pass
        {"Slider2", 5, {"$011L05"}, {}, {"30", "3.00", "5", "0.50"}},
        {"Slider1", 50, {"$011H50"}, {}, {"50", "5.00", "5", "0.50"}},
    };
    std::vector<Outcome> o;
    std::vector<QStringList> shownAfter;
    inPanel(b, *d, [&] {
        for (const auto& c : cases) {
            o.push_back(outcomeOf(b, [&] { dragSlider(*d, c.slider, c.to); }));
            // All four displays are read after each drag, so a row also shows that the other
            // slider was left alone.
            shownAfter.push_back({QString::number(child<QSlider>(*d, "Slider1")->value()), text(*d, "txtHighLevel"),
                                  QString::number(child<QSlider>(*d, "Slider2")->value()), text(*d, "txtLowLevel")});
        }
    });
    ASSERT_EQ(o.size(), std::size(cases));
    for (std::size_t i = 0; i < o.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].slider) + " to " + std::to_string(cases[i].to));
        EXPECT_EQ(o[i].sent, frames(cases[i].sent));
        EXPECT_EQ(o[i].boxes, cases[i].boxes);
        EXPECT_EQ(shownAfter[i], cases[i].shown);
    }
    EXPECT_EQ(m.highLevel(), 50);
    EXPECT_EQ(m.lowLevel(), 5);
}

TEST(CounterInput, MinimumWidthsAreWholeNumbersFromTwoTo65535)
{
    // The typed text is normalised twice: "0010" goes out as 00010 and the box then shows 10. The
    // last field is left empty in refused rows, where it is not compared.
    const struct {
        const char* box;
        QString typed;
        QStringList sent;
        std::vector<Box> boxes;
        QString shown;  // the box afterwards, when the value was sent
    } cases[] = {
        {"txtHighWidth", "1", {}, {kWidthBox}, ""},
        {"txtLowWidth", "99999", {}, {kWidthBox}, ""},
        {"txtHighWidth", "abc", {}, {kWidthBox}, ""},
        {"txtHighWidth", "2.5", {}, {kWidthBox}, ""},
        {"txtHighWidth", "2", {"$010H00002"}, {}, "2"},
        {"txtLowWidth", "65535", {"$010L65535"}, {}, "65535"},
        {"txtLowWidth", "0010", {"$010L00010"}, {}, "10"},
    };
    Bench b;
    auto& m = addCounter(b, "6480");
    auto d = openCounter(b);
    std::vector<Outcome> o;
    QStringList shownAfter;
    int maxLength = 0;
    Outcome refused;
    inPanel(b, *d, [&] {
        // Five characters are enough for 65535 but also let 99999 in, so the length limit does not
        // replace the range check.
        maxLength = child<QLineEdit>(*d, "txtHighWidth")->maxLength();
        for (const auto& c : cases) {
            dlgtest::setText(*d, c.box, c.typed);
            const QString button = QString(c.box) == "txtHighWidth" ? "cmdHighLevelWidthSet" : "cmdLowLevelWidthSet";
            o.push_back(outcomeOf(b, [&] { dlgtest::click(*d, button); }));
            shownAfter << text(*d, c.box);
        }
        // The refusal is set after the table has run, so the rows above get normal answers. The
        // pattern covers the high width alone.
        m.refused = {"$0H*"};
        dlgtest::setText(*d, "txtHighWidth", "20");
        refused = outcomeOf(b, [&] { dlgtest::click(*d, "cmdHighLevelWidthSet"); });
    });
    EXPECT_EQ(maxLength, 5);
    ASSERT_EQ(o.size(), std::size(cases));
    for (std::size_t i = 0; i < o.size(); ++i) {
        SCOPED_TRACE(cases[i].typed.toStdString());
        EXPECT_EQ(o[i].sent, frames(cases[i].sent));
        EXPECT_EQ(o[i].boxes, cases[i].boxes);
        if (!cases[i].sent.isEmpty()) {
            EXPECT_EQ(shownAfter[i], cases[i].shown);
        }
    }
    // The high width is still 2 from the table: the refused 20 went out on the line but was not
    // taken over by the module. The low width is 10 from the last row, which replaced 65535.
    EXPECT_EQ(m.highWidth(), 2);
    EXPECT_EQ(m.lowWidth(), 10);
    EXPECT_EQ(refused.sent, frames({"$010H00020"}));
    EXPECT_EQ(refused.boxes, std::vector<Box>{kRefusedBox});
}

}  // namespace
