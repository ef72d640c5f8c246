// The counter dialog: while a write whose effect the window shows waits for
// the module's answer, what the window derives from it (indicators, enabled
// buttons, the alarm tab's layout) still shows the state before the write.
#include "tests/counter/CounterBench.h"

using namespace countertest;

namespace {

using PeekCounter = simtest::Watched<FaultyCounter>;

TEST(CounterShownDuringExchange, DerivedDisplayWaitsForTheAcknowledgement)
{
    struct Case {
        const char* what;
        QString command;  // as the module receives it
        QString fault;    // FaultyCounter key for silence
        std::function<void(zr::ZR6480setup&)> act;
        std::function<QStringList(zr::ZR6480setup&)> view;
    };
    const auto alarmTab = [](zr::ZR6480setup& d) {
        QStringList v{text(d, "Label14"), text(d, "Label10"), entriesOf(d, "cmbAlarm0").join('/')};
        for (const char* n : {"cmbAlarm1", "Label19(6)", "lblHialarm0", "lblHialarm1", "cmdClearLatch"})
            v << (shown(d, n) ? "x" : "-");
        return v;
    };
    const std::vector<Case> cases = {
        {"LED source", "$0182", "$8*", [](zr::ZR6480setup& d) { dlgtest::choose(d, "cmbLed", "Host control"); },
         [](zr::ZR6480setup& d) { return QStringList{enabled(d, "cmdLEDSET") ? "set on" : "set off"}; }},
        {"alarm choice", "@01EA0", "@EA0", [](zr::ZR6480setup& d) { chooseIndex(d, "cmbAlarm0", 1); }, alarmTab},
        {"alarm mode", "@01DA", "@DA", [](zr::ZR6480setup& d) { chooseIndex(d, "cmbAlarmMode", 1); }, alarmTab},
        {"DO1 lamp", "@01DO03", "@DO*", [](zr::ZR6480setup& d) { clickOn(d, "imgDO1"); },
         [](zr::ZR6480setup& d) { return QStringList{lampState(d, "imgDO0"), lampState(d, "imgDO1")}; }},
    };
    for (const Case& c : cases) {
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (silent ? ", unanswered" : ", acknowledged"));
            Bench b;
            auto& m = static_cast<PeekCounter&>(
                b.sim.bus.add(std::make_unique<PeekCounter>(sim::ModuleSetup{"6480D", 1, 9600, false, 0})));
            for (int ch : {0, 1}) {
                m.setCountRate(ch, 0);
                m.setFrequency(ch, ch == 0 ? 1000u : 50u);
            }
            b.sim.select(m);
            m.setOutputs(1);
            m.setLedSource(0);
            m.setAlarmMode(0);
            m.setAlarmState(2);
            auto d = openCounter(b);
            QStringList before, during{"(not received)"};
            inPanel(b, *d, [&] {
                before = c.view(*d);
                if (silent)
                    m.quiet = {c.fault};
                m.onCommand = [&](const QString& cmd) {
                    if (cmd == c.command)
                        during = c.view(*d);
                };
                c.act(*d);
                m.onCommand = {};
                m.quiet.clear();
            });
            EXPECT_EQ(during, before);
        }
    }
}

// Mode 1 with a latching alarm; the user picks mode 0.  The module takes the
// disable of input 0 (which ends its one alarm) but refuses or leaves
// unanswered the disable of input 1, so the mode is never sent.  The module
// then holds mode 1 with its alarm off; the tab should say so.
TEST(CounterShownDuringExchange, PartlyTakenModeChangeShowsTheAlarmOff)
{
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "unanswered" : "refused");
        Bench b;
        auto& m = addCounter(b, "6480D");
        m.setAlarmMode(1);
        m.setAlarmState(2);  // latch
        (silent ? m.quiet : m.refused) << "@DA1";
        auto d = openCounter(b);
        Outcome o;
        QStringList view;
        inPanel(b, *d, [&] {
            ASSERT_EQ(text(*d, "cmbAlarm0"), "Latch");
            ASSERT_EQ(text(*d, "Label14"), "Alarm");
            o = outcomeOf(b, [&] { chooseIndex(*d, "cmbAlarmMode", 0); });
            view = {text(*d, "cmbAlarmMode"), text(*d, "cmbAlarm0"), text(*d, "Label14"), text(*d, "Label10"),
                    shown(*d, "cmdClearLatch") ? "clear latch shown" : "clear latch hidden"};
        });
        EXPECT_EQ(o.sent, frames({"@01DA0", "@01DA1"}));
        EXPECT_EQ(o.boxes.size(), 1u);
        // The module: still mode 1, its alarm off.
        EXPECT_EQ(m.alarmMode(), 1);
        EXPECT_EQ(m.alarmState(), 0);
        EXPECT_EQ(view, (QStringList{"1", "Disable", "", "", "clear latch hidden"}));
    }
}

}  // namespace
