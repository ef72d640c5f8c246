// An output whose range the Extend panel did not read (its type read lost,
// or a type code the dialog's range table lacks) is not driven: its slider
// moves by no drag, groove press, key or wheel, and sends nothing, until an
// opening of the panel reads a range it knows.  Then every way of moving it
// writes the value it shows.
#include "OutputBench.h"

#include "tests/support/ReplyFixtures.h"

#include <QWheelEvent>

using namespace outtest;

namespace {

using Module = simtest::Scripted<sim::OutputModule>;

// How the user moves a slider.
enum class Way { KeyRight, KeyEnd, Wheel, GrooveStep, GrooveJump, Drag };

const char* wayName(Way w)
{
    switch (w) {
    case Way::KeyRight: return "right arrow key";
    case Way::KeyEnd: return "End key";
    case Way::Wheel: return "wheel";
    case Way::GrooveStep: return "groove press that steps";
    case Way::GrooveJump: return "groove press that jumps";
    case Way::Drag: return "drag";
    }
    return "";
}

// Moves the slider: the keys and the wheel by one step or to the end, a
// groove press at the far right end, a drag of the handle to the end away
// from it.
void move(QSlider& s, Way way)
{
    const int pageButtons = s.style()->styleHint(QStyle::SH_Slider_PageSetButtons);
    const int jumpButtons = s.style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons);
    const QPoint rightEnd(s.width() - 2, s.height() / 2);
    switch (way) {
    case Way::KeyRight:
        QTest::keyClick(&s, Qt::Key_Right);
        break;
    case Way::KeyEnd:
        QTest::keyClick(&s, Qt::Key_End);
        break;
    case Way::Wheel: {
        const QPointF at = s.rect().center();
        QWheelEvent wheel(at, s.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&s, &wheel);
        break;
    }
    case Way::GrooveStep:
    case Way::GrooveJump: {
        const Qt::MouseButton button =
            way == Way::GrooveJump ? buttonOf(jumpButtons) : buttonOf(pageButtons, jumpButtons);
        ASSERT_NE(button, Qt::NoButton) << "the style has no such button";
        QTest::mousePress(&s, button, {}, rightEnd);
        QTest::mouseRelease(&s, button, {}, rightEnd);
        break;
    }
    case Way::Drag: {
        const QPoint from = handleRect(s).center();
        const QPoint to = s.value() * 2 > s.minimum() + s.maximum() ? QPoint(1, s.height() / 2) : rightEnd;
        QTest::mousePress(&s, Qt::LeftButton, {}, from);
        QMouseEvent drag(QEvent::MouseMove, QPointF((from + to) / 2), s.mapToGlobal(QPointF((from + to) / 2)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&s, &drag);
        QMouseEvent end(QEvent::MouseMove, QPointF(to), s.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(&s, &end);
        QTest::mouseRelease(&s, Qt::LeftButton, {}, to);
        break;
    }
    }
}

// Each way in turn on a 0 ~ 20 mA output standing at 0, and where it leaves
// the slider.
const std::pair<Way, int> kMoves[] = {
    {Way::KeyRight, 1}, {Way::Wheel, 2},  {Way::GrooveStep, 3},
    {Way::KeyEnd, 20},  {Way::Drag, 0},   {Way::GrooveJump, 20},
};

struct RangeCase {
    const char* what;
    QString model;
    QString slider;                       // output 0's slider
    std::function<void(Module&)> lose;    // output 0's range as the panel finds it: unknown
    std::function<void(Module&)> mend;    // as a later activation finds it: 0 ~ 20 mA
    std::function<QString(int)> write;    // SetAnalogOutput of output 0 at a position
};

QString twoDigits(int v) { return QString("%1.000").arg(v, 2, 10, QChar('0')); }

const RangeCase kCases[] = {
    {"6422, its type read lost", "6422", "Slider1", [](Module& m) { m.replies["$0190"] = std::nullopt; },
     [](Module& m) { m.replies.erase("$0190"); }, [](int v) { return "#010" + twoDigits(v); }},
    {"6422, range digit 7", "6422", "Slider1", [](Module& m) { m.setRange(0, 7); },
     [](Module& m) { m.setRange(0, 0); }, [](int v) { return "#010" + twoDigits(v); }},
    {"6421, type code 33", "6421", "Slider(0)", [](Module& m) { m.setTypeCode("33"); },
     [](Module& m) { m.setTypeCode("30"); }, [](int v) { return "#01" + twoDigits(v); }},
    {"6424, type code 36", "6424", "Slider(0)", [](Module& m) { m.setTypeCode("36"); },
     [](Module& m) { m.setTypeCode("30"); }, [](int v) { return "#010+" + twoDigits(v); }},
    {"6424HM, its type read lost", "6424HM", "Slider(0)", [](Module& m) { m.replies["$0190"] = std::nullopt; },
     [](Module& m) { m.replies.erase("$0190"); }, [](int v) { return "#010+" + twoDigits(v); }},
    {"6424HM, type code 36", "6424HM", "Slider(0)", [](Module& m) { m.setRange(0, 6); },
     [](Module& m) { m.setRange(0, 0); }, [](int v) { return "#010+" + twoDigits(v); }},
};

TEST(OutputUnknownRange, SliderSendsNothingUntilTheRangeIsRead)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = replytest::addScripted<sim::OutputModule>(b.sim, c.model);
        m.setOutput(0, 0);
        c.lose(m);
        auto d = openFor(b);
        ASSERT_TRUE(d);
        ASSERT_FALSE(d->isClosing());
        QSlider* s = child<QSlider>(*d, c.slider);

        // The range unknown: nothing moves, nothing is sent.
        bool enabled = true;
        QStringList shown;
        std::vector<std::pair<Way, QStringList>> unknownSent;
        QStringList codeMoveSent, codeMoveBoxes;
        int codeMoveValue = -1;
        whileDetecting(b, *d, [&] {
            enabled = s->isEnabled();
            shown = {QString::number(s->value()), dlgtest::textOf(*d, "lblSend(0)")};
            for (const auto& [way, position] : kMoves) {
                b.sim.port().clearTranscript();
                move(*s, way);
                settleWrites(*d);
                unknownSent.emplace_back(way, b.sim.port().transcript());
                EXPECT_EQ((QStringList{QString::number(s->value()), dlgtest::textOf(*d, "lblSend(0)")}), shown)
                    << wayName(way);
            }
            // A move made by code is refused, and the slider goes back.
            b.sim.port().clearTranscript();
            const int before = s->value();
            s->setValue(before + 1);
            codeMoveSent = b.sim.port().transcript();
            codeMoveBoxes = b.boxes.texts();
            codeMoveValue = s->value() - before;
        });
        EXPECT_FALSE(enabled);
        for (const auto& [way, sent] : unknownSent)
            EXPECT_EQ(sent, QStringList()) << wayName(way);
        EXPECT_EQ(codeMoveSent, QStringList());
        // Each press on the disabled slider (the groove step, the groove
        // jump, the drag) and the move by code tell why nothing was sent.
        EXPECT_EQ(codeMoveBoxes, QStringList(4, "Sorry! The output range of CH:0 is unknown, nothing was sent!"));
        EXPECT_EQ(codeMoveValue, 0);
        EXPECT_DOUBLE_EQ(m.output(0), 0);

        // A later activation reads the range (here the one the watchdog
        // dialog's closing brings); the next opening of the panel knows it.
        c.mend(m);
        const int activations = d->activationCount();
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->pollPasses() >= 1; }, [&] { dlgtest::click(*d, "Command1"); }},
                        {[&] { return d->activationCount() > activations && !d->isBusy(); },
                         [&] { dlgtest::click(*d, "cmdextralexit"); }}});
        ASSERT_EQ(b.modals.opened, QStringList{"Watchdogform"});
        b.boxes.boxes.clear();
        std::vector<std::pair<Way, QStringList>> knownSent;
        int passes = d->pollPasses();
        whileDetecting(b, *d, [&] {
            enabled = s->isEnabled();
            for (const auto& [way, position] : kMoves) {
                b.sim.port().clearTranscript();
                move(*s, way);
                settleWrites(*d);
                knownSent.emplace_back(way, b.sim.port().transcript());
                EXPECT_EQ(s->value(), position) << wayName(way);
            }
        }, passes + 1);
        EXPECT_TRUE(enabled);
        for (std::size_t k = 0; k < knownSent.size(); ++k)
            EXPECT_EQ(knownSent[k].second, frames({c.write(kMoves[k].second)})) << wayName(knownSent[k].first);
        EXPECT_DOUBLE_EQ(m.output(0), 20);
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

}  // namespace
