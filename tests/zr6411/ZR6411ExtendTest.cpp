// The 6411 dialog's Extend panel: what its opening reads and shows (the range
// table, units, limits, stored output values, LED source), the watchdog
// question, the alarm modes from the poll and from the user, Stop Detect and
// Close extend.
#include "Bench6411.h"

#include "dialogs/common/Watchdogform.h"
#include "sim/BusFile.h"

using namespace zr6411test;

namespace {

QStringList items(QObject& d, const QString& list)
{
    QStringList out;
    auto* box = child<QComboBox>(d, list);
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

TEST(ZR6411Extend, OpeningShowsTheModuleWithoutWritingBack)
{
    struct {
        QString what;
        bool checksum;
        QString type;
        int ff;
        double reading;
        int led;   // the module's LED source
        int mode;  // the module's alarm mode
        int powerOn, safe;
        QString range;  // "" = no row selected
        QString format, rejection, value;
        QStringList alarm;  // high sign, high, low sign, low
        QStringList lamps;  // power-on DO0 DO1, safe DO0 DO1
    } cases[] = {
        {"volts", false, "05", 0x00, 1.25, 1, 0, 2, 3, rangeText("05"), "Engineer Unit", "60Hz", "+1.2500V",
         {"+", "2.5000", "-", "2.5000"}, {"off", "on", "on", "on"}},
        {"milliamperes", false, "06", 0x00, -12.5, 1, 0, 0, 1, rangeText("06"), "Engineer Unit", "60Hz", "-12.500mA",
         {"+", "20.000", "-", "20.000"}, {"off", "off", "on", "off"}},
        {"J type in percent, checksum", true, "0E", 0xC1, 380, 2, 2, 1, 0, rangeText("0E"), "Percent(%)", "50Hz",
         "+050.00%", {"+", "760.00", "-", "210.00"}, {"on", "off", "off", "off"}},
        {"C type in two's complement", false, "16", 0x02, 2320, 2, 1, 3, 3, rangeText("16"), "2's Complement",
         "60Hz", "7FFF", {"+", "2320.0", "+", "0000.0"}, {"on", "on", "on", "on"}},
        // A type of no row: nothing selected, the unit label keeps its text.
        {"type 17", false, "17", 0x00, 1.0, 1, 0, 0, 0, "", "Engineer Unit", "60Hz", "+01.000type",
         {"+", "15.000", "-", "15.000"}, {"off", "off", "off", "off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = add6411(b, 1, c.checksum);
        m.setTypeCode(c.type);
        m.setDataFormat(c.ff);
        m.setReading(c.reading);
        m.setLedSource(c.led);
        m.setPowerOnValue(c.powerOn);
        m.setSafeValue(c.safe);
        m.setAlarmMode(c.mode);
        m.setHighLimit(c.alarm[0] + c.alarm[1]);
        m.setLowLimit(c.alarm[2] + c.alarm[3]);
        auto d = open6411(b, true);
        QStringList ranges, formats, rejections, signs, alarm, lamps;
        QString range, format, rejection, value, copy;
        bool host = false, ledBox = false, latch = false, momentary = false, wide = false, alarmShown = false;
        b.whileDetecting(
            *d,
            [&] {
                ranges = items(*d, "cmbRANGE");
                formats = items(*d, "cmbDATAFORMAT");
                rejections = items(*d, "cmbRejection");
                signs = items(*d, "cmbHigh");
                range = child<QComboBox>(*d, "cmbRANGE")->currentIndex() < 0 ? "" : text(*d, "cmbRANGE");
                format = text(*d, "cmbDATAFORMAT");
                rejection = text(*d, "cmbRejection");
                value = text(*d, "txtAI");
                copy = shown(*d, "Text2") && shown(*d, "Label19(9)") ? text(*d, "Text2") : "(hidden)";
                alarm << text(*d, "cmbHigh") << text(*d, "txtHighAlarm") << text(*d, "cmbLow")
                      << text(*d, "txtLowAlarm");
                for (const char* l : {"imgDO01", "imgDO11", "imgDO02", "imgDO12"})
                    lamps << lampState(*d, l);
                host = child<QRadioButton>(*d, "optLed(2)")->isChecked();
                ledBox = child<QLineEdit>(*d, "txtLED")->isEnabled() && dlgtest::isEnabled(*d, "cmdLEDSET");
                latch = child<QCheckBox>(*d, "chkLatchAlarm")->isChecked();
                momentary = child<QCheckBox>(*d, "chkMomentaryAlarm")->isChecked();
                alarmShown = shown(*d, "Label19(7)") && shown(*d, "imgHighAlarm") && !shown(*d, "cmdPoweron");
                wide = d->width() == zr::twips(9900) - 3;
                // Extend Control and Setting are held while the panel is open.
                expectPanelControls(*d, false, false, false);
            },
            2);
        QStringList rangeTexts;
        for (const RangeRow& r : rangeRows())
            rangeTexts << r.text;
        EXPECT_EQ(ranges, rangeTexts);
        EXPECT_EQ(formats, (QStringList{"Engineer Unit", "Percent(%)", "2's Complement"}));
        EXPECT_EQ(rejections, (QStringList{"60Hz", "50Hz"}));
        EXPECT_EQ(signs, (QStringList{"+", "-"}));
        EXPECT_EQ(range, c.range);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(rejection, c.rejection);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(copy, c.value);
        EXPECT_EQ(alarm, c.alarm);
        EXPECT_EQ(lamps, c.lamps);
        EXPECT_EQ(host, c.led == 2);
        EXPECT_EQ(ledBox, c.led == 2);
        EXPECT_EQ(latch, c.mode == 2);
        EXPECT_EQ(momentary, c.mode == 1);
        EXPECT_EQ(alarmShown, c.mode != 0);
        EXPECT_TRUE(wide);
        // The module's LED source and alarm mode are shown, never sent back.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), framed(openingReads(), c.checksum));
        EXPECT_EQ(m.alarmCommands(), QStringList{});
        EXPECT_EQ(m.ledSource(), c.led);
        EXPECT_TRUE(b.boxes.boxes.empty());
        // Close extend: narrow again, lists emptied, the configuration panel back.
        EXPECT_EQ(d->width(), zr::twips(4020) - 3);
        EXPECT_EQ(child<QComboBox>(*d, "cmbRANGE")->count(), 0);
        EXPECT_TRUE(child<QWidget>(*d, "Text2")->isHidden());
        expectPanelControls(*d, true, true, true);
    }
}

TEST(ZR6411Extend, LedSourceTakenOnlyFromOneOrTwo)
{
    struct {
        QString what;
        QString reply;  // to $018; "" = none
        bool groupShown;
    } cases[] = {
        {"source 3", "!013", true},
        {"letter", "!01X", true},
        {"no reply", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        addScripted(b, {{"$8", c.reply}});
        auto d = open6411(b, true);
        bool group = false, host = true;
        clickLoopingSlow(*d, "cmdControl", {{passes(*d, 1), [&] {
            group = shown(*d, "optLed(1)") && shown(*d, "optLed(2)") && shown(*d, "txtLED") &&
                    shown(*d, "cmdLEDSET");
            host = child<QRadioButton>(*d, "optLed(2)")->isChecked();
            dlgtest::click(*d, "cmdextralexit");
        }}});
        EXPECT_EQ(group, c.groupShown);
        EXPECT_FALSE(host);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads()));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// ---------------------------------------------------------------------------
// The watchdog question

TEST(ZR6411Watchdog, QuestionOnOpeningThePanel)
{
    // When the question closes, the dialog's activation runs (and opens the
    // watchdog dialog after a Yes) before the panel is filled.  The activation
    // that follows the watchdog dialog may come at any point.
    struct {
        QString what;
        bool checksum;
        bool timedOut;
        bool yes;
        QStringList windows;
        QStringList sent;  // without polls and without a second activation's read
        int activations;   // after the first
    } cases[] = {
        {"time-out, Yes", false, true, true, {"msgForm", "Watchdogform"},
         QStringList{"~010", "$012", "~010", "~012"} + openingReads().mid(1), 2},
        {"time-out, No, checksum", true, true, false, {"msgForm"},
         QStringList{"~010", "$012"} + openingReads().mid(1), 1},
        {"no time-out", false, false, false, {}, openingReads(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = add6411(b, 1, c.checksum);
        m.setWatchdogTimeout(c.timedOut);
        auto d = open6411(b, true);
        QString question, id;
        bool narrowWhenAsked = false;
        b.modals.on("msgForm", [&](QDialog& w) {
            question = child<QLabel>(w, "Label1")->text();
            narrowWhenAsked = d->width() < zr::twips(9900) - 3;
            child<QPushButton>(w, c.yes ? "cmdYes" : "cmdNo")->click();
        });
        b.modals.on("Watchdogform", [&](QDialog& w) {
            EXPECT_TRUE(dlgtest::pumpUntil([&] { return static_cast<zr::Watchdogform&>(w).activated(); }));
            id = child<QLabel>(w, "lblID")->text();
            w.reject();
        });
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 1 + c.activations; },
                         [&] { dlgtest::click(*d, "cmdextralexit"); }}});
        EXPECT_EQ(b.modals.opened, c.windows);
        const QString configRead = framed({"$012"}, c.checksum).first();
        QStringList t = withoutPolls(b.sim.port().transcript());
        EXPECT_EQ(t.count(configRead), c.activations);
        for (int i = int(t.indexOf(configRead)) + 1; i > 0 && i < t.size();)
            t[i] == configRead ? void(t.removeAt(i)) : void(++i);
        EXPECT_EQ(t, framed(c.sent, c.checksum));
        if (c.timedOut) {
            EXPECT_EQ(question, "The 6411's Host Watchdog timeout already set....");
            EXPECT_TRUE(narrowWhenAsked);
            EXPECT_EQ(child<QLabel>(*d, "WDT")->text(), "enable");
        }
        if (c.yes) {
            EXPECT_EQ(id, "01");
            EXPECT_EQ(child<QLabel>(*d, "lblWDTstatus")->text(), "");
        }
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

TEST(ZR6411Watchdog, LampClickAsksAndWritesAfterNo)
{
    Bench b;
    auto& m = add6411(b);
    m.setWatchdogTimeout(true);
    auto d = open6411(b, true);
    b.modals.on("msgForm", [&](QDialog& w) { child<QPushButton>(w, "cmdNo")->click(); });
    QString sentBeforeAnswer;
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 2; },
                     [&] {
                         b.sim.port().clearTranscript();
                         b.modals.on("msgForm", [&](QDialog& w) {
                             sentBeforeAnswer = withoutPolls(b.sim.port().transcript()).join(",");
                             child<QPushButton>(w, "cmdNo")->click();
                         });
                         clickLamp(*d, "imgDO1");
                         dlgtest::click(*d, "cmdextralexit");
                     }}});
    EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "msgForm"}));
    EXPECT_EQ(sentBeforeAnswer, "");
    EXPECT_EQ(m.outputWrites(), QStringList{"02"});
    EXPECT_TRUE(withoutPolls(b.sim.port().transcript()).contains(frames({"@01DO02"}).first()));
}

