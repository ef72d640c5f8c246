// Faults of the alarm dialogs (6412, 6414, 6411) that a user meets against a
// module: an output click after the watchdog question, Stop Detect clicked
// while the Extend panel is still opening, an alarm limit for a module whose
// range is in none of the list's rows, and the writes whose effect the
// window shows (stored output values, LED source, mapping switch).
#include "FaultsBench.h"

using namespace faultstest;

namespace {

using ScriptedAlarm = simtest::Scripted<sim::AlarmModule>;

ScriptedAlarm& addScriptedAlarm(Bench& b, const QString& model, bool checksum = false)
{
    auto& m = b.sim.bus.add(
        std::make_unique<ScriptedAlarm>(sim::ModuleSetup{model, 1, 9600, checksum, 0}, alarmProfileOf(model)));
    b.sim.select(m);
    return m;
}

const QStringList kAlarmModels = {"6412", "6414", "6411"};

int rangeRows(const QString& model) { return model == "6411" ? 16 : 6; }

// ---------------------------------------------------------------------------
// An output click while the module reports a watchdog time-out: the question
// first, then the activation that its closing raises (and after Yes the
// watchdog dialog), and only then the output write, which still goes out.

TEST(AlarmFaults, OutputClickAfterTheWatchdogQuestionWritesAfterTheActivation)
{
    for (const QString& model : kAlarmModels) {
        for (bool yes : {false, true}) {
            const bool checksum = model == "6411";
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
            QString lampBefore;
            b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                           {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 2; },
                             [&] {
                                 lampBefore = lampState(*d, "imgDO1");
                                 b.sim.port().clearTranscript();
                                 sentWhenAsked.clear();
                                 answerYes = yes;
                                 activations = d->activationCount();
                                 clickLamp(*d, "imgDO1");
                                 dlgtest::click(*d, "cmdextralexit");
                             }}});
            // The question's closing brings one activation, the watchdog
            // dialog's closing one more.
            EXPECT_TRUE(dlgtest::waitActivations(*d, activations + (yes ? 2 : 1)));
            EXPECT_EQ(lampBefore, "off");
            EXPECT_EQ(b.modals.opened,
                      yes ? (QStringList{"msgForm", "msgForm", "Watchdogform"}) : (QStringList{"msgForm", "msgForm"}));
            // Asked before anything went out.
            EXPECT_EQ(sentWhenAsked, QStringList{""});
            const QString configRead = framed({"$012"}, checksum).first();
            const QStringList t = withoutRepeats(withoutPolls(b.sim.port().transcript()), configRead);
            const QStringList activation{"$012"};
            const QStringList watchdog = yes ? QStringList{"~010", "~012", "~011"} : QStringList{};
            EXPECT_EQ(t, framed(activation + watchdog + QStringList{"@01DO02"}, checksum));
            // The click is not lost: after the reset the output is on.
            EXPECT_EQ(m.outputWrites(), QStringList{"02"});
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
// read: the click is not taken, and the panel opens as it does without it.

TEST(AlarmFaults, StopDetectDuringTheOpeningPauseIsIgnored)
{
    for (const QString& model : kAlarmModels) {
        for (const QString caption : {"Stop Detect", "Detect"}) {
            SCOPED_TRACE((model + " " + caption).toStdString());
            Bench b;
            addAlarm(b, model);
            auto d = openAlarm(b, model, true);
            auto* stop = child<QPushButton>(*d, "cmdStopDetect");
            if (caption == "Detect") {
                // Stopped, then closed: the button keeps "Detect" for the next opening.
                b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), {{passes(*d, 1), [&] { stop->click(); }}});
                child<QPushButton>(*d, "cmdextralexit")->click();
                ASSERT_EQ(stop->text(), "Detect");
                b.sim.port().clearTranscript();
            }
            const int passesBefore = d->readerPasses();
            QStringList sentInPause;
            QString captionAfterClick, captionPolling;
            int ranges = -1, range = -1;
            bool wide = false;
            b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                           {{always(),
                             [&] {
                                 sentInPause = b.sim.port().transcript();
                                 dlgtest::click(*d, "cmdStopDetect");
                                 captionAfterClick = stop->text();
                             }},
                            {passes(*d, passesBefore + 1), [&] {
                                 captionPolling = stop->text();
                                 ranges = child<QComboBox>(*d, "cmbRANGE")->count();
                                 range = child<QComboBox>(*d, "cmbRANGE")->currentIndex();
                                 wide = d->width() == zr::twips(9900) - 3;
                                 // Polling: Setting, Extend Control and the name box held.
                                 expectPanelControls(*d, false, false, false);
                                 EXPECT_TRUE(child<QWidget>(*d, "AIstatus")->isEnabled());
                                 dlgtest::click(*d, "cmdextralexit");
                             }}});
            // The click came in the pause between the LED source read and the limits.
            EXPECT_EQ(sentInPause, frames(openingReads(model).mid(0, 2)));
            EXPECT_EQ(captionAfterClick, caption);
            EXPECT_EQ(captionPolling, caption);
            EXPECT_EQ(ranges, rangeRows(model));
            EXPECT_EQ(range, 0);
            EXPECT_TRUE(wide);
            // One opening's reads, no second opening.
            EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads(model)));
            expectExtendClosed(*d);
            EXPECT_EQ(stop->text(), caption);
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

