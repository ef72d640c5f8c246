// A reply that comes after its command's limit is not the next command's
// reply.  Output 0's value read is answered 700 ms late, once (the module
// then answers in order); output 1's read that follows is its own: output
// 1's slider shows output 1's value and a key steps from it.  Checked on the
// manual clock, so that the lateness counts against the dialog's own waits.
// What a module may do stays as it was: a reply slow but within the limit is
// taken.  And the reads that follow a late reply go out as they do when the
// module answers each in time.
#include "OutputBench.h"

#include "tests/support/LineFaultFixtures.h"

using namespace outtest;

namespace {

struct Panel {
    QList<int> sliders;    // outputs 0 and 1
    QStringList sends;     // lblSend(0), lblSend(1)
    QStringList writes;    // the key's writes, checksum checked and removed
    QStringList loading;   // the frames of the panel's opening, up to its first poll
};

// $0160 answered inside the read of $0161 that follows it, whatever the
// machine's load (foreigntest::LateIntoNextRead).
constexpr int kIntoTheNextRead = -1;

// The 6424 at output 0 = 8 mA, output 1 = 2 mA; $0160 answered `lateMs`
// after its frame, once (0: in the bus's usual time; kIntoTheNextRead).
// Extend Control, then one Right key on the slider of output `keyed`.
Panel openPanel(bool checksum, int lateMs, int keyed = 1)
{
    Bench b;
    auto& m = addOutput(b, "6424", 1, checksum);
    m.setOutput(0, 8.0);
    m.setOutput(1, 2.0);
    std::optional<foreigntest::LateOnce> lateOnce;
    std::optional<foreigntest::LateIntoNextRead> held;
    if (lateMs == kIntoTheNextRead)
        held.emplace(m, "$0160");
    else
        lateOnce.emplace(b.sim.bus, m, "$0160", lateMs);
    const auto lateCame = [&] { return held ? held->came() : lateOnce->came(); };
    Panel p;
    auto d = openFor(b, true);
    if (!d)
        return p;
    // The guard of a loading that waits out a late reply: the bench's own
    // is kept short for modules that answer.
    const auto inPanel = [&](const std::function<void()>& act) {
        dlgtest::clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                              {{[&] { return d->pollPasses() >= 1; },
                                [&] {
                                    act();
                                    child<QPushButton>(*d, "cmdextralexit")->click();
                                }}},
                              {QStringLiteral("cmdAILOOPstop"), dlgtest::kGuardMs, true});
    };
    inPanel([&] {
        for (int n : {0, 1}) {
            p.sliders << child<QSlider>(*d, QString("Slider(%1)").arg(n))->value();
            p.sends << dlgtest::textOf(*d, QString("lblSend(%1)").arg(n));
        }
        for (const QString& f : foreigntest::bodiesOf(b.sim.port().transcript(), checksum)) {
            if (f.startsWith("$018"))
                break;
            p.loading << f;
        }
        b.sim.port().clearTranscript();
        QSlider* s = child<QSlider>(*d, QString("Slider(%1)").arg(keyed));
        s->setFocus();
        QTest::keyClick(s, Qt::Key_Right);
        settleWrites(*d);
        p.writes = foreigntest::bodiesStarting(b.sim.port().transcript(), checksum, {"#01"});
    });
    EXPECT_TRUE(lateCame()) << "the late read was never sent";
    if (keyed != 0) {
        EXPECT_DOUBLE_EQ(m.output(0), 8.0);
    }
    return p;
}

TEST(OutputLateReply, OutputZerosLateValueIsNotOutputOnes)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        const Panel p = openPanel(checksum, foreigntest::kBeyondEveryLimitMs);
        ASSERT_EQ(p.sliders.size(), 2);
        EXPECT_EQ(p.sliders[1], 2) << "output 1's slider shows output 0's late value";
        EXPECT_EQ(p.sends[1], "+02.000");
        EXPECT_EQ(p.writes, QStringList{"#011+03.000"});
    }
}

// More than two limits late (the read's limit is 650 ms): the reply still
// comes during output 1's read, and is not output 1's.
TEST(OutputLateReply, OutputZerosValueTwoLimitsLateIsNotOutputOnes)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        const Panel p = openPanel(checksum, kIntoTheNextRead);
        ASSERT_EQ(p.sliders.size(), 2);
        EXPECT_EQ(p.sliders[1], 2) << "output 1's slider shows output 0's late value";
        EXPECT_EQ(p.sends[1], "+02.000");
        EXPECT_EQ(p.writes, QStringList{"#011+03.000"});
    }
}

TEST(OutputLateReply, ASlowReplyWithinTheLimitIsTaken)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        const Panel p = openPanel(checksum, 400, 0);
        ASSERT_EQ(p.sliders.size(), 2);
        EXPECT_EQ(p.sliders, (QList<int>{8, 2}));
        EXPECT_EQ(p.sends, (QStringList{"+08.000", "+02.000"}));
        EXPECT_EQ(p.writes, QStringList{"#010+09.000"});
    }
}

TEST(OutputLateReply, TheReadsAfterALateReplyAreThoseOfAModuleInTime)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        const Panel late = openPanel(checksum, foreigntest::kBeyondEveryLimitMs);
        const Panel prompt = openPanel(checksum, 0);
        EXPECT_EQ(prompt.loading, (QStringList{"~010", "$0160", "$0161", "$0162", "$0163"}));
        // Output 0's value, unknown after the opening, is read again as the
        // poll begins.
        EXPECT_EQ(late.loading, prompt.loading + QStringList{"$0160"});
        EXPECT_EQ(prompt.sliders, (QList<int>{8, 2}));
        EXPECT_EQ(prompt.sends, (QStringList{"+08.000", "+02.000"}));
        EXPECT_EQ(prompt.writes, QStringList{"#011+03.000"});
    }
}

}  // namespace
