// An output whose range read went unanswered at the panel's opening is read
// again once a poll pass until the module reports it: its slider comes back
// within the same opening and a step on it writes.  While the range is
// still unknown, a step on the output sends nothing and tells why.
//
// The 6424HM's output 3 ($0193) and the 6422's output 1 ($0191), the
// step a key or a press on the slider's groove at the window.
#include "OutputBench.h"

#include "tests/support/ReplyFixtures.h"
#include "tests/support/WindowInput.h"

using namespace outtest;

namespace rangeunanswered {

struct Case {
    const char* what;
    QString model;
    int channel;
    QString rangeRead;  // the read of the output's range and slew
    QString slider;
    QString stepWrite;  // SetAnalogOutput of the output at 1 mA
};

const Case kCases[] = {
    {"6424HM output 3", "6424HM", 3, "$0193", "Slider(3)", "#013+01.000"},
    {"6422 output 1", "6422", 1, "$0191", "Slider2", "#01101.000"},
};

// The frames written (settings and CR removed) that begin with `prefix`.
QStringList framesStarting(const QStringList& transcript, const QString& prefix)
{
    QStringList out;
    for (const QString& e : transcript) {
        const QString f = e.section('|', 1).chopped(1);
        if (f.startsWith(prefix))
            out << f;
    }
    return out;
}

// The case's dialog open on its output at 0 on its 0 ~ 20 mA range, whose
// range read went unanswered at the opening.
struct Opened {
    Bench b;
    simtest::Scripted<sim::OutputModule>& m;
    std::unique_ptr<zr::AnalogOutputDialog> d;
    QSlider* s = nullptr;

    explicit Opened(const Case& c) : m(replytest::addScripted<sim::OutputModule>(b.sim, c.model))
    {
        m.setRange(c.channel, 0);
        m.setOutput(c.channel, 0);
        m.replies[c.rangeRead] = std::nullopt;
        d = openFor(b);
        if (d)
            s = child<QSlider>(*d, c.slider);
    }
};

TEST(OutputRangeUnansweredAtOpening, AnOutputWhoseRangeWentUnansweredComesBackInTheSameOpening)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Opened o(c);
        ASSERT_TRUE(o.d && o.s);
        Bench& b = o.b;
        auto& m = o.m;
        auto& d = o.d;
        QSlider* s = o.s;
        bool offAtFirst = false, backLater = false;
        int asked = -1, from = 0;
        QStringList sent;
        b.clickLooping(
            *d, child<QPushButton>(*d, "cmdControl"),
            {{[&] { return d->pollPasses() >= 1; },
              [&] {
                  offAtFirst = !s->isEnabled();
                  // From now on the module answers the range read.
                  m.replies.erase(c.rangeRead);
                  from = d->pollPasses();
                  b.sim.port().clearTranscript();
              }},
             {[&] { return d->pollPasses() >= from + 2 && !d->isBusy(); },
              [&] {
                  backLater = s->isEnabled();
                  asked = int(framesStarting(b.sim.port().transcript(), c.rangeRead).count(c.rangeRead));
                  b.sim.port().clearTranscript();
                  s->setFocus(Qt::TabFocusReason);
                  wintest::keyPress(s, Qt::Key_Right);
                  wintest::keyRelease(s, Qt::Key_Right);
              }},
             {[&] { return !wintest::inputQueued() && !d->isBusy() && !d->outputWritePending(); },
              [&] {
                  sent = framesStarting(b.sim.port().transcript(), "#01");
                  child<QPushButton>(*d, "cmdextralexit")->click();
              }}});
        EXPECT_TRUE(offAtFirst) << "the range read was answered at the opening";
        EXPECT_TRUE(backLater) << "the slider did not come back";
        EXPECT_EQ(asked, 1) << "the range is read again once, then known";
        EXPECT_EQ(sent, QStringList{c.stepWrite});
        EXPECT_DOUBLE_EQ(m.output(c.channel), 1.0);
        EXPECT_EQ(b.boxes.texts(), QStringList());
    }
}

TEST(OutputRangeUnansweredAtOpening, AStepOnAnOutputStillUnknownSendsNothingAndTellsWhy)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Opened o(c);
        ASSERT_TRUE(o.d && o.s);
        Bench& b = o.b;
        auto& m = o.m;
        auto& d = o.d;
        QSlider* s = o.s;
        int passes = 0, asked = 0, value = -1;
        QStringList sent;
        QStringList told;
        b.clickLooping(
            *d, child<QPushButton>(*d, "cmdControl"),
            {{[&] { return d->pollPasses() >= 3 && !d->isBusy(); },
              [&] {
                  passes = d->pollPasses();
                  asked = int(framesStarting(b.sim.port().transcript(), c.rangeRead).count(c.rangeRead));
                  b.sim.port().clearTranscript();
                  b.boxes.boxes.clear();
                  value = s->value();
                  // A press on the groove's far end, at the window.
                  const QPointF end(s->width() - 2, s->height() / 2.0);
                  wintest::press(s, end);
                  wintest::release(s, end);
              }},
             {[&] { return !wintest::inputQueued() && !d->isBusy() && !d->outputWritePending(); },
              [&] {
                  sent = framesStarting(b.sim.port().transcript(), QString("#01%1").arg(c.channel));
                  told = b.boxes.texts();
                  value = s->value() - value;
                  child<QPushButton>(*d, "cmdextralexit")->click();
              }}});
        // Asked at the opening and once in each pass since.
        EXPECT_GE(asked, passes) << "the range is not read again each pass";
        EXPECT_EQ(sent, QStringList());
        EXPECT_EQ(value, 0);
        EXPECT_EQ(told,
                  QStringList{QString("Sorry! The output range of CH:%1 is unknown, nothing was sent!").arg(c.channel)});
        EXPECT_DOUBLE_EQ(m.output(c.channel), 0.0);
    }
}

}  // namespace rangeunanswered
