// Faults of the dialogs of the alarm design (6412, 6414, 6411, and the
// excitation dialogs of the 6416P and 6416) that a user meets against a
// module: an output click after the watchdog question, Stop Detect clicked
// while the Extend panel is still opening, an alarm limit for a module whose
// range is in none of the list's rows, and the writes whose effect the
// window shows (stored output values, LED source, excitation voltage,
// mapping switch, channel).
#include "AlarmBench.h"
#include "platform/Twips.h"

using namespace alarmtest;

namespace {

// The 6411, 6416 and 6416D with their checksum on, the others with it off.
bool checksumOf(const QString& model) { return model == "6411" || twoChannelModel(model); }

// The user drags the slider to `position` and lets it go.
void moveSlider(QObject& d, int position)
{
    auto* slider = child<QSlider>(d, "Slider1");
    slider->setSliderDown(true);
    slider->setValue(position);
    slider->setSliderDown(false);
    letStepWritesGo();
}

// ---------------------------------------------------------------------------
// An output click while the module reports a watchdog time-out: the question
// first, then the activation that its closing raises (and after Yes the
// watchdog dialog), and only then the output writes (one pair, or both pairs
// of four outputs), which still go out.

TEST(AlarmFaults, OutputClickAfterTheWatchdogQuestionWritesAfterTheActivation)
{
    for (const QString& model : kDialogModels) {
        for (bool yes : {false, true}) {
            const bool checksum = checksumOf(model);
            SCOPED_TRACE((model + (yes ? " Yes" : " No")).toStdString());
            Bench b;
            auto& m = addAlarm(b, model, 1, checksum);
            m.setOutputs(0);
            m.setSafeValue(0);
            m.setWatchdogTimeout(true);
            auto d = openAlarm(b, model, true);
            bool answerYes = false;
            QStringList sentWhenAsked;
            b.modals.on("msgForm", [&](QDialog& q) {
                sentWhenAsked << withoutPolls(b.sim.port().transcript()).join(",");
                dlgtest::click(q, answerYes ? "cmdYes" : "cmdNo");
            });
            b.modals.on("Watchdogform", [&](QDialog& w) {
                ASSERT_TRUE(dlgtest::pumpUntil([&] { return dlgtest::isEnabled(w, "cmdReset"); }));
                dlgtest::click(w, "cmdReset");
            });
            int activations = 0;
            QStringList lampsBefore;
            b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                           {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 2; },
                             [&] {
                                 lampsBefore = lampRow(*d, "imgDO");
                                 b.sim.port().clearTranscript();
                                 sentWhenAsked.clear();
                                 answerYes = yes;
                                 activations = d->activationCount();
                                 clickOutput(*d, 1);
                                 dlgtest::click(*d, "cmdextralexit");
                             }}});
            // The question's closing brings one activation, the watchdog
            // dialog's closing one more.
            EXPECT_TRUE(dlgtest::waitActivations(*d, activations + (yes ? 2 : 1)));
            EXPECT_EQ(lampsBefore, QStringList(outputCount(model), "off"));
            EXPECT_EQ(b.modals.opened,
                      yes ? (QStringList{"msgForm", "msgForm", "Watchdogform"}) : (QStringList{"msgForm", "msgForm"}));
            // Asked before anything went out.
            EXPECT_EQ(sentWhenAsked, QStringList{""});
            const QString configRead = framed({"$012"}, checksum).first();
            const QStringList t = withoutRepeats(withoutPolls(b.sim.port().transcript()), configRead);
            const QStringList activation{"$012"};
            const QStringList watchdog = yes ? QStringList{"~010", "~012", "~011"} : QStringList{};
            EXPECT_EQ(t, framed(activation + watchdog + outputWrites(pairsOfDo1(model)), checksum));
            // The click is not lost: after the reset the output is on.
            EXPECT_EQ(m.outputWrites(), pairsOfDo1(model));
            if (yes) {
                EXPECT_EQ(m.outputs(), 2);
                EXPECT_EQ(text(*d, "WDT"), "disable");
            } else {
                EXPECT_EQ(text(*d, "WDT"), "enable");
            }
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

// ---------------------------------------------------------------------------
// Stop Detect while the Extend panel's opening pauses after the LED source
// read: the stop is taken, not dropped; the opening sends nothing more and
// no loop starts.  Detect clicked in the same pause (the button offers it
// after an earlier Stop Detect) takes its turn after the opening: the panel
// is read again and one loop polls, which Close extend ends.

TEST(AlarmFaults, StopDetectDuringTheOpeningPauseIsTaken)
{
    for (const QString& model : kDialogModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        addAlarm(b, model);
        auto d = openAlarm(b, model, true);
        auto* stop = child<QPushButton>(*d, "cmdStopDetect");
        QStringList sentInPause;
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), {{always(), [&] {
                                                                        sentInPause = b.sim.port().transcript();
                                                                        dlgtest::click(*d, "cmdStopDetect");
                                                                    }}});
        // The click came in the pause between the LED source read and the limits.
        EXPECT_EQ(sentInPause, frames(openingReads(model).mid(0, 2)));
        // Taken: nothing more of the opening went out, no pass ran, and the
        // button offers Detect.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads(model).mid(0, 2)));
        EXPECT_EQ(d->readerPasses(), 0);
        EXPECT_EQ(stop->text(), "Detect");
        EXPECT_FALSE(child<QWidget>(*d, "AIstatus")->isEnabled());
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

TEST(AlarmFaults, DetectDuringTheOpeningPauseReadsThePanelAgainAndPollsOnce)
{
    // Detect offered by an earlier Stop Detect, or Stop Detect then Detect
    // both clicked in the pause.
    for (const QString& model : kDialogModels) {
        for (const bool stoppedBefore : {true, false}) {
            SCOPED_TRACE((model + (stoppedBefore ? " stopped before" : " stop then Detect")).toStdString());
            Bench b;
            addAlarm(b, model);
            auto d = openAlarm(b, model, true);
            auto* stop = child<QPushButton>(*d, "cmdStopDetect");
            if (stoppedBefore) {
                // Stopped, then closed: the button keeps "Detect" for the next opening.
                b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), {{passes(*d, 1), [&] { stop->click(); }}});
                child<QPushButton>(*d, "cmdextralexit")->click();
                ASSERT_EQ(stop->text(), "Detect");
            }
            b.sim.port().clearTranscript();
            const int passesBefore = d->readerPasses();
            QStringList sentInPause;
            QString captionPolling;
            b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                           {{always(),
                             [&] {
                                 sentInPause = b.sim.port().transcript();
                                 dlgtest::click(*d, "cmdStopDetect");
                                 if (!stoppedBefore)
                                     dlgtest::click(*d, "cmdStopDetect");
                             }},
                            {passes(*d, passesBefore + 2), [&] {
                                 captionPolling = stop->text();
                                 dlgtest::click(*d, "cmdextralexit");
                             }}});
            EXPECT_EQ(sentInPause, frames(openingReads(model).mid(0, 2)));
            // The opening cut at its pause, then the whole reading of Detect.
            EXPECT_EQ(withoutPolls(b.sim.port().transcript()),
                      frames(openingReads(model).mid(0, 2) + openingReads(model)));
            EXPECT_EQ(captionPolling, "Stop");
            expectExtendClosed(*d);
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

// ---------------------------------------------------------------------------
// Alarm limits of a module whose range code is in no row of the list (the
// 6411's L and M thermocouples, or a code of no range): the row the user
// picks gives the pattern, the limits and the message.

TEST(AlarmFaults, LimitSetForARangeOfNoRowTakesThePickedRow)
{
    const QString kType = QStringLiteral("-270~1372\u2103(K type)");
    const QString jType = QStringLiteral("-210~760\u2103(J type)");
    const QStringList held{"+11.111", "-22.222"};
    struct {
        QString what;
        QString model;
        QString type;  // the module's range code, in no row
        bool checksum;
        QString picked;  // "" = none
        bool high;
        QString sign, entry;
        QString sent;     // without checksum; "" = nothing sent
        bool scriptAck;   // the module's own range would refuse the value: it is acknowledged by script
        QString message;  // see expectLimitTold
        bool closes;      // the dialog closes (an accepted limit, where the dialog closes then)
        QString boxAfter; // "" = not checked
        QStringList limits;  // the module's high and low limit at the start; empty: its own
    } cases[] = {
        {"6412, mV row", "6412", "20", false, "-500 ~ +500mV", true, "+", "100", "@01HI+100.00", true, kSuccess, true,
         "", held},
        {"6414, V row, checksum", "6414", "20", true, "-10 ~ +10V", false, "-", "5", "@01LO-05.000", false,
         k6414Success, true, "", held},
        {"6412, above the picked row", "6412", "20", false, "-5 ~ +5V", true, "+", "6", "", false,
         outOfRange("-5.0000 ~ +5.0000"), false, "11.111", held},
        {"6411, K row", "6411", "17", false, kType, true, "+", "10", "@01HI+0010.0", false, kSuccess, true, "", held},
        {"6411, mV row, checksum", "6411", "17", true, "-15mV ~ +15mV", false, "-", "15", "@01LO-15.000", false,
         kSuccess, true, "", held},
        {"6411, above the K row", "6411", "17", false, kType, true, "+", "1373", "", false,
         outOfRange("-0270.0 ~ +1372.0"), false, "11.111", held},
        {"6411, nothing picked", "6411", "17", false, "", true, "+", "1", "", false, kNotSettled, false, "", held},
        {"6414, nothing picked", "6414", "20", false, "", false, "-", "1", "", false, kNotSettled, false, "", held},
        {"6411, L type, mV row", "6411", "17", false, "-15mV ~ +15mV", true, "+", "12.5", "@01HI+12.500", false,
         kSuccess, true, "12.500", {}},
        {"6411, M type, volt row", "6411", "18", false, "-2.5V ~ +2.5V", false, "-", "1.25", "@01LO-1.2500", false,
         kSuccess, true, "1.2500", {}},
        {"6411, code of no range, mV row, its end", "6411", "07", false, "-15mV ~ +15mV", true, "+", "15",
         "@01HI+15.000", false, kSuccess, true, "15.000", {}},
        // Formatted by the J row; the module, which knows no such limit for
        // its own type, refuses it and the panel stays open.
        {"6411, L type, J row", "6411", "17", false, jType, true, "+", "700", "@01HI+700.00", false, kRefused, false,
         "700.00", {}},
        // Outside the chosen row: its message, the box back as read, nothing sent.
        {"6411, L type, beyond the mV row", "6411", "17", false, "-15mV ~ +15mV", true, "+", "20", "", false,
         outOfRange("-15.000 ~ +15.000"), false, "15.000", {}},
        {"6411, L type, beyond the mV row, low", "6411", "17", false, "-15mV ~ +15mV", false, "-", "15.5", "", false,
         outOfRange("-15.000 ~ +15.000"), false, "15.000", {}},
        // No row chosen: nothing to check against.
        {"6411, L type, no row", "6411", "17", false, "", true, "+", "1", "", false, "", false, "1", {}},
        // The excitation dialogs stay open after an accepted limit.
        {"6416P, mV row", "6416P", "07", false, "-500 ~ +500mV", true, "+", "100", "@01HI+100.00", true, k6414Success,
         false, "100.00", held},
        {"6416, mV row, checksum", "6416", "07", true, "-15 ~ +15mV", false, "-", "5", "@01LO-05.000", false,
         k6414Success, false, "05.000", held},
        {"6416P, above the picked row", "6416P", "07", false, "-2.5  ~ +2.5V", true, "+", "3", "", false,
         outOfRange("-2.5000 ~ +2.5000"), false, "11.111", held},
        {"6416, nothing picked", "6416", "07", true, "", true, "+", "1", "", false, kNotSettled, false, "", held},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = addWithLimits(b, c.model, c.checksum, c.type, c.limits);
        const QString highBefore = m.highLimit(), lowBefore = m.lowLimit();
        if (c.scriptAck)
            repliesOf(m)[c.sent] = "!01";
        auto d = openAlarm(b, c.model, true);
        const LimitSet set = setLimit(b, *d, c.high, c.sign, c.entry, c.picked);
        EXPECT_EQ(set.rangeBefore, -1);  // the module's range selects no row
        EXPECT_EQ(set.sent, c.sent.isEmpty() ? QStringList{} : framed({c.sent}, c.checksum));
        EXPECT_EQ(d->isClosing(), c.closes);
        if (!c.closes) {
            EXPECT_TRUE(set.open);  // the dialog, the panel and the loop stay
        }
        // The module holds a limit it took itself; the other stays.
        const bool taken = !c.sent.isEmpty() && !c.scriptAck && c.message != kRefused;
        EXPECT_EQ(m.highLimit(), c.high && taken ? c.sent.mid(5) : highBefore);
        EXPECT_EQ(m.lowLimit(), !c.high && taken ? c.sent.mid(5) : lowBefore);
        expectLimitTold(b.boxes, c.message);
        if (!c.boxAfter.isEmpty()) {
            EXPECT_EQ(set.box, c.boxAfter);
        }
    }
}

// ---------------------------------------------------------------------------
// Writes whose effect the window shows: the stored power-on and safe values
// (their tab lamps), the LED source option, the excitation voltage (slider
// and lblAO), the mapping switch and the channel.  The window shows the new
// state only after "!"; after "?" or silence it shows what it showed before,
// and the user is told.

enum class Control { PowerOn, Safe, LedSource, Voltage, Mapping, Channel };

const char* controlName(Control c)
{
    switch (c) {
    case Control::PowerOn: return "power-on value";
    case Control::Safe: return "safe value";
    case Control::LedSource: return "LED source";
    case Control::Voltage: return "excitation voltage";
    case Control::Mapping: return "mapping switch";
    case Control::Channel: return "channel";
    }
    return "";
}

// What the window shows of the control.
QStringList shownOf(zr::AIOAlarmSetup& d, Control c)
{
    switch (c) {
    case Control::PowerOn:
    case Control::Safe:
        return QStringList{text(d, "PP"), text(d, "SS")} + lampRow(d, "imgDO1") + lampRow(d, "imgDO2");
    case Control::LedSource:
        return {child<QRadioButton>(d, "optLed(1)")->isChecked() ? "module" : "-",
                child<QRadioButton>(d, "optLed(2)")->isChecked() ? "host" : "-",
                child<QLineEdit>(d, "txtLED")->isEnabled() ? "box on" : "box off",
                dlgtest::isEnabled(d, "cmdLEDSET") ? "set on" : "set off"};
    case Control::Voltage:
        return {QString::number(child<QSlider>(d, "Slider1")->value()), text(d, "lblAO")};
    case Control::Mapping: {
        const MappingTab t = mappingTabOf(d);
        return {t.checked ? "on" : "off", t.setEnabled ? "set on" : "set off", t.formula ? "formula" : "-"};
    }
    case Control::Channel:
        return {text(d, "cmbAIChannel"), text(d, "lblAIChannel")};
    }
    return {};
}

void act(zr::AIOAlarmSetup& d, Control c)
{
    switch (c) {
    case Control::PowerOn: dlgtest::click(d, "cmdPoweron"); break;
    case Control::Safe: dlgtest::click(d, "cmdSafe"); break;
    case Control::LedSource: child<QRadioButton>(d, "optLed(2)")->click(); break;
    case Control::Voltage: moveSlider(d, 7); break;
    case Control::Mapping: child<QCheckBox>(d, "chkLinearMapping")->click(); break;
    case Control::Channel: child<QComboBox>(d, "cmbAIChannel")->setCurrentIndex(1); break;
    }
}

// What the module holds of the control.
QString heldOf(sim::AlarmModule& m, Control c)
{
    switch (c) {
    case Control::PowerOn: return sim::hex2(m.powerOnValue());
    case Control::Safe: return sim::hex2(m.safeValue());
    case Control::LedSource: return QString::number(m.ledSource());
    case Control::Voltage: return QString::number(excitationOf(m).excitation(), 'g', 17);
    case Control::Mapping: return m.mappingEnabled() ? "on" : "off";
    case Control::Channel: return QString::number(excitationOf(m).channel());
    }
    return {};
}

TEST(AlarmFaults, WritesShowTheirEffectOnlyAfterTheModulesAck)
{
    const QStringList twoOutputs = {"6412", "6414", "6411"};
    const QStringList p05 = {"on", "off", "on", "off"}, p0A = {"off", "on", "off", "on"},
                      p00 = {"off", "off", "off", "off"};
    struct Row {
        QStringList models;
        Control control;
        QString command;      // without checksum
        QStringList before;   // what the window shows before the user acts
        QStringList acked;    // after "!" (the stored values: once their tab is clicked)
        QString held, heldAcked;  // what the module holds, and after "!"
    };
    // Two outputs: DO0 on, DO1 off; power-on "00", safe "02".  Four outputs:
    // DO1 and DO3 on; power-on "05", safe "00".  The excitation 3 V.
    const Row rows[] = {
        {twoOutputs, Control::PowerOn, "~0150102", {"00", "02", "off", "off", "off", "on"},
         {"01", "02", "on", "off", "off", "on"}, "00", "01"},
        {kExcitationModels, Control::PowerOn, "~0150A00", QStringList{"05", "00"} + p05 + p00,
         QStringList{"0A", "00"} + p0A + p00, "05", "0A"},
        {twoOutputs, Control::Safe, "~0150001", {"00", "02", "off", "off", "off", "on"},
         {"00", "01", "off", "off", "on", "off"}, "02", "01"},
        {kExcitationModels, Control::Safe, "~015050A", QStringList{"05", "00"} + p05 + p00,
         QStringList{"05", "0A"} + p05 + p0A, "00", "0A"},
        {kDialogModels, Control::LedSource, "$0182", {"module", "-", "box off", "set off"},
         {"-", "host", "box on", "set on"}, "1", "2"},
        {kExcitationModels, Control::Voltage, "$017+07.000", {"3", "+03.000"}, {"7", "+07.000"}, "3", "7"},
        {{"6414"}, Control::Mapping, "$01A1", {"off", "set on", "-"}, {"on", "set off", "formula"}, "off", "on"},
        {{"6416P"}, Control::Mapping, "@01A1", {"off", "set on", "-"}, {"on", "set off", "formula"}, "off", "on"},
        {{"6416"}, Control::Channel, "$0131", {"Channel 0", "Analog Input Channel 0 :"},
         {"Channel 1", "Analog Input Channel 1 :"}, "0", "1"},
    };
    for (const Row& row : rows) {
        for (const QString& model : row.models) {
            for (Reply reply : kReplies) {
                const bool checksum = checksumOf(model);
                SCOPED_TRACE(model.toStdString() + " " + controlName(row.control) + ", " + replyName(reply));
                Bench b;
                auto& m = addAlarm(b, model, 1, checksum);
                const bool four = outputCount(model) == 4;
                m.setOutputs(four ? 0x0A : 1);
                m.setPowerOnValue(four ? 0x05 : 0);
                m.setSafeValue(four ? 0x00 : 2);
                m.setLedSource(1);
                m.setMappingEnabled(false);
                if (excitationModel(model)) {
                    excitationOf(m).setExcitation(3);
                    excitationOf(m).setChannel(0);
                }
                scriptReply(m, row.command, reply);
                auto d = openAlarm(b, model, true);
                QStringList before, rightAfter, after, sent;
                b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), {{passes(*d, 1), [&] {
                    before = shownOf(*d, row.control);
                    b.sim.port().clearTranscript();
                    act(*d, row.control);
                    rightAfter = shownOf(*d, row.control);
                    sent = withoutPolls(b.sim.port().transcript());
                    // The stored values show on their tabs at the next tab click.
                    child<QTabWidget>(*d, "SSTab2")->setCurrentIndex(1);
                    after = shownOf(*d, row.control);
                    dlgtest::click(*d, "cmdextralexit");
                }}});
                EXPECT_EQ(before, row.before);
                // One write, nothing sent to put the control back.
                EXPECT_EQ(sent, framed({row.command}, checksum));
                if (reply == Reply::Ack) {
                    EXPECT_EQ(after, row.acked);
                } else {
                    EXPECT_EQ(rightAfter, row.before);
                    EXPECT_EQ(after, row.before);
                }
                expectTold(b.boxes, reply);
                // The module holds what the window shows.
                EXPECT_EQ(heldOf(m, row.control), reply == Reply::Ack ? row.heldAcked : row.held);
                EXPECT_FALSE(d->isClosing());
            }
        }
    }
}