// ---------------------------------------------------------------------------
// Alarm modes

TEST(ZR6411AlarmModes, FollowTheModuleWithoutCommands)
{
    Bench b;
    auto& m = add6411(b);
    m.setTypeCode("0F");
    m.setLowLimit("+0100.0");
    m.setReading(20);  // below the low limit: the low alarm (DO0) fires
    auto d = open6411(b, true);
    auto* momentary = child<QCheckBox>(*d, "chkMomentaryAlarm");
    auto* latch = child<QCheckBox>(*d, "chkLatchAlarm");
    struct Seen {
        bool momentary, latch, layoutOn;
        QString lowLamp;
    };
    std::vector<Seen> seen;
    auto look = [&] {
        seen.push_back({momentary->isChecked(), latch->isChecked(),
                        shown(*d, "Label10") && shown(*d, "Label19(8)") && !shown(*d, "cmdSafe") &&
                            text(*d, "Label6") == "Alarm already enable, so the DO status can't be change...",
                        lampState(*d, "imgLowAlarm")});
    };
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{passes(*d, 1), [&] { m.setAlarmMode(1); }},
                    {passes(*d, 3), [&] { look(); m.setAlarmMode(2); }},
                    {passes(*d, 5), [&] { look(); m.setAlarmMode(0); }},
                    {passes(*d, 7), [&] { look(); dlgtest::click(*d, "cmdextralexit"); }}});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[0].momentary && !seen[0].latch && seen[0].layoutOn);
    EXPECT_EQ(seen[0].lowLamp, "on");
    EXPECT_TRUE(!seen[1].momentary && seen[1].latch && seen[1].layoutOn);
    EXPECT_TRUE(!seen[2].momentary && !seen[2].latch && !seen[2].layoutOn);
    EXPECT_EQ(seen[2].lowLamp, "off");
    EXPECT_TRUE(child<QLabel>(*d, "Label19(8)")->isHidden());
    EXPECT_TRUE(shown(*d, "cmdPoweron"));
    EXPECT_EQ(text(*d, "Label6"), "");
    // Nothing of what the loop saw went back to the module.
    EXPECT_EQ(m.alarmCommands(), QStringList{});
    EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads()));
}