// ---------------------------------------------------------------------------
// Alarm limits of a module whose range code is in no row of the list: the
// row the user picks gives the pattern, the limits and the message.

TEST(AlarmFaults, LimitSetForARangeOfNoRowTakesThePickedRow)
{
    const auto outOfRange = [](const QString& bounds) {
        return "Sorry! The value is out of range, please fix it to " + bounds;
    };
    const QString kType = QStringLiteral("-270~1372\u2103(K type)");
    const QString any = QStringLiteral("*");  // whether and how the user is told is not settled here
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
        QString message;  // "" = none
        QString boxAfter; // "" = not checked
    } cases[] = {
        {"6412, mV row", "6412", "20", false, "-500 ~ +500mV", true, "+", "100", "@01HI+100.00", true, kSuccess, ""},
        {"6414, V row, checksum", "6414", "20", true, "-10 ~ +10V", false, "-", "5", "@01LO-05.000", false,
         k6414Success, ""},
        {"6412, above the picked row", "6412", "20", false, "-5 ~ +5V", true, "+", "6", "", false,
         outOfRange("-5.0000 ~ +5.0000"), "11.111"},
        {"6411, K row", "6411", "17", false, kType, true, "+", "10", "@01HI+0010.0", false, kSuccess, ""},
        {"6411, mV row, checksum", "6411", "17", true, "-15mV ~ +15mV", false, "-", "15", "@01LO-15.000", false,
         kSuccess, ""},
        {"6411, above the K row", "6411", "17", false, kType, true, "+", "1373", "", false,
         outOfRange("-0270.0 ~ +1372.0"), "11.111"},
        {"6411, nothing picked", "6411", "17", false, "", true, "+", "1", "", false, any, ""},
        {"6414, nothing picked", "6414", "20", false, "", false, "-", "1", "", false, any, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = addScriptedAlarm(b, c.model, c.checksum);
        m.setTypeCode(c.type);
        m.setHighLimit("+11.111");
        m.setLowLimit("-22.222");
        if (c.scriptAck)
            m.replies[c.sent] = "!01";
        auto d = openAlarm(b, c.model, true);
        const QString box = c.high ? "txtHighAlarm" : "txtLowAlarm";
        QString after;
        int rangeBefore = 0;
        QStringList sent;
        b.whileDetecting(*d, [&] {
            rangeBefore = child<QComboBox>(*d, "cmbRANGE")->currentIndex();
            if (!c.picked.isEmpty())
                dlgtest::choose(*d, "cmbRANGE", c.picked);
            dlgtest::choose(*d, c.high ? "cmbHigh" : "cmbLow", c.sign);
            dlgtest::setText(*d, box, c.entry);
            b.sim.port().clearTranscript();
            dlgtest::click(*d, c.high ? "cmdHighalarmSet" : "cmdLowalarmSet");
            after = text(*d, box);
            sent = withoutPolls(b.sim.port().transcript());
        });
        EXPECT_EQ(rangeBefore, -1);  // the module's range selects no row
        if (c.sent.isEmpty()) {
            EXPECT_EQ(sent, QStringList{});
            EXPECT_FALSE(d->isClosing());
            EXPECT_EQ(m.highLimit(), "+11.111");
            EXPECT_EQ(m.lowLimit(), "-22.222");
        } else {
            EXPECT_EQ(sent, framed({c.sent}, c.checksum));
            if (!c.scriptAck) {
                EXPECT_EQ(c.high ? m.highLimit() : m.lowLimit(), c.sent.mid(5));
            }
            EXPECT_TRUE(d->isClosing());
        }
        if (c.message != any) {
            EXPECT_EQ(b.boxes.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
            if (b.boxes.boxes.size() == 1) {
                EXPECT_EQ(b.boxes.boxes[0].title, c.sent.isEmpty() ? "Error message!" : "Note!");
                EXPECT_EQ(b.boxes.boxes[0].icon, c.sent.isEmpty() ? zr::Icon::Error : zr::Icon::Information);
            }
        }
        if (!c.boxAfter.isEmpty()) {
            EXPECT_EQ(after, c.boxAfter);
        }
    }
}

// ---------------------------------------------------------------------------
// Writes whose effect the window shows: the stored power-on and safe values
// (their tab lamps), the LED source option, the mapping switch.  The window
// shows the new state only after "!"; after "?" or silence it shows what it
// showed before, and the user is told.

enum class Control { PowerOn, Safe, LedSource, Mapping };

const char* controlName(Control c)
{
    switch (c) {
    case Control::PowerOn: return "power-on value";
    case Control::Safe: return "safe value";
    case Control::LedSource: return "LED source";
    case Control::Mapping: return "mapping switch";
    }
    return "";
}

// What the window shows of the control.
QStringList shownOf(zr::AIOAlarmSetup& d, Control c)
{
    switch (c) {
    case Control::PowerOn:
    case Control::Safe:
        return {text(d, "PP"), text(d, "SS"), lampState(d, "imgDO01"), lampState(d, "imgDO11"),
                lampState(d, "imgDO02"), lampState(d, "imgDO12")};
    case Control::LedSource:
        return {child<QRadioButton>(d, "optLed(1)")->isChecked() ? "module" : "-",
                child<QRadioButton>(d, "optLed(2)")->isChecked() ? "host" : "-",
                child<QLineEdit>(d, "txtLED")->isEnabled() ? "box on" : "box off",
                dlgtest::isEnabled(d, "cmdLEDSET") ? "set on" : "set off"};
    case Control::Mapping: {
        const MappingTab t = mappingTabOf(d);
        return {t.checked ? "on" : "off", t.setEnabled ? "set on" : "set off", t.formula ? "formula" : "-"};
    }
    }
    return {};
}

TEST(AlarmFaults, WritesShowTheirEffectOnlyAfterTheModulesAck)
{
    struct Row {
        Control control;
        QString command;      // without checksum
        QStringList before;   // what the window shows before the user acts
        QStringList acked;    // after "!" (the stored values: once their tab is clicked)
    };
    const Row rows[] = {
        // DO0 on, DO1 off; power-on "00", safe "02".
        {Control::PowerOn, "~0150102", {"00", "02", "off", "off", "off", "on"},
         {"01", "02", "on", "off", "off", "on"}},
        {Control::Safe, "~0150001", {"00", "02", "off", "off", "off", "on"},
         {"00", "01", "off", "off", "on", "off"}},
        {Control::LedSource, "$0182", {"module", "-", "box off", "set off"}, {"-", "host", "box on", "set on"}},
        {Control::Mapping, "$01A1", {"off", "set on", "-"}, {"on", "set off", "formula"}},
    };
    for (const Row& row : rows) {
        for (const QString& model : kAlarmModels) {
            if (row.control == Control::Mapping && model != "6414")
                continue;
            for (Reply reply : kReplies) {
                const bool checksum = model == "6411";
                SCOPED_TRACE(model.toStdString() + " " + controlName(row.control) + ", " + replyName(reply));
                Bench b;
                auto& m = addScriptedAlarm(b, model, checksum);
                m.setOutputs(1);
                m.setPowerOnValue(0);
                m.setSafeValue(2);
                m.setLedSource(1);
                m.setMappingEnabled(false);
                scriptReply(m, row.command, reply);
                auto d = openAlarm(b, model, true);
                QStringList before, rightAfter, after, sent;
                b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), {{passes(*d, 1), [&] {
                    before = shownOf(*d, row.control);
                    b.sim.port().clearTranscript();
                    switch (row.control) {
                    case Control::PowerOn: dlgtest::click(*d, "cmdPoweron"); break;
                    case Control::Safe: dlgtest::click(*d, "cmdSafe"); break;
                    case Control::LedSource: child<QRadioButton>(*d, "optLed(2)")->click(); break;
                    case Control::Mapping: child<QCheckBox>(*d, "chkLinearMapping")->click(); break;
                    }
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
                const bool acked = reply == Reply::Ack;
                switch (row.control) {
                case Control::PowerOn: EXPECT_EQ(m.powerOnValue(), acked ? 1 : 0); break;
                case Control::Safe: EXPECT_EQ(m.safeValue(), acked ? 1 : 2); break;
                case Control::LedSource: EXPECT_EQ(m.ledSource(), acked ? 2 : 1); break;
                case Control::Mapping: EXPECT_EQ(m.mappingEnabled(), acked); break;
                }
                EXPECT_FALSE(d->isClosing());
            }
        }
    }
}

TEST(AlarmFaults, ReadsSetTheseControlsWithoutWriting)
{
    // Each opening of the panel sets the controls from the module, which
    // changed in between; nothing goes back to the module, nobody is told.
    for (const QString& model : kAlarmModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addAlarm(b, model);
        m.setPowerOnValue(3);
        m.setSafeValue(1);
        m.setLedSource(2);
        m.setMappingEnabled(true);
        auto d = openAlarm(b, model, true);
        QStringList first, second;
        auto look = [&] {
            QStringList seen = shownOf(*d, Control::PowerOn) + shownOf(*d, Control::LedSource);
            if (model == "6414")
                seen += shownOf(*d, Control::Mapping);
            return seen;
        };
        b.whileDetecting(*d, [&] { first = look(); });
        m.setPowerOnValue(0);
        m.setSafeValue(2);
        m.setLedSource(1);
        m.setMappingEnabled(false);
        b.whileDetecting(*d, [&] { second = look(); }, d->readerPasses() + 1);
        QStringList firstExpected{"03", "01", "on", "on", "on", "off", "-", "host", "box on", "set on"};
        QStringList secondExpected{"00", "02", "off", "off", "off", "on", "module", "-", "box off", "set off"};
        if (model == "6414") {
            firstExpected += QStringList{"on", "set off", "formula"};
            secondExpected += QStringList{"off", "set on", "-"};
        }
        EXPECT_EQ(first, firstExpected);
        EXPECT_EQ(second, secondExpected);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads(model) + openingReads(model)));
        EXPECT_EQ(m.mappingSwitches(), QStringList{});
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

}  // namespace
