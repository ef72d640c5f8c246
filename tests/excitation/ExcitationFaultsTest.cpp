// Faults of the excitation dialogs (6416P, 6416) that a user meets against a
// module: an output click after the watchdog question, Stop Detect clicked
// while the Extend panel is still opening, an alarm limit for a module whose
// range is in none of the list's rows, and the writes whose effect the
// window shows (stored output values, LED source, excitation voltage,
// mapping switch, channel).
#include "ExcitationBench.h"

#include "tests/alarm/FaultsBench.h"

using namespace exctest;
using faultstest::expectTold;
using faultstest::kReplies;
using faultstest::Reply;
using faultstest::replyName;
using faultstest::scriptReply;
using faultstest::withoutRepeats;

namespace {

// The 6416 with its checksum on, the 6416P with it off.
bool checksumOf(const QString& model) { return model != "6416P"; }

// The user drags the slider to `position` and lets it go.
void moveSlider(QObject& d, int position)
{
    auto* slider = child<QSlider>(d, "Slider1");
    slider->setSliderDown(true);
    slider->setValue(position);
    slider->setSliderDown(false);
}

// ---------------------------------------------------------------------------
// An output click while the module reports a watchdog time-out: the question
// first, then the activation that its closing raises (and after Yes the
// watchdog dialog), and only then the two output writes, which still go out.

TEST(ExcitationFaults, OutputClickAfterTheWatchdogQuestionWritesAfterTheActivation)
{
    for (const QString& model : kModels) {
        for (bool yes : {false, true}) {
            const bool checksum = checksumOf(model);
            SCOPED_TRACE((model + (yes ? " Yes" : " No")).toStdString());
            Bench b;
            auto& m = addModule(b, model, 1, checksum);
            m.setOutputs(0);
            m.setSafeValue(0);
            m.setWatchdogTimeout(true);
            auto d = openDialog(b, model);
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
                                 clickLamp(*d, 1);
                                 dlgtest::click(*d, "cmdextralexit");
                             }}});
            EXPECT_TRUE(dlgtest::waitActivations(*d, activations + (yes ? 2 : 1)));
            EXPECT_EQ(lampsBefore, (QStringList{"off", "off", "off", "off"}));
            EXPECT_EQ(b.modals.opened,
                      yes ? (QStringList{"msgForm", "msgForm", "Watchdogform"}) : (QStringList{"msgForm", "msgForm"}));
            EXPECT_EQ(sentWhenAsked, QStringList{""});
            const QString configRead = framed({"$012"}, checksum).first();
            const QStringList t = withoutRepeats(withoutPolls(b.sim.port().transcript()), configRead);
            const QStringList watchdog = yes ? QStringList{"~010", "~012", "~011"} : QStringList{};
            EXPECT_EQ(t, framed(QStringList{"$012"} + watchdog + QStringList{"@01DO02", "@01DO10"}, checksum));
            EXPECT_EQ(m.outputWrites(), (QStringList{"02", "10"}));
            if (yes) {
                EXPECT_EQ(m.outputs(), 0x02);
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

TEST(ExcitationFaults, StopDetectDuringTheOpeningPauseIsIgnored)
{
    for (const QString& model : kModels) {
        for (const QString caption : {"Stop Detect", "Detect"}) {
            SCOPED_TRACE((model + " " + caption).toStdString());
            Bench b;
            addModule(b, model);
            auto d = openDialog(b, model);
            auto* stop = child<QPushButton>(*d, "cmdStopDetect");
            if (caption == "Detect") {
                b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), {{passes(*d, 1), [&] { stop->click(); }}});
                child<QPushButton>(*d, "cmdextralexit")->click();
                ASSERT_EQ(stop->text(), "Detect");
                b.sim.port().clearTranscript();
            }
            const int passesBefore = d->readerPasses();
            QStringList sentInPause;
            QString captionAfterClick, captionPolling, channel;
            int ranges = -1, range = -1;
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
                                 if (model != "6416P")
                                     channel = text(*d, "cmbAIChannel");
                                 expectPanelControls(*d, false, false, false);
                                 EXPECT_TRUE(child<QWidget>(*d, "AIstatus")->isEnabled());
                                 dlgtest::click(*d, "cmdextralexit");
                             }}});
            EXPECT_EQ(sentInPause, frames(panelReads(model).mid(0, 2)));
            EXPECT_EQ(captionAfterClick, caption);
            EXPECT_EQ(captionPolling, caption);
            EXPECT_EQ(ranges, 7);
            EXPECT_EQ(range, 0);
            if (model != "6416P") {
                EXPECT_EQ(channel, "Channel 0");
            }
            EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(panelReads(model)));
            EXPECT_EQ(stop->text(), caption);
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