TEST(ZR6411AlarmModes, UserClicksSendTheirCommands)
{
    struct {
        QString what;
        bool checksum;
        int mode;       // the module's mode at the start
        QString click;  // the box clicked
        QStringList sent;
        bool momentary, latch, layoutOn;
        int modeAfter;
    } cases[] = {
        {"off to momentary", false, 0, "chkMomentaryAlarm", {"@01EAM"}, true, false, true, 1},
        {"momentary to latch", true, 1, "chkLatchAlarm", {"@01DA", "@01EAL"}, false, true, true, 2},
        {"latch to momentary", false, 2, "chkMomentaryAlarm", {"@01DA", "@01EAM"}, true, false, true, 1},
        {"latch off", true, 2, "chkLatchAlarm", {"@01DA"}, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = add6411(b, 1, c.checksum);
        m.setAlarmMode(c.mode);
        auto d = open6411(b, true);
        bool momentary = false, latch = false, layoutOn = false, powerOnShown = false;
        b.whileDetecting(
            *d,
            [&] {
                child<QCheckBox>(*d, c.click)->click();
                momentary = child<QCheckBox>(*d, "chkMomentaryAlarm")->isChecked();
                latch = child<QCheckBox>(*d, "chkLatchAlarm")->isChecked();
                layoutOn = text(*d, "Label6") == "Alarm already enable, so the DO status can't be change..." &&
                           shown(*d, "Label14") && shown(*d, "imgLowAlarm");
                powerOnShown = shown(*d, "cmdPoweron") && shown(*d, "cmdSafe");
            },
            2);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(5), framed(c.sent, c.checksum));
        EXPECT_EQ(momentary, c.momentary);
        EXPECT_EQ(latch, c.latch);
        EXPECT_EQ(layoutOn, c.layoutOn);
        EXPECT_EQ(powerOnShown, !c.layoutOn);
        EXPECT_EQ(m.alarmMode(), c.modeAfter);
    }
}