TEST(AlarmFaults, ReadsSetTheseControlsWithoutWriting)
{
    // Each opening of the panel sets the controls from the module, which
    // changed in between; nothing goes back to the module, nobody is told.
    struct State {
        int powerOn, safe, led;
        bool mapping;
        double volts;  // the excitation models'
        int channel;   // the two-channel models'
    };
    const State alarmFirst{3, 1, 2, true, 0, 0}, alarmSecond{0, 2, 1, false, 0, 0};
    const State excitationFirst{0x0F, 0x05, 2, true, 7, 1}, excitationSecond{0x00, 0x0A, 1, false, 2, 0};
    const QStringList hostLed{"-", "host", "box on", "set on"}, moduleLed{"module", "-", "box off", "set off"};
    const QStringList mappingOn{"on", "set off", "formula"}, mappingOff{"off", "set on", "-"};
    const QStringList pF = {"on", "on", "on", "on"}, p05 = {"on", "off", "on", "off"},
                      p00 = {"off", "off", "off", "off"}, p0A = {"off", "on", "off", "on"};
    // Power-on and safe values, LED source, then the excitation voltage, the
    // mapping and the channel where the model has them.
    const QStringList alarmFirstSeen = QStringList{"03", "01", "on", "on", "on", "off"} + hostLed;
    const QStringList alarmSecondSeen = QStringList{"00", "02", "off", "off", "off", "on"} + moduleLed;
    const QStringList excitationFirstSeen = QStringList{"0F", "05"} + pF + p05 + hostLed + QStringList{"7", "+07.000"};
    const QStringList excitationSecondSeen =
        QStringList{"00", "0A"} + p00 + p0A + moduleLed + QStringList{"2", "+02.000"};
    struct {
        QString model;
        bool checksum;
        State first, second;
        QStringList firstSeen, secondSeen;
    } cases[] = {
        {"6412", false, alarmFirst, alarmSecond, alarmFirstSeen, alarmSecondSeen},
        {"6414", false, alarmFirst, alarmSecond, alarmFirstSeen + mappingOn, alarmSecondSeen + mappingOff},
        {"6411", false, alarmFirst, alarmSecond, alarmFirstSeen, alarmSecondSeen},
        {"6416P", false, excitationFirst, excitationSecond, excitationFirstSeen + mappingOn,
         excitationSecondSeen + mappingOff},
        {"6416", true, excitationFirst, excitationSecond,
         excitationFirstSeen + QStringList{"Channel 1", "Analog Input Channel 1 :"},
         excitationSecondSeen + QStringList{"Channel 0", "Analog Input Channel 0 :"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model, 1, c.checksum);
        const auto put = [&](const State& s) {
            m.setPowerOnValue(s.powerOn);
            m.setSafeValue(s.safe);
            m.setLedSource(s.led);
            m.setMappingEnabled(s.mapping);
            if (excitationModel(c.model)) {
                excitationOf(m).setExcitation(s.volts);
                excitationOf(m).setChannel(s.channel);
            }
        };
        put(c.first);
        auto d = openAlarm(b, c.model, true);
        auto look = [&] {
            QStringList seen = shownOf(*d, Control::PowerOn) + shownOf(*d, Control::LedSource);
            if (excitationModel(c.model))
                seen += shownOf(*d, Control::Voltage);
            if (!mappingPrefix(c.model).isEmpty())
                seen += shownOf(*d, Control::Mapping);
            if (twoChannelModel(c.model))
                seen += shownOf(*d, Control::Channel);
            return seen;
        };
        QStringList first, second;
        b.whileDetecting(*d, [&] { first = look(); });
        put(c.second);
        b.whileDetecting(*d, [&] { second = look(); }, d->readerPasses() + 1);
        EXPECT_EQ(first, c.firstSeen);
        EXPECT_EQ(second, c.secondSeen);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()),
                  framed(openingReads(c.model) + openingReads(c.model), c.checksum));
        EXPECT_EQ(m.mappingSwitches(), QStringList{});
        if (excitationModel(c.model)) {
            EXPECT_EQ(excitationOf(m).excitationWrites(), QStringList{});
            EXPECT_EQ(excitationOf(m).channelSelects(), QStringList{});
        }
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

}  // namespace
