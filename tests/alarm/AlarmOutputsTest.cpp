// The digital outputs of the alarm dialogs (lamps, power-on and safe values,
// their tabs) and the LED display group.
#include "AlarmBench.h"

#include "dialogs/analog/generic/LedDisplay.h"
#include "link/Link.h"

#include <QTest>

using namespace alarmtest;

namespace {

auto passes(zr::AIOAlarmSetup& d, int n)
{
    return [&d, n] { return d.readerPasses() >= n; };
}

// A user's click: a disabled lamp takes none.
void clickLamp(QObject& d, const QString& name)
{
    if (lamp(d, name)->isEnabled())
        emit lamp(d, name)->clicked();
}

TEST(AlarmOutputs, LampClicksWriteThePair)
{
    Bench b;
    auto& m = addAlarm(b, "6412", 1, true);
    auto d = b.open<zr::ZR6412setup>(true);
    QStringList seen;
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{passes(*d, 1), [&] { clickLamp(*d, "imgDO0"); }},
                    {passes(*d, 3), [&] { clickLamp(*d, "imgDO1"); }},
                    {passes(*d, 5),
                     [&] {
                         // The loop draws what the module reports.
                         seen << lampState(*d, "imgDO0") << lampState(*d, "imgDO1");
                         clickLamp(*d, "imgDO0");
                         dlgtest::click(*d, "cmdextralexit");
                     }}});
    EXPECT_EQ(seen, (QStringList{"on", "on"}));
    EXPECT_EQ(m.outputWrites(), (QStringList{"01", "03", "02"}));
    const QStringList t = withoutPolls(b.sim.port().transcript());
    EXPECT_EQ(t.mid(5), frames({"@01DO0195", zr::AddChecksum("@01DO03"), zr::AddChecksum("@01DO02")}));
}

TEST(AlarmOutputs, StoredValuesAndTheirTabs)
{
    Bench b;
    auto& m = addAlarm(b, "6414");
    m.setOutputs(1);
    m.setSafeValue(2);
    auto d = b.open<zr::ZR6414setup>(true);
    QStringList before, unchanged, after;
    auto views = [&] {
        return QStringList{lampState(*d, "imgDO01"), lampState(*d, "imgDO11"), lampState(*d, "imgDO02"),
                           lampState(*d, "imgDO12")};
    };
    b.whileDetecting(*d, [&] {
        before = views();
        dlgtest::click(*d, "cmdPoweron");
        unchanged = views();
        dlgtest::click(*d, "cmdSafe");
        child<QTabWidget>(*d, "SSTab2")->setCurrentIndex(1);
        after = views();
    });
    EXPECT_EQ(before, (QStringList{"off", "off", "off", "on"}));
    EXPECT_EQ(unchanged, before);  // a stored value shows at the next tab click
    EXPECT_EQ(after, (QStringList{"on", "off", "on", "off"}));
    EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(8), frames({"~0150102", "~0150101"}));
    EXPECT_EQ(m.powerOnValue(), 1);
    EXPECT_EQ(m.safeValue(), 1);
}

TEST(AlarmOutputs, UnknownStatesWriteNothing)
{
    // Without the output state the lamps take no click (nothing toggles);
    // without the stored values from the module they cannot go without each
    // other, and the refused pair leaves both as they were.
    struct Case {
        QStringList quiet;  // commands the module does not answer
        QString clicked;    // DO0 after its click
    };
    for (const Case& c : {Case{{"@DI", "~4"}, "-"}, Case{{"~4"}, "on"}}) {
        SCOPED_TRACE(c.quiet.join(',').toStdString());
        Bench b;
        addQuiet(b, "6412", c.quiet);
        auto d = b.open<zr::ZR6412setup>(true);
        QString clicked, storedBefore;
        clickLoopingSlow(*d, "cmdControl",
                         {{passes(*d, 1), [&] {
                               storedBefore = dlgtest::textOf(*d, "PP") + "|" + dlgtest::textOf(*d, "SS");
                               clickLamp(*d, "imgDO0");
                               clicked = lampState(*d, "imgDO0");
                               b.sim.port().clearTranscript();
                               dlgtest::click(*d, "cmdPoweron");
                               dlgtest::click(*d, "cmdextralexit");
                           }}});
        EXPECT_EQ(clicked, c.clicked);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), QStringList());
        EXPECT_EQ(dlgtest::textOf(*d, "PP") + "|" + dlgtest::textOf(*d, "SS"), storedBefore);
        ASSERT_EQ(b.boxes.boxes.size(), 1u);
        EXPECT_EQ(b.boxes.boxes[0].title, "Error message!");
    }
}

TEST(AlarmOutputs, TimedOutWatchdogAsksBeforeEachClick)
{
    Bench b;
    auto& m = addAlarm(b, "6412");
    m.setWatchdogTimeout(true);
    auto d = b.open<zr::ZR6412setup>(true);
    b.modals.on("msgForm", [&](QDialog& w) { child<QPushButton>(w, "cmdNo")->click(); });
    b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                   {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 2; },
                     [&] {
                         clickLamp(*d, "imgDO1");
                         dlgtest::click(*d, "cmdextralexit");
                     }}});
    EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "msgForm"}));
    EXPECT_EQ(child<QLabel>(*d, "WDT")->text(), "enable");
    // Whatever the answer, the output is written.
    EXPECT_EQ(m.outputWrites(), QStringList{"02"});
}

// ---------------------------------------------------------------------------
// LED display

TEST(AlarmLed, SourceAndHostValue)
{
    Bench b;
    auto& m = addAlarm(b, "6412");
    auto d = b.open<zr::ZR6412setup>(true);
    auto* box = child<QLineEdit>(*d, "txtLED");
    bool readBack = false, enabledForHost = false, disabledForModule = false;
    QStringList shown;
    b.whileDetecting(*d, [&] {
        readBack = child<QRadioButton>(*d, "optLed(1)")->isChecked() && !box->isEnabled();
        child<QRadioButton>(*d, "optLed(2)")->click();
        enabledForHost = box->isEnabled() && dlgtest::isEnabled(*d, "cmdLEDSET");
        box->setText("123.4");
        dlgtest::click(*d, "cmdLEDSET");
        shown << box->text();
        dlgtest::click(*d, "cmdLEDSET");  // the same text again
        box->setText("20000");
        dlgtest::click(*d, "cmdLEDSET");
        shown << box->text();
        box->setText("5");
        QTest::keyClick(box, Qt::Key_Return);
        shown << box->text();
        child<QRadioButton>(*d, "optLed(1)")->click();
        disabledForModule = !box->isEnabled() && !dlgtest::isEnabled(*d, "cmdLEDSET");
    });
    EXPECT_TRUE(readBack);
    EXPECT_TRUE(enabledForHost);
    EXPECT_TRUE(disabledForModule);
    EXPECT_EQ(shown, (QStringList{"+123.40", "", "+00005."}));
    EXPECT_EQ(b.boxes.texts(), QStringList{zr::analog::kLedRangeMessage});
    EXPECT_EQ(b.boxes.boxes[0].title, "Error message!");
    EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(5),
              frames({"$0182", "$019+123.40", "$019+123.40", "$019+00005.", "$0181"}));
    EXPECT_EQ(m.ledSource(), 1);
    EXPECT_EQ(m.ledValue(), "+00005.");
}

}  // namespace