TEST(ZR6411Counter, ClearSendsAndTheLoopShowsIt)
{
    Bench b;
    auto& m = add6411(b);
    m.setInput(false);
    m.setEventCount(123);
    auto d = open6411(b, true);
    QString before, after;
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{passes(*d, 1),
                     [&] {
                         before = text(*d, "txtCounter");
                         dlgtest::click(*d, "cmdClearEventcounter");
                     }},
                    {[&] { return text(*d, "txtCounter") == "0"; },
                     [&] {
                         after = text(*d, "txtCounter");
                         dlgtest::click(*d, "cmdextralexit");
                     }}});
    EXPECT_EQ(before, "123");
    EXPECT_EQ(after, "0");
    EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(5), frames({"@01CE"}));
}

TEST(ZR6411Extend, SampleBusModuleShowsLiveReadings)
{
    // The 6411 line of sim/sample-bus.txt, which scripts/demo serves.
    Bench b;
    QString error;
    const auto entries = sim::parseBusText("6411     6        9600   off       ascii     # millivolt / thermocouple", &error);
    ASSERT_TRUE(entries) << error.toStdString();
    sim::populate(b.sim.bus, *entries);
    b.sim.select(*b.sim.bus.modules().front());
    auto d = open6411(b, true);
    QStringList values;
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{passes(*d, 1), [&] { values << text(*d, "txtAI"); }},
                    {[&] { return text(*d, "txtAI") != values.value(0); },
                     [&] {
                         values << text(*d, "txtAI");
                         dlgtest::click(*d, "cmdextralexit");
                     }}});
    ASSERT_EQ(values.size(), 2);
    for (const QString& v : values) {
        EXPECT_TRUE(v.endsWith("mV")) << v.toStdString();
        EXPECT_EQ(v.size(), 9) << v.toStdString();  // "+01.234mV"
    }
    EXPECT_EQ(text(*d, "cmbRANGE"), "");  // the lists go with Close extend
}

