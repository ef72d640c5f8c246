// A press on an output slider of a module whose host watchdog has timed out:
// the watchdog question, then the activation that its closing asks for
// (after a Yes with the watchdog dialog), and only then the move's write.
#include "OutputBench.h"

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
                                 sent = b.sim.port().transcript();
                                 windows = b.modals.opened;
                                 dlgtest::click(*d, "cmdextralexit");
                             }}});
            EXPECT_EQ(windows, a.windows);
            EXPECT_EQ(sentWhenAsked, "");
            // The question's activation (and the watchdog dialog) before the write.
            EXPECT_EQ(sent, frames(c.activation + a.watchdog + QStringList{c.write}));
            EXPECT_DOUBLE_EQ(m.output(0), a.output);
            EXPECT_EQ(dlgtest::textOf(*d, "WDT"), a.mark);
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

}  // namespace
