// A press on an output slider of a module whose host watchdog has timed out:
// the watchdog question, then the activation that its closing asks for
// (after a Yes with the watchdog dialog), and only then the move's write.
// A press anywhere on the slider asks, on its groove as on its handle.
#include "OutputBench.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QWindow>

#include <tuple>

using namespace outtest;

namespace {

TEST(OutputWatchdogOrder, SliderMoveWritesAfterTheQuestionsActivation)
{
    struct {
        QString model;
        QString slider;
        QStringList activation;  // what an activation reads
        QString write;           // a move of output 0 to 7
    } models[] = {
        {"6422", "Slider1", {"$012", "$0190", "$0191"}, "#01007.000"},
        {"6424", "Slider(0)", {"$012", "$01P"}, "#010+07.000"},
        {"6424HM", "Slider(0)", {"$012", "$01P", "$0190", "$0191", "$0192", "$0193", "~010"}, "#010+07.000"},
    };
    struct {
        QString what;
        bool yes;              // Yes, then "reset" in the watchdog dialog
        QStringList watchdog;  // what the watchdog dialog sends
        QStringList windows;
        double output;         // output 0 afterwards
        QString mark;          // WDT afterwards
    } answers[] = {
        // The module stays timed out: it acknowledges the write and keeps its output.
        {"No", false, {}, {"msgForm"}, 0, "enable"},
        {"Yes, reset", true, {"~010", "~012", "~011"}, {"msgForm", "Watchdogform"}, 7, "disable"},
    };
    for (const auto& c : models) {
        for (const auto& a : answers) {
            SCOPED_TRACE((c.model + " " + a.what).toStdString());
            Bench b;
            auto& m = addOutput(b, c.model);
            if (c.model == "6424")
                m.setTypeCode("30");
            sim::HostWatchdog::timeOut(m);
            auto d = openFor(b);
            QString sentWhenAsked = "-";
            QStringList sent, windows;
            // Extend Control asks first (closed: a No); the press comes once
            // the activation that followed has ended.
            b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                           {{[&] { return d->pollPasses() >= 1 && d->activationCount() >= 2; },
                             [&] {
                                 b.modals.opened.clear();
                                 b.modals.on("msgForm", [&](QDialog& w) {
                                     sentWhenAsked = b.sim.port().transcript().join(",");
                                     dlgtest::click(w, a.yes ? "cmdYes" : "cmdNo");
                                 });
                                 b.modals.on("Watchdogform", [&](QDialog& w) {
                                     ASSERT_TRUE(dlgtest::pumpUntil([&] { return dlgtest::isEnabled(w, "cmdReset"); }));
                                     dlgtest::click(w, "cmdReset");
                                 });
                                 b.sim.port().clearTranscript();
                                 auto* s = child<QSlider>(*d, c.slider);
                                 s->setSliderDown(true);  // the press on the handle
                                 s->setValue(7);          // the move
                                 s->setSliderDown(false);
                                 settleWrites(*d);
                                 sent = b.sim.port().transcript();
                                 windows = b.modals.opened;
                                 dlgtest::click(*d, "cmdextralexit");
                             }}});
            EXPECT_EQ(windows, a.windows);
            EXPECT_EQ(sentWhenAsked, "");
            // The question's activation (and the watchdog dialog, and the
            // activation its closing brings) before the write.
            EXPECT_EQ(sent, frames(c.activation + a.watchdog + (a.watchdog.isEmpty() ? QStringList{} : c.activation)
                                   + QStringList{c.write}));
            EXPECT_DOUBLE_EQ(m.output(0), a.output);
            EXPECT_EQ(dlgtest::textOf(*d, "WDT"), a.mark);
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

// Whether the slider still holds a press, its handle down or its groove
// stepping on: a release of `button` then ends it.
bool holdsPress(QSlider& s, Qt::MouseButton button, QPoint at)
{
    QMouseEvent up(QEvent::MouseButtonRelease, at, s.mapToGlobal(at), button, Qt::NoButton, {});
    QCoreApplication::sendEvent(&s, &up);
    return up.isAccepted();
}

// One model per dialog class; output 0 stands at 0 on a 0..20 range.
struct SliderModel {
    QString model;
    QString slider;
    QStringList activation;  // what an activation reads
    QString stepWrite;       // output 0 to 1
    QString topWrite;        // output 0 to 20, the top of its range
};
const SliderModel kSliderModels[] = {
    {"6422", "Slider1", {"$012", "$0190", "$0191"}, "#01001.000", "#01020.000"},
    {"6424", "Slider(0)", {"$012", "$01P"}, "#010+01.000", "#010+20.000"},
    {"6424HM", "Slider(0)", {"$012", "$01P", "$0190", "$0191", "$0192", "$0193", "~010"}, "#010+01.000",
     "#010+20.000"},
};

// What the user does to the slider.
enum class SliderAct {
    GrooveStep,  // a press on the groove with the button that steps towards the point
    GrooveJump,  // a press on the groove with the button that sets the point's value
    Handle,      // a press on the handle
    Key,         // a keyboard step to the right
};

// The module's host watchdog, and how the user answers the question.
struct ModuleCase {
    QString what;
    bool timedOut;
    bool yes;              // Yes, then "reset" in the watchdog dialog
    QStringList watchdog;  // what the watchdog dialog sends
    QStringList windows;   // what the question opens
    QString mark;          // WDT after the question
};
const ModuleCase kModuleCases[] = {
    {"not timed out", false, false, {}, {}, "WDT/O"},
    {"timed out, No", true, false, {}, {"msgForm"}, "enable"},
    {"timed out, Yes, reset", true, true, {"~010", "~012", "~011"}, {"msgForm", "Watchdogform"}, "disable"},
};

// Opens the model's dialog on a module of the case, opens the Extend panel
// (a timed-out module's question closed with No), performs the act on slider
// 0 and checks the transcript from the act on, what the act opened, what the
// slider and lblSend(0) show, the module's output and the watchdog mark.
// `value` is what the act asks for.
void checkSliderAct(const SliderModel& c, SliderAct act, int value, const ModuleCase& mod)
{
    Bench b;
    auto& m = addOutput(b, c.model);
    if (c.model == "6424")
        m.setTypeCode("30");
    if (mod.timedOut)
        sim::HostWatchdog::timeOut(m);
    auto d = openFor(b);
    QString sentWhenAsked = "-";
    QStringList sent, windows;
    int valueBefore = -1, valueAfter = -1;
    bool downAfter = true, heldAfter = true;
    QString shownBefore, shownAfter;
    const int activations = mod.timedOut ? 2 : 1;
    b.clickLooping(
        *d, child<QPushButton>(*d, "cmdControl"),
        {{[&] { return d->pollPasses() >= 1 && d->activationCount() >= activations; },
          [&] {
              auto* s = child<QSlider>(*d, c.slider);
              ASSERT_NE(s, nullptr);
              const int pageButtons = s->style()->styleHint(QStyle::SH_Slider_PageSetButtons);
              const int jumpButtons = s->style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons);
              const Qt::MouseButton button =
                  act == SliderAct::GrooveJump ? buttonOf(jumpButtons) : buttonOf(pageButtons, jumpButtons);
              ASSERT_NE(button, Qt::NoButton) << "the style has no such button";
              // The handle, or the far end of the groove away from the handle at 0.
              const QRect handle = handleRect(*s);
              const QPoint at = act == SliderAct::Handle ? handle.center() : QPoint(s->width() - 2, s->height() / 2);
              ASSERT_EQ(handle.contains(at), act == SliderAct::Handle);
              valueBefore = s->value();
              shownBefore = dlgtest::textOf(*d, "lblSend(0)");

              // The user holds the button down until the question comes up
              // and lets it go there: the dialog is blocked then, and the
              // slider never sees that release.
              bool held = false;
              b.modals.opened.clear();
              b.modals.on("msgForm", [&](QDialog& w) {
                  sentWhenAsked = b.sim.port().transcript().join(",");
                  if (held) {
                      QTest::mouseRelease(d->windowHandle(), button, {}, s->mapTo(d.get(), at));
                      held = false;
                  }
                  dlgtest::click(w, mod.yes ? "cmdYes" : "cmdNo");
              });
              b.modals.on("Watchdogform", [&](QDialog& w) {
                  ASSERT_TRUE(dlgtest::pumpUntil([&] { return dlgtest::isEnabled(w, "cmdReset"); }));
                  dlgtest::click(w, "cmdReset");
              });
              b.sim.port().clearTranscript();
              if (act == SliderAct::Key) {
                  QTest::keyClick(s, Qt::Key_Right);
              } else {
                  held = true;
                  QTest::mousePress(s, button, {}, at);
                  if (held)
                      QTest::mouseRelease(s, button, {}, at);
              }
              settleWrites(*d);
              sent = b.sim.port().transcript();
              windows = b.modals.opened;
              valueAfter = s->value();
              shownAfter = dlgtest::textOf(*d, "lblSend(0)");
              downAfter = s->isSliderDown();
              heldAfter = holdsPress(*s, button, at);
              dlgtest::click(*d, "cmdextralexit");
          }}});
    // Only a mouse press asks.
    const bool asks = act != SliderAct::Key && mod.timedOut;
    const bool writes = value != valueBefore;
    const QString write = act == SliderAct::GrooveJump ? c.topWrite : c.stepWrite;
    EXPECT_EQ(valueBefore, 0);
    EXPECT_EQ(windows, asks ? mod.windows : QStringList{});
    EXPECT_EQ(sentWhenAsked, asks ? QString() : QString("-"));
    // The question's activation (and the watchdog dialog, and the activation
    // its closing brings) before the write.
    const QStringList again = mod.watchdog.isEmpty() ? QStringList{} : c.activation;
    EXPECT_EQ(sent, frames((asks ? c.activation + mod.watchdog + again : QStringList{})
                           + (writes ? QStringList{write} : QStringList{})));
    // The slider shows the value once the module has acknowledged it (a
    // timed-out module acknowledges, and keeps its output).
    EXPECT_EQ(valueAfter, value);
    EXPECT_EQ(shownAfter, writes ? write.mid(4) : shownBefore);
    const bool reset = asks && mod.yes;
    EXPECT_DOUBLE_EQ(m.output(0), writes && (!mod.timedOut || reset) ? value : 0);
    // Nothing of the press is left on the slider: no handle down, no groove
    // stepping on (and writing) until the next press.
    EXPECT_FALSE(downAfter);
    EXPECT_FALSE(heldAfter);
    EXPECT_EQ(dlgtest::textOf(*d, "WDT"), asks || !mod.timedOut ? mod.mark : QString("enable"));
    EXPECT_TRUE(b.boxes.boxes.empty());
}

// A press on the groove moves the slider at once, as the style has the
// button: one step towards the point, or to the point itself.  On a module
// whose host watchdog has timed out the question comes first, then the
// activation that its closing asks for (after a Yes with the watchdog
// dialog), and only then the write of the value the press asks for; the
// press is not lost.
TEST(OutputWatchdogOrder, GroovePressAsksBeforeTheSliderMoves)
{
    for (const auto& c : kSliderModels) {
        for (const auto& [what, act, value] :
             {std::tuple{"step", SliderAct::GrooveStep, 1}, std::tuple{"jump", SliderAct::GrooveJump, 20}}) {
            for (const auto& mod : kModuleCases) {
                SCOPED_TRACE((c.model + ", groove press that would " + what + ", " + mod.what).toStdString());
                checkSliderAct(c, act, value, mod);
            }
        }
    }
}

// A press on the handle asks as before and moves nothing; the question took
// the release, so a drag takes a new press.
TEST(OutputWatchdogOrder, HandlePressAsksAsBefore)
{
    for (const auto& c : kSliderModels) {
        for (const auto& mod : kModuleCases) {
            SCOPED_TRACE((c.model + ", " + mod.what).toStdString());
            checkSliderAct(c, SliderAct::Handle, 0, mod);
        }
    }
}

// A keyboard step is no press: it asks nothing, and writes the step at once.
TEST(OutputWatchdogOrder, KeyboardStepWritesWithoutAsking)
{
    for (const auto& c : kSliderModels) {
        for (const auto& mod : kModuleCases) {
            SCOPED_TRACE((c.model + ", " + mod.what).toStdString());
            checkSliderAct(c, SliderAct::Key, 1, mod);
        }
    }
}

}  // namespace
