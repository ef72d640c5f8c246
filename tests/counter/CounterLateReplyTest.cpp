// A reply that comes after its command's limit is not the next command's
// reply.  The high width's read is answered 700 ms late, once (the module
// then answers in order); the low width's read that follows is its own: the
// low width box shows the module's low width and its "set" writes that one.
// Checked on the manual clock, so that the lateness counts against the
// dialog's own waits.  What a module may do stays as it was: a reply slow
// but within the limit is taken.  And the reads that follow a late reply go
// out as they do when the module answers each in time.
#include "CounterBench.h"

#include "tests/support/LineFaultFixtures.h"

using namespace countertest;

namespace {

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
    auto& m = addCounter(b, "6480", 1, checksum);
    m.setWidths(900, 60);
    const foreigntest::LateOnce late(b.sim.bus, m, "$010H", lateMs);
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
    EXPECT_TRUE(late.came()) << "the late read was never sent";
    EXPECT_EQ(m.highWidth(), 900);
    return p;
}

TEST(CounterLateReply, TheHighWidthsLateReplyIsNotTheLowWidth)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        const Panel p = openPanel(checksum, foreigntest::kBeyondEveryLimitMs);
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
        const Panel late = openPanel(checksum, foreigntest::kBeyondEveryLimitMs);
        const Panel prompt = openPanel(checksum, 0);
        EXPECT_EQ(prompt.loading, kCounterReads);
        EXPECT_EQ(late.loading, prompt.loading);
        EXPECT_EQ(prompt.highShown, "900");
        EXPECT_EQ(prompt.lowShown, "60");
        EXPECT_EQ(prompt.lowSet.sent, framed({"$010L00060"}, checksum));
    }
}

}  // namespace