// ---------------------------------------------------------------------------
// Alarm limits of a module whose range code is in no row of the list: the
// row the user picks gives the pattern, the limits and the message.

TEST(ExcitationFaults, LimitSetForARangeOfNoRowTakesThePickedRow)
{
    const QString any = QStringLiteral("*");  // whether and how the user is told is not settled here
    struct {
        QString what;
        QString model;
        QString picked;  // "" = none
        bool high;
        QString sign, entry;
        QString sent;     // without checksum; "" = nothing sent
        bool scriptAck;   // the module's own range would refuse the value: it is acknowledged by script
        QString message;
        QString boxAfter;
    } cases[] = {
        {"mV row", "6416P", "-500 ~ +500mV", true, "+", "100", "@01HI+100.00", true, kLimitSuccess, "100.00"},
        {"mV row, checksum", "6416", "-15 ~ +15mV", false, "-", "5", "@01LO-05.000", false, kLimitSuccess, "05.000"},
        {"above the picked row", "6416P", "-2.5  ~ +2.5V", true, "+", "3", "", false,
         "Sorry! The value is out of range, please fix it to -2.5000 ~ +2.5000", "11.111"},
        {"nothing picked", "6416", "", true, "+", "1", "", false, any, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + ": " + c.what).toStdString());
        Bench b;
        const bool checksum = checksumOf(c.model);
        auto& m = addModule(b, c.model, 1, checksum);
        m.setTypeCode("07");
        m.setHighLimit("+11.111");
        m.setLowLimit("-22.222");
        if (c.scriptAck)
            m.replies[c.sent] = "!01";
        auto d = openDialog(b, c.model);
        const QString box = c.high ? "txtHighAlarm" : "txtLowAlarm";
        QString after;
        int rangeBefore = 0;
        QStringList sent;
        bool open = false;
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
            open = !d->isClosing() && d->width() > zr::twips(9000);
        });
        EXPECT_EQ(rangeBefore, -1);  // the module's range selects no row
        EXPECT_EQ(sent, c.sent.isEmpty() ? QStringList{} : framed({c.sent}, checksum));
        if (!c.sent.isEmpty() && !c.scriptAck) {
            EXPECT_EQ(c.high ? m.highLimit() : m.lowLimit(), c.sent.mid(5));
        }
        // An accepted limit leaves the dialog and the panel open here.
        EXPECT_TRUE(open);
        if (c.message != any) {
            EXPECT_EQ(b.boxes.texts(), QStringList{c.message});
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

QStringList shownOf(zr::AioSetupDialog& d, Control c)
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

void act(zr::AioSetupDialog& d, Control c)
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

TEST(ExcitationFaults, WritesShowTheirEffectOnlyAfterTheModulesAck)
{
    struct Row {
        Control control;
        QString command;      // without checksum
        QStringList before;   // what the window shows before the user acts
        QStringList acked;    // after "!" (the stored values: once their tab is clicked)
    };
    const QStringList p05 = {"on", "off", "on", "off"}, p0A = {"off", "on", "off", "on"},
                      p00 = {"off", "off", "off", "off"};
    // Outputs DO1 and DO3 on; power-on "05", safe "00"; the module's excitation 3 V.
    const Row rows[] = {
        {Control::PowerOn, "~0150A00", QStringList{"05", "00"} + p05 + p00, QStringList{"0A", "00"} + p0A + p00},
        {Control::Safe, "~015050A", QStringList{"05", "00"} + p05 + p00, QStringList{"05", "0A"} + p05 + p0A},
        {Control::LedSource, "$0182", {"module", "-", "box off", "set off"}, {"-", "host", "box on", "set on"}},
        {Control::Voltage, "$017+07.000", {"3", "+03.000"}, {"7", "+07.000"}},
        {Control::Mapping, "@01A1", {"off", "set on", "-"}, {"on", "set off", "formula"}},
        {Control::Channel, "$0131", {"Channel 0", "Analog Input Channel 0 :"},
         {"Channel 1", "Analog Input Channel 1 :"}},
    };
    for (const Row& row : rows) {
        for (const QString& model : kModels) {
            if ((row.control == Control::Mapping && model != "6416P") ||
                (row.control == Control::Channel && model == "6416P"))
                continue;
            for (Reply reply : kReplies) {
                const bool checksum = checksumOf(model);
                SCOPED_TRACE(model.toStdString() + " " + controlName(row.control) + ", " + replyName(reply));
                Bench b;
                auto& m = addModule(b, model, 1, checksum);
                m.setOutputs(0x0A);
                m.setPowerOnValue(0x05);
                m.setSafeValue(0x00);
                m.setLedSource(1);
                m.setExcitation(3);
                m.setMappingEnabled(false);
                m.setChannel(0);
                scriptReply(m, row.command, reply);
                auto d = openDialog(b, model);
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
                const bool acked = reply == Reply::Ack;
                switch (row.control) {
                case Control::PowerOn: EXPECT_EQ(m.powerOnValue(), acked ? 0x0A : 0x05); break;
                case Control::Safe: EXPECT_EQ(m.safeValue(), acked ? 0x0A : 0x00); break;
                case Control::LedSource: EXPECT_EQ(m.ledSource(), acked ? 2 : 1); break;
                case Control::Voltage: EXPECT_EQ(m.excitation(), acked ? 7.0 : 3.0); break;
                case Control::Mapping: EXPECT_EQ(m.mappingEnabled(), acked); break;
                case Control::Channel: EXPECT_EQ(m.channel(), acked ? 1 : 0); break;
                }
                EXPECT_FALSE(d->isClosing());
            }
        }
    }
}

TEST(ExcitationFaults, ReadsSetTheseControlsWithoutWriting)
{
    // Each opening of the panel sets the controls from the module, which
    // changed in between; nothing goes back to the module, nobody is told.
    for (const QString& model : kModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addModule(b, model, 1, checksumOf(model));
        m.setPowerOnValue(0x0F);
        m.setSafeValue(0x05);
        m.setLedSource(2);
        m.setExcitation(7);
        m.setMappingEnabled(true);
        m.setChannel(1);
        auto d = openDialog(b, model);
        const Control last = model == "6416P" ? Control::Mapping : Control::Channel;
        auto look = [&] {
            return shownOf(*d, Control::PowerOn) + shownOf(*d, Control::LedSource) + shownOf(*d, Control::Voltage) +
                   shownOf(*d, last);
        };
        QStringList first, second;
        b.whileDetecting(*d, [&] { first = look(); });
        m.setPowerOnValue(0x00);
        m.setSafeValue(0x0A);
        m.setLedSource(1);
        m.setExcitation(2);
        m.setMappingEnabled(false);
        m.setChannel(0);
        b.whileDetecting(*d, [&] { second = look(); }, d->readerPasses() + 1);
        const QStringList pF = {"on", "on", "on", "on"}, p05 = {"on", "off", "on", "off"},
                          p00 = {"off", "off", "off", "off"}, p0A = {"off", "on", "off", "on"};
        QStringList firstExpected = QStringList{"0F", "05"} + pF + p05 +
                                    QStringList{"-", "host", "box on", "set on", "7", "+07.000"};
        QStringList secondExpected = QStringList{"00", "0A"} + p00 + p0A +
                                     QStringList{"module", "-", "box off", "set off", "2", "+02.000"};
        if (last == Control::Mapping) {
            firstExpected += QStringList{"on", "set off", "formula"};
            secondExpected += QStringList{"off", "set on", "-"};
        } else {
            firstExpected += QStringList{"Channel 1", "Analog Input Channel 1 :"};
            secondExpected += QStringList{"Channel 0", "Analog Input Channel 0 :"};
        }
        EXPECT_EQ(first, firstExpected);
        EXPECT_EQ(second, secondExpected);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()),
                  framed(panelReads(model) + panelReads(model), checksumOf(model)));
        EXPECT_EQ(m.excitationWrites(), QStringList{});
        EXPECT_EQ(m.mappingSwitches(), QStringList{});
        EXPECT_EQ(m.channelSelects(), QStringList{});
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

}  // namespace
