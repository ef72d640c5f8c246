// Two replies on their way: output 1's value read answered three to four
// limits late, and the module answering in order behind it.  Neither late
// frame is a later output's value: output 3 shows the module's own value,
// and a key on its slider steps from that, never from output 2's.  An
// output's value whose reply the panel's opening lost is read again in the
// poll until it is known: its slider comes back without a new opening.
// Checksum off and on, on the clock of the dialog's own waits.
#include "OutputBench.h"

#include "sim/LineFaults.h"
#include "tests/support/LineFaultFixtures.h"

using namespace outtest;

namespace {

// Extend Control; once the poll has run `passes` passes, `look` at the panel,
// then one Right key on `slider`, and the panel closed.  The key's writes
// (checksum removed) that begin with `written`.
QStringList keyRightAfter(Bench& b, zr::AnalogOutputDialog& d, int passes, const QString& slider, bool checksum,
                          const QString& written, const std::function<void(QSlider&)>& look)
{
    QStringList keyed;
    // The guard only keeps a broken test from hanging: an opening that waits
    // out late replies takes what it takes.
    dlgtest::clickLooping(d, child<QPushButton>(d, "cmdControl"),
                          {{[&] { return d.pollPasses() >= passes; },
                            [&] {
                                auto* s = child<QSlider>(d, slider);
                                look(*s);
                                b.sim.port().clearTranscript();
                                s->setFocus();
                                QTest::keyClick(s, Qt::Key_Right);
                                settleWrites(d);
                                keyed = foreigntest::bodiesStarting(b.sim.port().transcript(), checksum, {written});
                                child<QPushButton>(d, "cmdextralexit")->click();
                            }}},
                          {QStringLiteral("cmdAILOOPstop"), dlgtest::kGuardMs, true});
    return keyed;
}

struct OutputThree {
    int slider = -1;
    QString send;
    QStringList keyed;  // the Right key's writes, checksum removed
};

// The 6424 with outputs 1, 3, 5 and 9 mA; output 1's read answered `lateMs`
// after its frame, in order.  Extend Control, then one Right key on output
// 3's slider.
OutputThree outputThreeOf(bool checksum, int lateMs)
{
    Bench b;
    auto& m = addOutput(b, "6424", 1, checksum);
    for (const auto& [channel, value] : {std::pair{0, 1.0}, {1, 3.0}, {2, 5.0}, {3, 9.0}})
        m.setOutput(channel, value);
    m.addReplyFault(sim::ReplyFault::late("$0161", lateMs));
    const simtest::WaitsMoveTheBus clock(b.sim.bus);
    auto d = openFor(b, true);
    OutputThree seen;
    if (!d)
        return seen;
    seen.keyed = keyRightAfter(b, *d, 2, "Slider(3)", checksum, "#01", [&](QSlider& s) {
        seen.slider = s.value();
        seen.send = dlgtest::textOf(*d, "lblSend(3)");
    });
    EXPECT_EQ(m.replyFaultsLeft(), 0) << "output 1's read was never sent";
    EXPECT_DOUBLE_EQ(m.output(2), 5.0);
    return seen;
}

TEST(DoubtfulReplyOutput, TwoRepliesOnTheirWayAreNotOutputThreesValue)
{
    for (const int lateMs : {2150, 2600}) {
        for (const bool checksum : {false, true}) {
            SCOPED_TRACE(QString("output 1 answered %1 ms late, %2")
                             .arg(lateMs)
                             .arg(foreigntest::checksumName(checksum))
                             .toStdString());
            const OutputThree seen = outputThreeOf(checksum, lateMs);
            EXPECT_EQ(seen.slider, 9);
            EXPECT_EQ(seen.send, "+09.000");
            EXPECT_FALSE(seen.keyed.contains("#013+06.000")) << seen.keyed.join(' ').toStdString();
            EXPECT_EQ(seen.keyed, QStringList{"#013+10.000"});
        }
    }
}

struct OutputZero {
    bool enabled = false;
    QString send;
    QStringList keyed;  // the Right key's writes
    int valueReads = 0;  // output 0's value reads in the opening and the first pass
};

// `model` with output 0 at 7 mA, whose value read at the panel's opening
// goes unanswered.  Extend Control, then, after the poll's first pass, one
// Right key on output 0's slider.
OutputZero outputZeroOf(const QString& model, const QString& slider)
{
    Bench b;
    auto& m = addOutput(b, model);
    m.setOutput(0, 7.0);
    m.addReplyFault(sim::ReplyFault::lose("$0160"));
    const simtest::WaitsMoveTheBus clock(b.sim.bus);
    auto d = openFor(b, true);
    OutputZero seen;
    if (!d)
        return seen;
    seen.keyed = keyRightAfter(b, *d, 1, slider, false, "#010", [&](QSlider& s) {
        seen.enabled = s.isEnabled();
        seen.send = dlgtest::textOf(*d, "lblSend(0)");
        seen.valueReads = int(b.sim.port().transcript().filter("|$0160\r").size());
    });
    EXPECT_EQ(m.replyFaultsLeft(), 0) << "output 0's value was never read";
    return seen;
}

TEST(DoubtfulReplyOutput, AnOutputValueLostAtTheOpeningIsReadAgainInThePoll)
{
    const struct {
        const char* model;
        const char* slider;
        const char* send;
    } cases[] = {
        {"6422", "Slider1", "07.000"},
        {"6424", "Slider(0)", "+07.000"},
        {"6424HM", "Slider(0)", "+07.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const OutputZero seen = outputZeroOf(c.model, c.slider);
        EXPECT_TRUE(seen.enabled) << "the slider after the first pass";
        EXPECT_EQ(seen.send, c.send);
        EXPECT_EQ(seen.valueReads, 2) << "the opening's read and one more";
        EXPECT_EQ(seen.keyed.size(), 1) << seen.keyed.join(' ').toStdString();
    }
}

}  // namespace
