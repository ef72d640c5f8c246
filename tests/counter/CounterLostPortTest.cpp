// The counter dialog after its port vanished: a panel reading that fails
// leaves the panel wide and its loading unfinished, and every control that
// talks to the module then reports the lost port, once, and the dialog stays
// usable.  (The suite runs under the address and undefined-behaviour
// sanitizers.)
#include "CounterBench.h"
#include "platform/Twips.h"

using namespace countertest;

namespace {

// A counter module that pulls the PC's port away when it hears a given
// command (the frame is on the line, its reply never read).
class VanishingCounter : public FaultyCounter {
public:
    using FaultyCounter::FaultyCounter;
    sim::SimulatedPort* port = nullptr;
    QString vanishAt;  // the command text, address included ("$010H")

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (port && !vanishAt.isEmpty() && text == vanishAt)
            port->setVanished(true);
        return FaultyCounter::handleCommand(text);
    }
};

VanishingCounter& addVanishing(Bench& b, const QString& model)
{
    auto& m = b.sim.bus.add(std::make_unique<VanishingCounter>(sim::ModuleSetup{model, 1, 9600, false, 0}));
    for (int ch : {0, 1}) {
        m.setCountRate(ch, 0);
        m.setFrequency(ch, ch == 0 ? 1000u : 50u);
    }
    m.port = &b.sim.port();
    b.sim.select(m);
    return m;
}

// Stop Detect while the panel polls: the caption turns to "Detect" and the
// loop ends.
void extendThenStop(Bench& b, zr::ZR6480setup& d)
{
    extend(d, {{morePolls(b, 1), [&] { dlgtest::click(d, "cmdStopDetect"); }}});
    ASSERT_EQ(text(d, "cmdStopDetect"), "Detect");
}

struct Press {
    const char* label;
    std::function<void()> act;
};

// What each press sent and showed.
std::vector<Outcome> pressAll(Bench& b, const std::vector<Press>& presses)
{
    std::vector<Outcome> out;
    for (const Press& p : presses)
        out.push_back(outcomeOf(b, p.act));
    return out;
}

TEST(CounterLostPort, StopDetectOnAVanishedPortThenEverySetIsReported)
{
    // The user's sequence: Stop Detect, the port vanishes, Stop Detect again.
    Bench b;
    auto& m = addCounter(b, "6480D");
    m.setLedSource(2);  // Host control: the LED Set is enabled
    auto d = openCounter(b);
    extendThenStop(b, *d);

    b.sim.port().setVanished(true);
    const Outcome reload = outcomeOf(b, [&] { dlgtest::click(*d, "cmdStopDetect"); });
    EXPECT_EQ(reload.sent, QStringList{});  // nothing reaches the line
    EXPECT_EQ(reload.boxes, std::vector<Box>{kCantFindBox});
    // Nothing reads: the button reads as after a stop, and one press tries again.
    EXPECT_EQ(text(*d, "cmdStopDetect"), "Detect");
    EXPECT_EQ(d->width(), zr::twips(zr::ZR6480setup::kExtendWidth) - 3);  // the panel stays wide
    EXPECT_EQ(text(*d, "lblSingnalModeBuffer"), "signal mode buffer");      // its loading never ended
    EXPECT_FALSE(d->isBusy());

    // The Set buttons talk to the module: each one reports the lost port.
    // The limit Sets have no alarm mode to go by (Stop Detect emptied the
    // list and the reading never filled it again): they do nothing.
    const std::vector<Press> presses = {
        {"count 0", [&] { dlgtest::click(*d, "cmdCounterSet0"); }},
        {"count 1", [&] { dlgtest::click(*d, "cmdCounterSet1"); }},
        {"high width", [&] { dlgtest::click(*d, "cmdHighLevelWidthSet"); }},
        {"low width", [&] { dlgtest::click(*d, "cmdLowLevelWidthSet"); }},
        {"LED", [&] { dlgtest::click(*d, "cmdLEDSET"); }},
        {"limit 0", [&] { dlgtest::click(*d, "cmdAlarmSet0"); }},
        {"limit 1", [&] { dlgtest::click(*d, "cmdAlarmSet1"); }},
    };
    const std::vector<Outcome> o = pressAll(b, presses);
    ASSERT_EQ(o.size(), presses.size());
    for (std::size_t i = 0; i < o.size(); ++i) {
        SCOPED_TRACE(presses[i].label);
        const bool limit = QString(presses[i].label).startsWith("limit");
        EXPECT_EQ(o[i].sent, QStringList{});
        EXPECT_EQ(o[i].boxes, limit ? std::vector<Box>{} : std::vector<Box>{kCantFindBox});
        EXPECT_FALSE(d->isBusy());
    }

    // The port comes back: the dialog is still whole and its Set writes.
    b.sim.port().setVanished(false);
    dlgtest::setText(*d, "txtPresetCount0", "7");
    dlgtest::setText(*d, "txtMaxCount0", "255");
    const Outcome again = outcomeOf(b, [&] { dlgtest::click(*d, "cmdCounterSet0"); });
    EXPECT_EQ(again.sent, frames({"@01P000000007", "$0130000000FF"}));
    EXPECT_EQ(again.boxes, std::vector<Box>{});
    EXPECT_EQ(m.presetCount(0), 7u);
    EXPECT_EQ(m.maxCount(0), 255u);
}

