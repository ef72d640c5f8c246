// A click on an output lamp of a module whose host watchdog has timed out:
// the watchdog question, then the activation that its closing asks for (after
// a Yes with the watchdog dialog), and only then the output write.  The same
// in every dialog of the alarm design, the excitation dialogs included.
#include "AlarmBench.h"

using namespace alarmtest;

namespace {

TEST(AlarmWatchdogOrder, LampClickWritesAfterTheQuestionsActivation)
{
    struct {
        QString what;
        bool yes;          // Yes, then "reset" in the watchdog dialog
        QStringList first; // what goes out between the click and the write
        QStringList windows;
        int outputs;       // the module's outputs afterwards
        QString lamp;      // DO1 once the loop has read the module again
        QString mark;      // WDT afterwards
    } cases[] = {
        // The activation reads the configuration again; the module stays
        // timed out and shows its safe value.
        {"No", false, {"$012"}, {"msgForm"}, 0, "off", "enable"},
        // The activation opens the watchdog dialog, which reads the watchdog
        // and resets it: the write reaches a module that takes it.
        {"Yes, reset", true, {"$012", "~010", "~012", "~011"}, {"msgForm", "Watchdogform"}, 2, "on", "disable"},
    };
    for (const QString& model : kDialogModels) {
        for (const auto& c : cases) {
            SCOPED_TRACE((model + " " + c.what).toStdString());
            Bench b;
            auto& m = addAlarm(b, model);
            m.setOutputs(0);
            m.setSafeValue(0);
            m.setWatchdogTimeout(true);
            auto d = openAlarm(b, model, true);
            // Extend Control asks first; its question gets a No.
            b.modals.on("msgForm", [&](QDialog& w) { dlgtest::click(w, "cmdNo"); });
            QString sentWhenAsked = "-";
            QStringList sent, windows;
            QString lampAfter;
            int passesThen = 0;
            b.clickLooping(
                *d, child<QPushButton>(*d, "cmdControl"),
                {{[&] { return d->readerPasses() >= 1 && d->activationCount() >= 2; },
                  [&] {
                      b.sim.port().clearTranscript();
                      b.modals.opened.clear();
                      b.modals.on("msgForm", [&](QDialog& w) {
                          sentWhenAsked = withoutPolls(b.sim.port().transcript()).join(",");
                          dlgtest::click(w, c.yes ? "cmdYes" : "cmdNo");
                      });
                      b.modals.on("Watchdogform", [&](QDialog& w) {
                          ASSERT_TRUE(dlgtest::pumpUntil([&] { return dlgtest::isEnabled(w, "cmdReset"); }));
                          dlgtest::click(w, "cmdReset");
                      });
                      clickOutput(*d, 1);
                      sent = withoutPolls(b.sim.port().transcript());
                      windows = b.modals.opened;
                      passesThen = d->readerPasses();
                  }},
                 {[&] { return d->readerPasses() > passesThen + 1 && d->activationCount() >= 3 + (c.yes ? 1 : 0); },
                  [&] {
                      lampAfter = lampState(*d, lampName(*d, "imgDO", 1));
                      dlgtest::click(*d, "cmdextralexit");
                  }}});
            EXPECT_EQ(windows, c.windows);
            EXPECT_EQ(sentWhenAsked, "");
            // The question's activation (and the watchdog dialog) before the write.
            EXPECT_EQ(sent, frames(c.first + outputWrites(pairsOfDo1(model))));
            EXPECT_EQ(m.outputs(), c.outputs);
            EXPECT_EQ(lampAfter, c.lamp);
            EXPECT_EQ(text(*d, "WDT"), c.mark);
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

}  // namespace
