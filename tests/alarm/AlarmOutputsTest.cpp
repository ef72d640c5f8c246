// The digital outputs of the alarm dialogs (lamps, power-on and safe values,
// their tabs) and the LED display group.
#include "AlarmBench.h"

#include "dialogs/analog/generic/LedDisplay.h"
#include "link/Link.h"

#include <QTest>

using namespace alarmtest;

namespace {

TEST(AlarmOutputs, LampClicksWriteThePair)
{
    struct {
        QString model;
        bool checksum;
    } cases[] = {{"6412", true}, {"6411", false}, {"6411", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.toStdString() + (c.checksum ? " checksum" : ""));
        Bench b;
        auto& m = addAlarm(b, c.model, 1, c.checksum);
        auto d = openAlarm(b, c.model, true);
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
        const QStringList t = withoutPolls(b.sim.port().transcript()).mid(5);
        EXPECT_EQ(t, framed({"@01DO01", "@01DO03", "@01DO02"}, c.checksum));
        if (c.checksum) {
            EXPECT_EQ(t.value(0), "9600,n,8,1|@01DO0195\r");
        }
    }
}

TEST(AlarmOutputs, StoredValuesGoTogetherAndShowOnTheTabs)
{
    // DO0 on and DO1 off on the module; the stored values as the module has them.
    struct {
        QString model;
        int powerOn, safe;
        QStringList clicks;
        QStringList sent;
        QStringList before, after;  // power-on DO0 DO1, safe DO0 DO1; after: once the tab is clicked
    } cases[] = {
        {"6414", 0, 2, {"cmdPoweron", "cmdSafe"}, {"~0150102", "~0150101"}, {"off", "off", "off", "on"},
         {"on", "off", "on", "off"}},
        {"6411", 3, 2, {"cmdPoweron", "cmdSafe"}, {"~0150102", "~0150101"}, {"on", "on", "off", "on"},
         {"on", "off", "on", "off"}},
        {"6411", 3, 2, {"cmdSafe"}, {"~0150301"}, {"on", "on", "off", "on"}, {"on", "on", "on", "off"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.model + " " + c.clicks.join(' ')).toStdString());
        Bench b;
        auto& m = addAlarm(b, c.model);
        m.setOutputs(1);
        m.setPowerOnValue(c.powerOn);
        m.setSafeValue(c.safe);
        auto d = openAlarm(b, c.model, true);
        QStringList before, unchanged, after;
        auto views = [&] {
            return QStringList{lampState(*d, "imgDO01"), lampState(*d, "imgDO11"), lampState(*d, "imgDO02"),
                               lampState(*d, "imgDO12")};
        };
        b.whileDetecting(*d, [&] {
            before = views();
            for (const QString& button : c.clicks)
                dlgtest::click(*d, button);
            unchanged = views();
            child<QTabWidget>(*d, "SSTab2")->setCurrentIndex(1);
            after = views();
        });
        EXPECT_EQ(before, c.before);
        EXPECT_EQ(unchanged, before);  // a stored value shows at the next tab click
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()).mid(openingReads(c.model).size()), frames(c.sent));
        const QString last = c.sent.last();
        EXPECT_EQ(text(*d, "PP") + text(*d, "SS"), last.mid(4, 4));
        EXPECT_EQ(sim::hex2(m.powerOnValue()) + sim::hex2(m.safeValue()), last.mid(4, 4));
    }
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
    for (const QString model : {"6412", "6411"}) {
        for (const Case& c : {Case{{"@DI", "~4"}, "-"}, Case{{"~4"}, "on"}}) {
            SCOPED_TRACE((model + " " + c.quiet.join(',')).toStdString());
            Bench b;
            addQuiet(b, model, c.quiet);
            auto d = openAlarm(b, model, true);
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
}

TEST(AlarmOutputs, TimedOutWatchdogAsksBeforeEachClick)
{
    for (const QString model : {"6412", "6411"}) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addAlarm(b, model);
        m.setWatchdogTimeout(true);
        auto d = openAlarm(b, model, true);
        QString sentWhenAsked;
        b.modals.on("msgForm", [&](QDialog& w) {
            sentWhenAsked = withoutPolls(b.sim.port().transcript()).join(",");
            child<QPushButton>(w, "cmdNo")->click();
        });
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 2; },
                         [&] {
                             b.sim.port().clearTranscript();
                             clickLamp(*d, "imgDO1");
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_EQ(b.modals.opened, (QStringList{"msgForm", "msgForm"}));
        EXPECT_EQ(child<QLabel>(*d, "WDT")->text(), "enable");
        // The question comes before the write; whatever the answer, the output is written.
        EXPECT_EQ(sentWhenAsked, "");
        EXPECT_EQ(m.outputWrites(), QStringList{"02"});
    }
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
