// A control that the panel's loading put out of reach because the module
// did not tell its value (a counting-status pair after a failed status read,
// the LED source list after a source read without reply) comes back within
// reach at a later loading that reads the value: Stop Detect, then Detect.
#include "CounterBench.h"

using namespace countertest;

namespace {

QString box(int ch, int state) { return QString("chkCountingStatus%1%2").arg(ch).arg(state); }

TEST(CounterReloadEnables, CountingStatusPairComesBackWhenTheNextLoadingReadsIt)
{
    // Channel 0 counting, channel 1 stopped.  The first loading's status read
    // of one channel fails; the reload reads it.
    for (const int ch : {0, 1}) {
        for (const Fault fault : kFaults) {
            SCOPED_TRACE(QString("channel %1, %2").arg(ch).arg(faultName(fault)).toStdString());
            Bench b;
            auto& m = addCounter(b, "6480");
            m.setCounting(0, true);
            m.setCounting(1, false);
            const QString read = QString("$015%1").arg(ch);
            failRead(m, read, fault, "!01x");
            auto d = openCounter(b);
            QList<bool> first, second;
            QStringList ticks;
            twoLoadings(
                b, *d, [&] { first = {enabled(*d, box(ch, 0)), enabled(*d, box(ch, 1))}; },
                [&] { m.replies.erase(read); },
                [&] {
                    second = {enabled(*d, box(ch, 0)), enabled(*d, box(ch, 1))};
                    ticks = {ticked(*d, box(ch, 0)) ? "Stop" : "-", ticked(*d, box(ch, 1)) ? "Counting" : "-"};
                });
            EXPECT_EQ(first, (QList<bool>{false, false})) << "the failed read left the pair within reach";
            EXPECT_EQ(second, (QList<bool>{true, true})) << "the read of the reload did not enable the pair";
            EXPECT_EQ(ticks, ch == 0 ? (QStringList{"-", "Counting"}) : (QStringList{"Stop", "-"}));
            EXPECT_EQ(m.counting(0), true);
            EXPECT_EQ(m.counting(1), false);
        }
    }
}

TEST(CounterReloadEnables, LedSourceListComesBackWhenTheNextLoadingReadsTheSource)
{
    // A 6480D showing the host's value.  The first loading's source read
    // gets no reply: the list and its set go out of reach with the "Led
    // display" tab.  The reload reads the source: the list shows it and takes
    // the user's choice again, on its tab.
    Bench b;
    auto& m = addCounter(b, "6480D");
    m.setLedSource(2);
    failRead(m, "$018", Fault::Silent, {});
    auto d = openCounter(b);
    struct State {
        bool list = false, set = false, tab = false;
        QString shown;
    } first, second;
    auto stateOf = [&] { return State{enabled(*d, "cmbLed"), enabled(*d, "cmdLEDSET"), tabShown(*d, 3),
                                      text(*d, "cmbLed")}; };
    Outcome chosen;
    twoLoadings(
        b, *d, [&] { first = stateOf(); }, [&] { m.replies.erase("$018"); },
        [&] {
            second = stateOf();
            chosen = outcomeOf(b, [&] { dlgtest::choose(*d, "cmbLed", "Channel 1"); });
        });
    EXPECT_FALSE(first.list);
    EXPECT_FALSE(first.set);
    EXPECT_FALSE(first.tab);
    EXPECT_TRUE(second.list) << "the source read of the reload did not enable the list";
    EXPECT_EQ(second.shown, "Host control");
    EXPECT_TRUE(second.set);
    EXPECT_TRUE(second.tab) << "the list is enabled on a tab the user cannot reach";
    EXPECT_EQ(writesOf(chosen.sent), frames({"$0181"}));
    EXPECT_EQ(m.ledSource(), 1);
}

}  // namespace
