// The 6411 dialog's Extend panel: what its opening reads and shows (the range
// table, units, limits, stored output values, LED source), the watchdog
// question, the alarm modes from the poll and from the user, Stop Detect and
// Close extend.
#include "Bench6411.h"

#include "dialogs/common/Watchdogform.h"
#include "platform/Twips.h"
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

// The shown state is copied while the panel is open and compared after it has closed, because
// Close extend empties the lists.
TEST(ZR6411Extend, OpeningShowsTheModuleWithoutWritingBack)
{
    struct {
        QString what;
        bool checksum;
        QString type;
        // Bit 7 selects 50Hz, bit 6 the checksum and the low bits the format: 0xC1 is 50Hz,
        // checksum and percent, 0x02 is 60Hz and two's complement.
        int ff;
        // Given in the range's unit; the format decides how it is shown. On J type 380 is half of
        // 760 and reads +050.00%, and on C type the full 2320 reads 7FFF.
        double reading;
        int led;   // the module's LED source
        int mode;  // the module's alarm mode
        // Bit 0 is DO0 and bit 1 is DO1, so a power-on value of 2 lights DO1 alone and a safe
        // value of 3 lights both.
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
        // Sign and magnitude are joined for the module, +2.5000 for instance, and the same list is
        // later expected split over the sign list and the value box.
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
                // A type without a row must leave the list with no current index, which is
                // recorded as an empty text whatever the box displays.
                range = child<QComboBox>(*d, "cmbRANGE")->currentIndex() < 0 ? "" : text(*d, "cmbRANGE");
                format = text(*d, "cmbDATAFORMAT");
                rejection = text(*d, "cmbRejection");
                value = text(*d, "txtAI");
                // The copy counts only when it and its label are visible; (hidden) matches no
                // expected value, so a hidden copy fails the comparison.
                copy = shown(*d, "Text2") && shown(*d, "Label19(9)") ? text(*d, "Text2") : "(hidden)";
                alarm << text(*d, "cmbHigh") << text(*d, "txtHighAlarm") << text(*d, "cmbLow")
                      << text(*d, "txtLowAlarm");
                // In these names the first digit is the output and the last is 1 for power-on or 2
                // for safe, which gives the order of the lamps column.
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
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), framed(openingReads("6411"), c.checksum));
        EXPECT_EQ(m.alarmCommands(), QStringList{});
        EXPECT_EQ(m.ledSource(), c.led);
        EXPECT_TRUE(b.boxes.boxes.empty());
        expectExtendClosed(*d);
    }
}

// The reply to $018 is !01 and the source. A value other than 1 or 2 still shows the group but
// does not check option 2, while silence keeps the group hidden; neither brings up a box or cuts
// the other reads short.
TEST(ZR6411Extend, LedSourceTakenOnlyFromOneOrTwo)
{
    struct {
        QString what;
        std::optional<QString> reply;  // to $018; nullopt = none
        bool groupShown;
    } cases[] = {
        {"source 3", "!013", true},
        {"letter", "!01X", true},
        {"no reply", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        addScripted(b, {{"$018", c.reply}});
        auto d = open6411(b, true);
        // host starts as true, so a step that never runs fails the host check instead of passing
        // unnoticed.
        bool group = false, host = true;
        clickLoopingSlow(*d, "cmdControl", {{passes(*d, 1), [&] {
            group = shown(*d, "optLed(1)") && shown(*d, "optLed(2)") && shown(*d, "txtLED") &&
                    shown(*d, "cmdLEDSET");
            host = child<QRadioButton>(*d, "optLed(2)")->isChecked();
            dlgtest::click(*d, "cmdextralexit");
        }}});
        EXPECT_EQ(group, c.groupShown);
        EXPECT_FALSE(host);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads("6411")));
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
        // mid(1) drops the opening's first read, which the time-out lists write out themselves, so
        // that the activation's $012 can stand between it and the rest. A Yes adds ~010 and ~012
        // before the rest.
        QStringList sent;  // without polls and without a second activation's read
        // One comes when the question closes and one more when the watchdog dialog closes, which
        // gives 2 for Yes, 1 for No and 0 without a question.
        int activations;   // after the first
    } cases[] = {
        {"time-out, Yes", false, true, true, {"msgForm", "Watchdogform"},
         QStringList{"~010", "$012", "~010", "~012"} + openingReads("6411").mid(1), 2},
        {"time-out, No, checksum", true, true, false, {"msgForm"},
         QStringList{"~010", "$012"} + openingReads("6411").mid(1), 1},
        {"no time-out", false, false, false, {}, openingReads("6411"), 0},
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
            // The question must come before the panel widens the dialog, so the width is taken
            // inside the handler, while the box is still open.
            narrowWhenAsked = d->width() < zr::twips(9900) - 3;
            child<QPushButton>(w, c.yes ? "cmdYes" : "cmdNo")->click();
        });
        b.modals.on("Watchdogform", [&](QDialog& w) {
            // The window has to finish its own activation before lblID is read; rejecting it then
            // gives control back to the main dialog.
            EXPECT_TRUE(dlgtest::pumpUntil([&] { return static_cast<zr::Watchdogform&>(w).activated(); }));
            id = child<QLabel>(w, "lblID")->text();
            w.reject();
        });
        bool held = false;
        // Closing waits for a reader pass and for the expected activations, at least 3 in all
        // after a Yes, since the last one may come when the panel is already polling.
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 1 + c.activations; },
                         [&] {
                             // The activations in between leave Extend Control and Setting held.
                             held = !dlgtest::isEnabled(*d, "cmdControl") && !dlgtest::isEnabled(*d, "cmdset");
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_TRUE(held);
        EXPECT_EQ(b.modals.opened, c.windows);
        const QString configRead = framed({"$012"}, c.checksum).first();
        QStringList t = withoutPolls(b.sim.port().transcript());
        // Each later activation reads the configuration once, so the count is taken before the
        // repeats are removed.
        EXPECT_EQ(t.count(configRead), c.activations);
        // Keeps the first configuration read and drops a later one wherever it landed. After a
        // removal i stays put because the next entry has moved into its place; without such a read
        // indexOf gives -1, i starts at 0 and the loop is skipped.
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
    // The first step notes a reading and the second fires once the box shows a different one, so
    // two values mean the reading changed while the panel was polling.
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
        // One sign, six characters of the 00.000 pattern and two of the unit make 9.
        EXPECT_EQ(v.size(), 9) << v.toStdString();  // "+01.234mV"
    }
    EXPECT_EQ(text(*d, "cmbRANGE"), "");  // the lists go with Close extend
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
    // The transcript is compared unfiltered, so even one poll sent after the clearing fails the
    // test.
    EXPECT_TRUE(b.sim.port().transcript().isEmpty());
}

}  // namespace