TEST(CounterLostPort, PortLostInTheMiddleOfTheReadingThenEveryControlIsReported)
{
    // The port goes while Stop Detect reads the panel again, after the alarm
    // block: the lists are filled, the loading never ends.
    Bench b;
    auto& m = addVanishing(b, "6480SM");
    m.setAlarmMode(1);
    m.setLimit(0, 100);
    m.setLimit(1, 200);
    m.setLedSource(2);
    m.setOutputs(1);
    auto d = openCounter(b);
    extendThenStop(b, *d);
    ASSERT_EQ(lampState(*d, "imgDO0"), "on");

    m.vanishAt = "$010H";  // the first minimum-width read
    b.sim.port().clearTranscript();
    b.boxes.clear();
    dlgtest::click(*d, "cmdStopDetect");
    QStringList reads = kCounterReads.mid(0, kCounterReads.indexOf("$010H") + 1);
    EXPECT_EQ(b.sim.port().transcript(), framed(reads));  // nothing written back
    EXPECT_EQ(boxesOf(b), std::vector<Box>{kCantFindBox});
    EXPECT_EQ(text(*d, "cmbAlarmMode"), "1");
    EXPECT_EQ(text(*d, "lblSingnalModeBuffer"), "signal mode buffer");
    EXPECT_EQ(text(*d, "cmdStopDetect"), "Detect");  // nothing reads: one press tries again

    // Every control that writes, with the values the reading left.
    const std::vector<Press> presses = {
        {"count 0", [&] { dlgtest::click(*d, "cmdCounterSet0"); }},
        {"count 1", [&] { dlgtest::click(*d, "cmdCounterSet1"); }},
        {"clear 0", [&] { dlgtest::click(*d, "cmdClearcounter0"); }},
        {"high width", [&] { dlgtest::click(*d, "cmdHighLevelWidthSet"); }},
        {"low width", [&] { dlgtest::click(*d, "cmdLowLevelWidthSet"); }},
        {"high level", [&] { dragSlider(*d, "Slider1", 30); }},
        {"limit 0", [&] { dlgtest::click(*d, "cmdAlarmSet0"); }},
        {"limit 1", [&] { dlgtest::click(*d, "cmdAlarmSet1"); }},
        {"DO1 lamp", [&] { clickOn(*d, "imgDO1"); }},
        {"LED source", [&] { dlgtest::choose(*d, "cmbLed", "Channel 1"); }},
        {"LED", [&] { dlgtest::click(*d, "cmdLEDSET"); }},
    };
    const std::vector<Outcome> o = pressAll(b, presses);
    ASSERT_EQ(o.size(), presses.size());
    for (std::size_t i = 0; i < o.size(); ++i) {
        SCOPED_TRACE(presses[i].label);
        EXPECT_EQ(o[i].sent, QStringList{});
        EXPECT_EQ(o[i].boxes, std::vector<Box>{kCantFindBox});
    }
    // What the module did not take is not shown.
    EXPECT_EQ(child<QSlider>(*d, "Slider1")->value(), 24);
    EXPECT_EQ(text(*d, "txtHighLevel"), "2.40");
    EXPECT_EQ(lampState(*d, "imgDO1"), "off");
    EXPECT_EQ(text(*d, "cmbLed"), "Host control");
    EXPECT_TRUE(enabled(*d, "cmdLEDSET"));

    // The alarm lists and the signal boxes act only on a panel that finished
    // loading: a change goes back and nothing is tried.
    const Outcome alarm = outcomeOf(b, [&] { chooseIndex(*d, "cmbAlarm0", 1); });
    const Outcome mode = outcomeOf(b, [&] { chooseIndex(*d, "cmbAlarmMode", 0); });
    const Outcome signal = outcomeOf(b, [&] { child<QCheckBox>(*d, "chkCounterSingnalMode01")->click(); });
    for (const Outcome* x : {&alarm, &mode, &signal}) {
        EXPECT_EQ(x->sent, QStringList{});
        EXPECT_EQ(x->boxes, std::vector<Box>{});
    }
    EXPECT_EQ(text(*d, "cmbAlarm0"), "");  // filled again, never chosen from the module
    EXPECT_EQ(text(*d, "cmbAlarmMode"), "1");
    EXPECT_FALSE(ticked(*d, "chkCounterSingnalMode01"));
    EXPECT_TRUE(ticked(*d, "chkCounterSingnalMode00"));

    // One press of Detect on the port that came back: the panel reads the
    // module again and polls; the dialog is whole.
    b.sim.port().setVanished(false);
    m.vanishAt.clear();
    EXPECT_EQ(text(*d, "cmdStopDetect"), "Detect");
    b.sim.port().clearTranscript();
    b.boxes.clear();
    dlgtest::clickLooping(*d, child<QPushButton>(*d, "cmdStopDetect"),
                          {{morePolls(b, 1), [&] { dlgtest::click(*d, "cmdextralexit"); }}},
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
    EXPECT_EQ(loadingOf(b.sim.port().transcript()), framed(kCounterReads));
    EXPECT_EQ(text(*d, "lblSingnalModeBuffer"), "OK");
    EXPECT_EQ(boxesOf(b), std::vector<Box>{});
}

}  // namespace
