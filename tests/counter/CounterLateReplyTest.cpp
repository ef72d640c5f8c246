// A reply that comes after its command's limit is not the next command's
// reply.  The high width's read is answered 700 ms late, once (the module
// then answers in order); the low width's read that follows is its own: the
// low width box shows the module's low width and its "set" writes that one.
// Checked on the manual clock, so that the lateness counts against the
// dialog's own waits.  What a module may do stays as it was: a reply slow
// but within the limit is taken.  And the reads that follow a late reply go
// out as they do when the module answers each in time.
#include "CounterBench.h"

#include "tests/support/ForeignReplyFixtures.h"

using namespace countertest;

namespace {

// A reply this late comes after the limit of every read of the panel.
constexpr int kBeyondLimitMs = 700;

struct Panel {
    QString highShown;
    QString lowShown;
    Outcome lowSet;
    QStringList loading;  // the frames of the panel's opening, up to its first poll
};

// A 6480 with the high width 900 and the low width 60; $010H answered
// `lateMs` after its frame, once (0: in the bus's usual time).  Extend
// Control, then the low width's "set".
Panel openPanel(bool checksum, int lateMs)
{
    Bench b;
    // Beyond the limit, the lateness is counted on the manual clock, against
    // the dialog's own waits (on the real clock a machine slow between the
    // frame and its read would see the reply in time).  Within the limit it
    // is counted on the real clock, on which the read's limit runs too (on
    // the manual clock the time the machine takes between the waits would
    // not count).
    std::optional<simtest::WaitsMoveTheBus> clock;
    if (lateMs >= kBeyondLimitMs)
        clock.emplace(b.sim.bus);
    auto& m = addCounter(b, "6480", 1, checksum);
    m.setWidths(900, 60);
    auto& line = foreigntest::lineFaults(m);
    if (lateMs > 0)
        line.lateOnce(b.sim.bus, "$010H", lateMs);
    Panel p;
    auto d = openCounter(b);
    if (!d)
        return p;
    inPanel(b, *d, [&] {
        for (const QString& f : foreigntest::bodiesOf(b.sim.port().transcript(), checksum)) {
            if (f.startsWith('#'))
                break;
            p.loading << f;
        }
        p.highShown = text(*d, "txtHighWidth");
        p.lowShown = text(*d, "txtLowWidth");
        p.lowSet = outcomeOf(b, [&] { dlgtest::click(*d, "cmdLowLevelWidthSet"); });
    });
    EXPECT_EQ(line.lateRepliesPending(), 0) << "the late read was never sent";
    EXPECT_EQ(m.highWidth(), 900);
    return p;
}

TEST(CounterLateReply, TheHighWidthsLateReplyIsNotTheLowWidth)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        const Panel p = openPanel(checksum, kBeyondLimitMs);
        EXPECT_EQ(p.lowShown, "60") << "the low width box shows the high width's late reply";
        EXPECT_EQ(p.lowSet.sent, framed({"$010L00060"}, checksum));
        EXPECT_EQ(p.lowSet.boxes, std::vector<Box>{});
    }
}

TEST(CounterLateReply, ASlowReplyWithinTheLimitIsTaken)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        const Panel p = openPanel(checksum, 400);
        EXPECT_EQ(p.highShown, "900");
        EXPECT_EQ(p.lowShown, "60");
        EXPECT_EQ(p.lowSet.sent, framed({"$010L00060"}, checksum));
    }
}

TEST(CounterLateReply, TheReadsAfterALateReplyAreThoseOfAModuleInTime)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        const Panel late = openPanel(checksum, kBeyondLimitMs);
        const Panel prompt = openPanel(checksum, 0);
        EXPECT_EQ(prompt.loading, kCounterReads);
        EXPECT_EQ(late.loading, prompt.loading);
        EXPECT_EQ(prompt.highShown, "900");
        EXPECT_EQ(prompt.lowShown, "60");
        EXPECT_EQ(prompt.lowSet.sent, framed({"$010L00060"}, checksum));
    }
}

}  // namespace
