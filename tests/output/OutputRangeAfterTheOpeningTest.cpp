// An output whose range read went unanswered at the opening: the poll reads
// it again, once a pass, until it is known, and its slider comes back
// without reopening; a step then writes.  While it stays unknown, a step on
// it sends nothing and says why.
#include "OutputBench.h"

#include "sim/LineFaults.h"

using namespace outtest;

namespace rangeafteropening {

struct Case {
    const char* model;
    const char* slider;  // output 0's slider
    QString step;        // output 0's write after one step up from 0
};

const Case kCases[] = {
    {"6424HM", "Slider(0)", "#010+01.000"},
    {"6422", "Slider1", "#01001.000"},
};

// The output writes among the frames sent (the poll's reads left out).
QStringList writes(Bench& b)
{
    QStringList out;
    for (QString f : sentFrames(b, {}))
        if (f.startsWith("#"))
            out << f;
    return out;
}

// Output 0 of `c.model` at 0, its range read ($0190) lost `times` times
// (0: always), and the dialog open.
sim::OutputModule& addLosingRange(Bench& b, const Case& c, int times)
{
    sim::OutputModule& m = addOutput(b, c.model);
    m.setOutput(0, 0);
    m.addReplyFault(sim::ReplyFault::lose("$0190", times));
    return m;
}

TEST(OutputRangeAfterTheOpening, ARangeLostAtTheOpeningIsReadInThePollAndItsSliderComesBack)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.model);
        Bench b;
        sim::OutputModule& m = addLosingRange(b, c, 1);
        auto d = openFor(b);
        ASSERT_TRUE(d);
        QSlider* s = child<QSlider>(*d, c.slider);
        bool enabled = false;
        QStringList sent;
        int value = -1;
        whileDetecting(b, *d, [&] {
            enabled = s->isEnabled();
            b.sim.port().clearTranscript();
            s->setFocus();
            QTest::keyClick(s, Qt::Key_Right);
            settleWrites(*d);
            sent = writes(b);
            value = s->value();
        });
        EXPECT_TRUE(enabled);
        EXPECT_EQ(sent, QStringList{c.step});
        EXPECT_EQ(value, 1);
        EXPECT_DOUBLE_EQ(m.output(0), 1);
        EXPECT_TRUE(b.boxes.boxes.empty()) << b.boxes.texts().join(" ; ").toStdString();
    }
}

TEST(OutputRangeAfterTheOpening, AStepOnAnOutputStillUnknownSendsNothingAndSaysWhy)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.model);
        Bench b;
        sim::OutputModule& m = addLosingRange(b, c, 0);  // never answered
        auto d = openFor(b);
        ASSERT_TRUE(d);
        QSlider* s = child<QSlider>(*d, c.slider);
        bool enabled = true;
        QStringList sent;
        whileDetecting(b, *d, [&] {
            enabled = s->isEnabled();
            b.sim.port().clearTranscript();
            const QPoint rightEnd(s->width() - 2, s->height() / 2);
            QTest::mousePress(s, Qt::LeftButton, {}, rightEnd);
            QTest::mouseRelease(s, Qt::LeftButton, {}, rightEnd);
            settleWrites(*d);
            sent = writes(b);
        }, 2);
        EXPECT_FALSE(enabled);
        EXPECT_EQ(sent, QStringList());
        EXPECT_EQ(b.boxes.texts(), QStringList{"Sorry! The output range of CH:0 is unknown, nothing was sent!"});
        EXPECT_DOUBLE_EQ(m.output(0), 0);
    }
}

}  // namespace rangeafteropening
