// What the counter panel writes when one of its reads brought no value: no
// reply, a refusal, or a garbled reply, at the panel's first loading or at
// its reload.  A level, a signal mode, a count or a width the module did not
// tell is written by no step and no Set until the module tells it or the
// user types it, and the window shows none in its place; and the repeats of
// a held key, queued while a level write waits for its reply, end in one
// write of the level shown.
#include "CounterBench.h"

#include <QKeyEvent>
#include <QPointer>

using namespace countertest;

namespace {

QString levelBox(const QString& slider) { return slider == "Slider1" ? "txtHighLevel" : "txtLowLevel"; }

// ---------------------------------------------------------------------------
// Trigger levels

TEST(CounterUnreadValues, ALevelTheModuleDidNotTellIsNeitherSteppedNorWritten)
{
    // High 3.0 V over low 1.0 V.  The level's read fails; a key, a wheel
    // notch, a click on the track and a drag try to move its slider.
    for (const bool atReload : {false, true}) {
        for (const Fault fault : kFaults) {
            for (const QString slider : {"Slider1", "Slider2"}) {
                SCOPED_TRACE(QString("%1, %2%3").arg(slider, faultName(fault), atReload ? ", at the reload" : "")
                                 .toStdString());
                const bool high = slider == "Slider1";
                Bench b;
                auto& m = addCounter(b, "6480D");
                m.setLevels(30, 10);
                auto d = openCounter(b);
                std::vector<Outcome> o;
                QStringList before, after;
                bool enabledSlider = true, enabledBox = true;
                inFaultyPanel(
                    b, *d, atReload, [&] { failRead(m, high ? "$011H" : "$011L", fault, "!013x"); },
                    [&] {
                        before = {QString::number(levelSlider(*d, slider)->value()), text(*d, levelBox(slider))};
                        enabledSlider = enabled(*d, slider);
                        enabledBox = enabled(*d, levelBox(slider));
                        o.push_back(outcomeOf(b, [&] {
                            QTest::keyClick(levelSlider(*d, slider), high ? Qt::Key_Left : Qt::Key_Right);
                            stepWritesGoOut();
                        }));
                        o.push_back(outcomeOf(b, [&] { moveSlider(*d, slider, Move::Wheel, high ? 0 : 50); }));
                        o.push_back(outcomeOf(b, [&] { moveSlider(*d, slider, Move::GrooveJump, 20); }));
                        o.push_back(outcomeOf(b, [&] { dragSlider(*d, slider, 20); }));
                        after = {QString::number(levelSlider(*d, slider)->value()), text(*d, levelBox(slider))};
                    });
                // Out of reach, showing what it showed.
                EXPECT_FALSE(enabledSlider);
                EXPECT_FALSE(enabledBox);
                if (atReload)
                    EXPECT_EQ(before, high ? (QStringList{"30", "3.00"}) : (QStringList{"10", "1.00"}));
                else
                    EXPECT_EQ(before, (QStringList{"0", high ? "high" : "low"}));
                EXPECT_EQ(after, before);
                ASSERT_EQ(o.size(), 4u);
                for (std::size_t i = 0; i < o.size(); ++i) {
                    SCOPED_TRACE(i);
                    EXPECT_EQ(writesOf(o[i].sent), QStringList{});
                    EXPECT_EQ(o[i].boxes, std::vector<Box>{});
                }
                EXPECT_EQ(m.highLevel(), 30);
                EXPECT_EQ(m.lowLevel(), 10);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Signal mode

TEST(CounterUnreadValues, ASignalModeTheModuleDidNotTellIsNotWritten)
{
    // Both inputs TTL (code 0).  The signal mode's read fails; a click on
    // input 0's TTL box, and Space on input 1's Photo box, would each write
    // a code that also sets the other input.
    for (const bool atReload : {false, true}) {
        for (const Fault fault : kFaults) {
            SCOPED_TRACE(QString("%1%2").arg(faultName(fault), atReload ? ", at the reload" : "").toStdString());
            Bench b;
            auto& m = addCounter(b, "6480");
            m.setSignalMode(0);
            auto d = openCounter(b);
            Outcome o;
            QStringList before, after;
            QList<bool> reachable;
            inFaultyPanel(
                b, *d, atReload, [&] { failRead(m, "$01B", fault, "!01x"); },
                [&] {
                    before = signalShown(*d);
                    for (const char* n : {"chkCounterSingnalMode00", "chkCounterSingnalMode01",
                                          "chkCounterSingnalMode10", "chkCounterSingnalMode11"})
                        reachable << enabled(*d, n);
                    o = outcomeOf(b, [&] {
                        clickOn(*d, "chkCounterSingnalMode00");
                        QTest::keyClick(child<QCheckBox>(*d, "chkCounterSingnalMode11"), Qt::Key_Space);
                    });
                    after = signalShown(*d);
                });
            EXPECT_EQ(before, atReload ? (QStringList{"x", "-", "x", "-"}) : (QStringList{"-", "-", "-", "-"}));
            EXPECT_EQ(reachable, (QList<bool>{false, false, false, false}));
            EXPECT_EQ(after, before);
            EXPECT_EQ(writesOf(o.sent), QStringList{});
            EXPECT_EQ(o.boxes, std::vector<Box>{});
            EXPECT_EQ(m.signalMode(), 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Counts and widths: shown as none, set only once typed

const QString kUnreadCountUnknown =
    QStringLiteral("Sorry! The module did not tell this count, please type the preset count and the max count first!");
const QString kUnreadWidthUnknown = QStringLiteral("Sorry! The module did not tell this width, please type it first!");
const QString kLimitUnknown =
    QStringLiteral("Sorry! The module did not tell this alarm value, please type it first!");

TEST(CounterUnreadValues, CountsWidthsAndLimitsTheModuleDidNotTellAreSetOnlyOnceTyped)
{
    // Channel 0: preset 100, max 5000; channel 1: preset 7, max 65536;
    // widths 40 and 60; alarm mode 0, the first limit 100.  One read fails;
    // its box shows no number, its Set sends nothing; once the user types
    // the number, the Set writes it.
    struct Case {
        const char* label;
        QString read;     // the read that fails
        QString garbled;  // its garbled reply
        QString box, button;
        QString typed;
        QStringList sent;  // the Set once typed
    };
    const Case cases[] = {
        {"preset count 0", "@01G0", "!01ZZZZ0064", "txtPresetCount0", "cmdCounterSet0", "250",
         {"@01P0000000FA", "$013000001388"}},
        {"max count 1", "$0131", "!0100000", "txtMaxCount1", "cmdCounterSet1", "7000",
         {"@01P100000007", "$013100001B58"}},
        {"high width", "$010H", "!0112x45", "txtHighWidth", "cmdHighLevelWidthSet", "25", {"$010H00025"}},
        {"low width", "$010L", "!01007", "txtLowWidth", "cmdLowLevelWidthSet", "3", {"$010L00003"}},
        {"first alarm limit", "@01RP", "!0100000", "txtAlarmValue0", "cmdAlarmSet0", "300", {"@01PA0000012C"}},
    };
    for (const bool atReload : {false, true}) {
        for (const Case& c : cases) {
            for (const Fault fault : kFaults) {
                SCOPED_TRACE(QString("%1, %2%3").arg(c.label, faultName(fault), atReload ? ", at the reload" : "")
                                 .toStdString());
                const bool width = c.box.contains("Width");
                // A width that brought no reply at all is out of reach.
                const bool reachable = !(width && fault == Fault::Silent);
                Bench b;
                auto& m = addCounter(b, "6480");
                m.setPresetCount(0, 100), m.setMaxCount(0, 5000);
                m.setPresetCount(1, 7), m.setMaxCount(1, 65536);
                m.setWidths(40, 60);
                m.setLimit(0, 100);
                auto d = openCounter(b);
                QString shown;
                bool boxEnabled = false, buttonEnabled = false;
                Outcome untyped, typed;
                inFaultyPanel(
                    b, *d, atReload, [&] { failRead(m, c.read, fault, c.garbled); },
                    [&] {
                        shown = text(*d, c.box);
                        boxEnabled = enabled(*d, c.box);
                        buttonEnabled = enabled(*d, c.button);
                        untyped = outcomeOf(b, [&] { dlgtest::click(*d, c.button); });
                        typeInto(*d, c.box, c.typed);
                        typed = outcomeOf(b, [&] { dlgtest::click(*d, c.button); });
                    });
                EXPECT_EQ(boxEnabled, reachable);
                EXPECT_EQ(buttonEnabled, reachable);
                EXPECT_EQ(writesOf(untyped.sent), QStringList{});
                if (!reachable) {
                    EXPECT_EQ(untyped.boxes, std::vector<Box>{});
                    EXPECT_EQ(writesOf(typed.sent), QStringList{});
                    continue;
                }
                // No number of an earlier loading, no design "0", no leading
                // digits of a garbled reply.
                EXPECT_EQ(shown, "");
                const Box unknown{"Error message!",
                                  width                       ? kUnreadWidthUnknown
                                  : c.box.contains("Alarm") ? kLimitUnknown
                                                              : kUnreadCountUnknown,
                                  zr::Icon::Error};
                EXPECT_EQ(untyped.boxes, std::vector<Box>{unknown});
                EXPECT_EQ(writesOf(typed.sent), frames(c.sent));
                EXPECT_EQ(typed.boxes, std::vector<Box>{});
            }
        }
    }
}

// ---------------------------------------------------------------------------
// LED source

TEST(CounterUnreadValues, AnLedSourceTheModuleDidNotTellShowsNone)
{
    // The module shows channel 1.  Its source read is refused or garbled:
    // the list shows no source (not "Channel 0"), the host value's set stays
    // off, and nothing is written; the user's own choice is written.
    for (const Fault fault : {Fault::Refused, Fault::Garbled}) {
        SCOPED_TRACE(faultName(fault));
        Bench b;
        auto& m = addCounter(b, "6480D");
        m.setLedSource(1);
        auto d = openCounter(b);
        QString shown;
        bool set = true;
        Outcome chosen;
        QString after;
        inFaultyPanel(
            b, *d, false, [&] { failRead(m, "$018", fault, "!01x"); },
            [&] {
                shown = text(*d, "cmbLed");
                set = enabled(*d, "cmdLEDSET");
                chosen = outcomeOf(b, [&] { dlgtest::choose(*d, "cmbLed", "Host control"); });
                after = text(*d, "cmbLed");
            });
        EXPECT_EQ(shown, "");
        EXPECT_FALSE(set);
        EXPECT_EQ(writesOf(chosen.sent), frames({"$0182"}));
        EXPECT_EQ(after, "Host control");
        EXPECT_EQ(m.ledSource(), 2);
    }
}

// ---------------------------------------------------------------------------
// A held key while the module answers slowly

// A counter that, while the first level write waits for its reply, queues
// on the window what the user does meanwhile: `repeats` more presses of the
// held arrow key on the slider, and one click on channel 0's "clear".  With
// `refuseLater` it refuses every level write after the first.
class SlowCounter : public FaultyCounter {
public:
    using FaultyCounter::FaultyCounter;
    QPointer<QSlider> slider;
    QPointer<QPushButton> clear;
    Qt::Key key = Qt::Key_Right;
    int repeats = 0;
    bool refuseLater = false;

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        const QString body = text.mid(3, 2);
        const bool levelWrite = (body == "1H" || body == "1L") && text.size() > 5 && slider;
        if (levelWrite && !first_ && refuseLater)
            return "?" + text.mid(1, 2);
        if (levelWrite && std::exchange(first_, false)) {
            for (int i = 0; i < repeats; ++i)
                QCoreApplication::postEvent(slider, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), true));
            if (clear) {
                const QPointF at = QRectF(clear->rect()).center();
                QCoreApplication::postEvent(clear, new QMouseEvent(QEvent::MouseButtonPress, at, clear->mapToGlobal(at),
                                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(clear, new QMouseEvent(QEvent::MouseButtonRelease, at,
                                                                   clear->mapToGlobal(at), Qt::LeftButton,
                                                                   Qt::NoButton, Qt::NoModifier));
            }
        }
        return FaultyCounter::handleCommand(text);
    }

private:
    bool first_ = true;
};

TEST(CounterUnreadValues, KeyRepeatsQueuedBehindALevelWriteEndInOneWriteOfTheLevelShown)
{
    // Replies take 100 ms.  The first press writes; the repeats and the
    // click queued meanwhile move the slider and clear the counter; then one
    // write of the level shown follows, and nothing after it.
    struct Case {
        const char* label;
        QString slider;
        int repeats;
        bool refused;  // the module refuses the level writes after the first
        QStringList sent;
        QStringList shown;  // the slider and its box afterwards
        std::vector<Box> boxes;
        int level;  // the module's level afterwards
    };
    const Box kLevelBox{"Error message!", "Sorry! The High level voltage must greater than Low level voltage ",
                        zr::Icon::Error};
    const Case cases[] = {
        {"one repeat", "Slider1", 1, false, {"$011H21", "$0160", "$011H22"}, {"22", "2.20"}, {}, 22},
        {"five repeats", "Slider1", 5, false, {"$011H21", "$0160", "$011H26"}, {"26", "2.60"}, {}, 26},
        {"a second of repeats", "Slider1", 29, false, {"$011H21", "$0160", "$011H50"}, {"50", "5.00"}, {}, 50},
        // The low level goes past the high one (2.0 V): refused, it goes back
        // to the level the module took.
        {"low past the high level", "Slider2", 15, false, {"$011L11", "$0160"}, {"11", "1.10"}, {kLevelBox}, 11},
        {"the merged write refused", "Slider1", 5, true, {"$011H21", "$0160", "$011H26"}, {"21", "2.10"},
         {kRefusedBox}, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bench b;
        simtest::WaitsMoveTheBus clock(b.sim.bus);
        auto& m = b.sim.bus.add(std::make_unique<SlowCounter>(sim::ModuleSetup{"6480", 1, 9600, false, 0}));
        m.setCountRate(0, 0), m.setCountRate(1, 0);
        m.setLevels(20, 10);
        b.sim.select(m);
        auto d = openCounter(b);
        Outcome o;
        QStringList shown;
        inPanel(b, *d, [&] {
            QSlider* s = levelSlider(*d, c.slider);
            m.slider = s;
            m.clear = child<QPushButton>(*d, "cmdClearcounter0");
            m.repeats = c.repeats;
            m.setLateReply(100);
            m.refuseLater = c.refused;
            o = outcomeOf(b, [&] {
                QTest::keyClick(s, Qt::Key_Right);
                // The window runs what the user queued, and what that
                // queues in turn (the bus's clock moves by the waits alone:
                // each exchange ends within the call that makes it).
                for (int i = 0; i < 20; ++i)
                    QCoreApplication::processEvents();
            });
            m.setLateReply(0);
            shown = {QString::number(s->value()), text(*d, levelBox(c.slider))};
        });
        EXPECT_EQ(writesOf(o.sent), frames(c.sent));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(o.boxes, c.boxes);
        EXPECT_EQ(c.slider == "Slider1" ? m.highLevel() : m.lowLevel(), c.level);
    }
}

// ---------------------------------------------------------------------------
// A reload that reads what the first loading could not

// A first loading with the module's faults, Stop Detect, the faults gone,
// then Detect: `act` runs in the reloaded panel's live loop.
void reloadedWithoutFaults(Bench& b, zr::ZR6480setup& d, const std::function<void()>& fault,
                           const std::function<void()>& mend, const std::function<void()>& first,
                           const std::function<void()>& act)
{
    fault();
    extend(d, {{morePolls(b, 1), [&] {
                    first();
                    dlgtest::click(d, "cmdStopDetect");
                }}});
    mend();
    dlgtest::clickLooping(d, child<QPushButton>(d, "cmdStopDetect"), {{morePolls(b, 1), [&] {
                                                                            act();
                                                                            dlgtest::click(d, "cmdextralexit");
                                                                        }}},
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
}

TEST(CounterUnreadValues, CountingStatusAndLedSourceComeBackWhenAReloadReadsThem)
{
    // Channel 0 counts; the LED shows channel 1.  The first loading gets
    // nothing usable for channel 0's counting status and no reply to the
    // LED source read; the reload reads both, and shows them as it shows a
    // level or a width it reads again.
    for (const Fault fault : kFaults) {
        SCOPED_TRACE(faultName(fault));
        Bench b;
        auto& m = addCounter(b, "6480D");
        m.setCounting(0, true);
        m.setLedSource(1);
        auto d = openCounter(b);
        QList<bool> firstShown, reloadShown;
        QStringList reloadTicks;
        QString reloadSource;
        Outcome hostControl;
        auto reachable = [&] {
            return QList<bool>{enabled(*d, "chkCountingStatus00"), enabled(*d, "chkCountingStatus01"),
                               enabled(*d, "cmbLed"), tabShown(*d, 3)};
        };
        reloadedWithoutFaults(
            b, *d,
            [&] {
                failRead(m, "$0150", fault, "!01x");
                m.replies["$018"] = std::nullopt;
            },
            [&] { m.replies.clear(); }, [&] { firstShown = reachable(); },
            [&] {
                reloadShown = reachable();
                reloadTicks = {ticked(*d, "chkCountingStatus00") ? "x" : "-", ticked(*d, "chkCountingStatus01") ? "x" : "-"};
                reloadSource = text(*d, "cmbLed");
                hostControl = outcomeOf(b, [&] { dlgtest::choose(*d, "cmbLed", "Host control"); });
            });
        EXPECT_EQ(firstShown, (QList<bool>{false, false, false, false}));
        EXPECT_EQ(reloadShown, (QList<bool>{true, true, true, true}));
        EXPECT_EQ(reloadTicks, (QStringList{"-", "x"}));
        EXPECT_EQ(reloadSource, "Channel 1");
        EXPECT_EQ(writesOf(hostControl.sent), frames({"$0182"}));
        EXPECT_EQ(hostControl.boxes, std::vector<Box>{});
        EXPECT_TRUE(m.counting(0));
        EXPECT_EQ(m.ledSource(), 2);
    }
}

// ---------------------------------------------------------------------------
// Checks that compare a value with one the module did not tell

TEST(CounterUnreadValues, ALowLevelIsNotComparedWithAnUnreadHighLevel)
{
    // High 3.0 V over low 1.0 V.  The high level's read fails: a key step of
    // the low level is not checked against a level nobody saw (no "must
    // greater" message): the user is told the high level is missing, the
    // slider goes back, nothing is sent.  The high level steps as before
    // over a low level that was not read (it counts as 0).
    for (const Fault fault : kFaults) {
        for (const QString slider : {"Slider2", "Slider1"}) {
            SCOPED_TRACE(QString("%1 stepped, the other %2").arg(slider, faultName(fault)).toStdString());
            const bool high = slider == "Slider1";
            Bench b;
            auto& m = addCounter(b, "6480D");
            m.setLevels(30, 10);
            auto d = openCounter(b);
            Outcome o;
            QStringList after;
            inFaultyPanel(
                b, *d, false, [&] { failRead(m, high ? "$011L" : "$011H", fault, "!013x"); },
                [&] {
                    o = outcomeOf(b, [&] {
                        QTest::keyClick(levelSlider(*d, slider), high ? Qt::Key_Left : Qt::Key_Right);
                        stepWritesGoOut();
                    });
                    after = {QString::number(levelSlider(*d, slider)->value()), text(*d, levelBox(slider))};
                });
            if (high) {
                EXPECT_EQ(writesOf(o.sent), frames({"$011H29"}));
                EXPECT_EQ(o.boxes, std::vector<Box>{});
                EXPECT_EQ(after, (QStringList{"29", "2.90"}));
                EXPECT_EQ(m.highLevel(), 29);
            } else {
                // After an unanswered high level, the low level's reply (of
                // the form the high level's late reply has too) is asked once
                // more on a quiet line: the low level is known, the high not.
                EXPECT_EQ(writesOf(o.sent), QStringList{});
                EXPECT_EQ(o.boxes, std::vector<Box>{kHighLevelUnreadBox});
                EXPECT_EQ(after, (QStringList{"10", "1.00"}));
                EXPECT_EQ(m.highLevel(), 30);
            }
            EXPECT_EQ(m.lowLevel(), 10);
        }
    }
}

TEST(CounterUnreadValues, AHiLimitIsNotComparedWithAnUnreadHiHi)
{
    // Alarm mode 1: Hi 100, Hi-Hi 500.  The Hi-Hi read fails: the Hi Set is
    // not checked against an empty box (no "must greater" message): the
    // user is told to type the Hi-Hi, and once he has, the Set goes out.
    // The Hi-Hi Set over a Hi that was not read is refused the same way.
    const auto alarmModule = [](Bench& bench) -> FaultyCounter& {
        auto& m = addCounter(bench, "6480");
        m.setAlarmMode(1);
        m.setLimit(0, 100);
        m.setLimit(1, 500);
        return m;
    };
    for (const Fault fault : kFaults) {
        SCOPED_TRACE(faultName(fault));
        Bench b;
        auto& m = alarmModule(b);
        auto d = openCounter(b);
        Outcome untyped, typed, hiHiOverUnreadHi;
        QString own;
        inFaultyPanel(
            b, *d, false, [&] { failRead(m, "@01RA", fault, "!0100000"); },
            [&] {
                untyped = outcomeOf(b, [&] { dlgtest::click(*d, "cmdAlarmSet0"); });
                own = text(*d, "txtAlarmValue0");
                typeInto(*d, "txtAlarmValue1", "600");
                typed = outcomeOf(b, [&] { dlgtest::click(*d, "cmdAlarmSet0"); });
            });
        EXPECT_EQ(writesOf(untyped.sent), QStringList{});
        EXPECT_EQ(untyped.boxes,
                  (std::vector<Box>{{"Error message!",
                                     "Sorry! The module did not tell the High-High alarm value, please type it first!",
                                     zr::Icon::Error}}));
        EXPECT_EQ(own, "100") << "the box keeps the value";
        EXPECT_EQ(writesOf(typed.sent), frames({"@01PA00000064"}));
        EXPECT_EQ(typed.boxes, std::vector<Box>{});
        EXPECT_EQ(m.limit(1), 500u);

        // The other way round: the Hi read fails, the Hi-Hi Set sends nothing.
        Bench b2;
        auto& m2 = alarmModule(b2);
        auto d2 = openCounter(b2);
        inFaultyPanel(
            b2, *d2, false, [&] { failRead(m2, "@01RP", fault, "!0100000"); },
            [&] {
                // After the Hi read went unanswered, the Hi-Hi reply, of the
                // form the Hi's late reply has too, is no value either: the
                // user types the Hi-Hi.
                if (fault == Fault::Silent)
                    typeInto(*d2, "txtAlarmValue1", "500");
                hiHiOverUnreadHi = outcomeOf(b2, [&] { dlgtest::click(*d2, "cmdAlarmSet1"); });
            });
        EXPECT_EQ(writesOf(hiHiOverUnreadHi.sent), QStringList{});
        EXPECT_EQ(hiHiOverUnreadHi.boxes,
                  (std::vector<Box>{{"Error message!",
                                     "Sorry! The module did not tell the High alarm value, please type it first!",
                                     zr::Icon::Error}}));
        EXPECT_EQ(m2.limit(1), 500u);
    }
}

}  // namespace