// ---------------------------------------------------------------------------
// Stop Detect, Close extend, Exit

TEST(ZR6411Extend, StopDetectRestartsAndCloseExtendNarrows)
{
    Bench b;
    add6411(b);
    auto d = open6411(b, true);
    auto* stop = child<QPushButton>(*d, "cmdStopDetect");
    EXPECT_EQ(stop->text(), "Stop Detect");
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), {{passes(*d, 1), [&] { stop->click(); }}});
    EXPECT_EQ(stop->text(), "Detect");
    EXPECT_FALSE(child<QWidget>(*d, "AIstatus")->isEnabled());
    // Stopped: Setting and Extend Control held, the name box free again.
    expectPanelControls(*d, false, false, true);
    const int before = d->readerPasses();
    b.sim.port().clearTranscript();
    int ranges = 0;
    QString caption;
    b.clickLooping(*d, stop, {{passes(*d, before + 1), [&] {
                                   ranges = child<QComboBox>(*d, "cmbRANGE")->count();
                                   caption = stop->text();
                                   expectPanelControls(*d, false, false, false);
                                   stop->click();
                               }}});
    EXPECT_EQ(caption, "Stop");
    EXPECT_EQ(stop->text(), "Detect");
    EXPECT_EQ(ranges, 16);  // the lists were emptied before they were filled again
    EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads()));
    dlgtest::click(*d, "cmdextralexit");
    EXPECT_EQ(d->width(), zr::twips(4020) - 3);
    expectPanelControls(*d, true, true, true);
    EXPECT_EQ(stop->text(), "Detect");
}

TEST(ZR6411Extend, ExitWhilePollingSendsNothingMore)
{
    Bench b;
    add6411(b);
    auto d = open6411(b, true);
    b.whileDetecting(*d, [&] {
        b.sim.port().clearTranscript();
        dlgtest::click(*d, "cmdexit");
    });
    EXPECT_TRUE(d->isClosing());
    EXPECT_TRUE(b.sim.port().transcript().isEmpty());
}

}  // namespace
