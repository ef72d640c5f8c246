// A setting the Extend panel needs whose read at the opening went
// unanswered is read again, once a pass, until the module has reported it,
// and then not again: an output's present value (6422, 6424, 6424HM), whose
// slider is then enabled and writes a key's step; a 6417's channel enables,
// whose channels then show their readings, without reopening the panel.  On
// a paced line handed over whole frames and character by character, checksum
// off and on; every time is the line's, on the bus's manual clock.
#include "sim/AnalogModule.h"
#include "sim/OutputModule.h"
#include "tests/e2e/RealPortBench.h"
#include "tests/support/WindowInput.h"

#include <QSlider>
#include <gtest/gtest.h>

namespace readagain {

using realport::Bench;
using realport::OnSim;
using realport::Wrong;
using realport::showList;

const sim::HandOver kHandOvers[] = {sim::HandOver::frames(), sim::HandOver::characters()};

QString where(const QString& model, sim::HandOver h, bool checksum)
{
    return QString("%1, %2, checksum %3").arg(model, h.name(), checksum ? "on" : "off");
}

// Runs the panel's loop until `known` holds as a pass begins, then `atKnown`
// runs and the loop ends `after` passes later (or after six passes without
// it).  Returns the pass at which it held, -1 for none; `read`, the read
// asked again, goes out no more from that pass on.
int passWhereKnown(Bench& b, const realport::Loop& loop, const std::function<bool()>& known,
                   const std::function<void()>& atKnown, int after, const QString& read)
{
    int knownAt = -1;
    b.atPass = [&](int k) {
        if (knownAt < 0 && known()) {
            knownAt = k;
            atKnown();
        }
        if ((knownAt >= 0 && k >= knownAt + after) || k >= 6)
            b.stopLoop();
    };
    const std::size_t from = b.notes.sent.size();
    b.runLoop(loop);
    b.atPass = {};
    const QStringList frames = b.notes.bodies(from);
    EXPECT_GE(knownAt, 1) << read.toStdString() << " was never known again; frames: " << showList(frames).toStdString();
    // Asked again in the first pass and, where that is lost too, the
    // second: known as the third begins at the latest.
    EXPECT_LE(knownAt, 3) << showList(frames).toStdString();
    if (knownAt >= 1) {
        const QStringList afterKnown = b.notes.bodies(b.passFrom[std::size_t(knownAt - 1)]);
        EXPECT_FALSE(afterKnown.contains(read)) << "read again once known: " << showList(afterKnown).toStdString();
    }
    return knownAt;
}

// ---------------------------------------------------------------------------
// Output 0 at 7 mA on its 0-20 mA range (the other outputs elsewhere); its
// value read ($0160) loses its reply at the opening and at the first read
// again.  Once its slider is enabled, the Right key steps it to 8 and the
// step is written.

struct OutputCase {
    const char* model;
    const char* slider;
    QString written;  // output 0's write of 8 mA
};

const OutputCase kOutputs[] = {
    {"6422", "Slider1", "#01008.000"},
    {"6424", "Slider(0)", "#010+08.000"},
    {"6424HM", "Slider(0)", "#010+08.000"},
};

void checkOutputReadAgain(const OutputCase& c, sim::HandOver h, bool checksum)
{
    SCOPED_TRACE(where(c.model, h, checksum).toStdString());
    OnSim s(h);
    auto& m = dynamic_cast<sim::OutputModule&>(s.add({c.model, 1, 9600, checksum, 0}));
    const double values[] = {7.0, 3.0, 5.0, 11.0};
    for (int ch = 0; ch < 4; ++ch)
        m.setOutput(ch, values[ch]);
    m.addReplyFault(sim::ReplyFault::lose("$0160", 2));
    Bench& b = s.bench;
    ASSERT_TRUE(b.open(m));
    auto* slider = dlgtest::child<QSlider>(*b.dlg, c.slider);
    ASSERT_NE(slider, nullptr);
    Wrong wrong;
    b.look = [&](const char* when) {
        if (slider->isEnabled() && slider->value() != 7 && slider->value() != 8)
            wrong.note(QString("%1 enabled at %2 (%3)").arg(c.slider).arg(slider->value()).arg(when));
    };
    const std::size_t from = b.notes.sent.size();
    // The Right key, once the slider is enabled.
    const int enabledAt = passWhereKnown(
        b, {"cmdAILOOPstop", "$0180", 12}, [&] { return slider->isEnabled(); },
        [&] {
            b.soon([&] {
                slider->setFocus(Qt::TabFocusReason);
                wintest::keyPress(slider, Qt::Key_Right);
                wintest::keyRelease(slider, Qt::Key_Right);
            });
        },
        2, "$0160");
    const QStringList frames = b.notes.bodies(from);
    ASSERT_GE(enabledAt, 1);
    // The opening's read and two more.
    EXPECT_GE(frames.count("$0160"), 3) << showList(frames).toStdString();
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString();
    EXPECT_EQ(frames.filter(QRegularExpression("^#010")), QStringList{c.written}) << showList(frames).toStdString();
    EXPECT_DOUBLE_EQ(m.output(0), 8.0);
}

TEST(RealBenchReadAgain, AnOutputsValueLostAtTheOpeningIsReadAgainUntilKnownAndThenAKeyOnItsSliderWrites)
{
    for (const OutputCase& c : kOutputs)
        for (const sim::HandOver h : kHandOvers)
            for (const bool checksum : {false, true})
                checkOutputReadAgain(c, h, checksum);
}

// ---------------------------------------------------------------------------
// A 6417 whose channel enable read ($016, every channel enabled) loses its
// reply at the opening: each channel shows its own reading from a later
// pass, its box ticked, and the enables are neither read again once known
// nor written.

void checkEnablesReadAgain(sim::HandOver h, bool checksum)
{
    SCOPED_TRACE(where("6417", h, checksum).toStdString());
    OnSim s(h);
    auto& m = dynamic_cast<sim::AnalogModule&>(s.add({"6417", 1, 9600, checksum, 0}));
    for (int k = 0; k < 8; ++k)
        m.setReading(k, (k + 1) * 1.111);
    m.addReplyFault(sim::ReplyFault::lose("$016"));
    Bench& b = s.bench;
    ASSERT_TRUE(b.open(m));
    const auto own = [](int k) { return QString::asprintf("%+07.3f", (k + 1) * 1.111); };
    static const QRegularExpression reading("[+-][0-9]");
    Wrong wrong;
    b.look = [&](const char* when) {
        for (int k = 0; k < 8; ++k) {
            const QString box = dlgtest::textOf(*b.dlg, QString("AI(%1)").arg(k));
            if (box.contains(reading) && !box.startsWith(own(k)))
                wrong.note(QString("AI(%1) showed %2 (its own: %3; %4)").arg(k).arg(box, own(k), when));
        }
    };
    const auto allShown = [&] {
        for (int k = 0; k < 8; ++k)
            if (!dlgtest::textOf(*b.dlg, QString("AI(%1)").arg(k)).startsWith(own(k)))
                return false;
        return true;
    };
    QStringList ticked;
    const std::size_t from = b.notes.sent.size();
    const int shownAt = passWhereKnown(
        b, {"cmdAILOOPstop", "#010", 8}, allShown,
        [&] {
            for (int i = 0; i < 8; ++i)
                ticked << realport::stateOf(*b.dlg, QString("checkAI(%1)").arg(i));
        },
        1, "$016");
    const QStringList frames = b.notes.bodies(from);
    ASSERT_GE(shownAt, 1);
    EXPECT_EQ(ticked, QStringList(8, "1"));
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString();
    EXPECT_TRUE(frames.filter(QRegularExpression("^\\$015")).isEmpty()) << showList(frames).toStdString();
    EXPECT_EQ(m.maskWrites(), QStringList{});
}

TEST(RealBenchReadAgain, A6417WhoseChannelEnablesWentUnansweredShowsItsReadingsFromALaterPass)
{
    for (const sim::HandOver h : kHandOvers)
        for (const bool checksum : {false, true})
            checkEnablesReadAgain(h, checksum);
}

}  // namespace readagain
