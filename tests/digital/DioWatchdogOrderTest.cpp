// A click on an output lamp of a module whose host watchdog has timed out:
// the watchdog question, then the activation that its closing asks for
// (after a Yes with the watchdog dialog), and only then the output write.
// The same in every dialog of the digital design.
#include "DioShownWrites.h"

using namespace dioshown;

namespace {

// What an activation of the design's dialog reads.
QStringList activationReads(const QString& model)
{
    if (model.startsWith("6450H") || model.startsWith("6465H"))
        return {"$012", "$01P"};
    return {"$012", "$01P", "$01IM"};
}

TEST(DioWatchdogOrder, LampClickWritesAfterTheQuestionsActivation)
{
    struct {
        QString what;
        bool yes;             // Yes, then "reset" in the watchdog dialog
        QStringList watchdog; // what the watchdog dialog sends
        QStringList windows;
        int outputs;          // the module's outputs afterwards
        QString lamp;         // DO1 once the loop has read the module again
        QString mark;         // WDT afterwards
    } cases[] = {
        // The activation reads the module again; the module stays timed out
        // and keeps its safe value, though it acknowledged the write.
        {"No", false, {}, {"msgForm"}, 0x00, "0", "enable"},
        // The activation opens the watchdog dialog, whose reset clears the
        // time-out: the write reaches a module that takes it.
        {"Yes, reset", true, {"~010", "~012", "~011"}, {"msgForm", "Watchdogform"}, 0x02, "1", "disable"},
    };
    forEachDesign([&](auto design) {
        using Bench = typename decltype(design)::Bench;
        for (const auto& c : cases) {
            SCOPED_TRACE((design.model + " " + c.what).toStdString());
            Bench b;
            auto& m = b.add(design.model);
            m.setOutputState(0x00);
            m.setSafeValue(0x00);
            m.setWatchdogTimeout(true);
            auto& d = b.open();
            // Extend Control asks first; its question is closed (a No).  The
            // click comes once the activation that followed has ended.
            QString sentWhenAsked = "-", lampAfter;
            QStringList sent, windows;
            int passesThen = 0;
            dlgtest::clickLooping(
                d, child<QPushButton>(d, "cmdControl"),
                {{[&] { return d.passes >= 1 && d.activationCount() >= 2; },
                  [&] {
                      b.modals.opened.clear();
                      b.modals.on("msgForm", [&](QDialog& w) {
                          sentWhenAsked = b.transcript().join(",");
                          dlgtest::click(w, c.yes ? "cmdYes" : "cmdNo");
                      });
                      b.modals.on("Watchdogform", [&](QDialog& w) {
                          ASSERT_TRUE(dlgtest::pumpUntil([&] { return dlgtest::isEnabled(w, "cmdReset"); }));
                          dlgtest::click(w, "cmdReset");
                      });
                      b.sim.port().clearTranscript();
                      b.clickLamp(1);
                      sent = b.transcript();
                      windows = b.modals.opened;
                      passesThen = d.passes;
                  }},
                 {[&] { return d.passes > passesThen + 1 && d.activationCount() >= (c.yes ? 4 : 3); },
                  [&] {
                      lampAfter = b.lamps("imgDOled", 2).mid(1);
                      dlgtest::click(d, "cmdextralexit");
                  }}},
                {QStringLiteral("cmdDILOOPstop"), zrtest::kGuardMs, false});
            EXPECT_EQ(windows, c.windows);
            EXPECT_EQ(sentWhenAsked, "");
            // The question's activation (and the watchdog dialog) before the write.
            EXPECT_EQ(sent, frames(activationReads(design.model) + c.watchdog + QStringList{"@0102"}));
            EXPECT_EQ(m.outputState(), c.outputs);
            EXPECT_EQ(lampAfter, c.lamp);
            EXPECT_EQ(dlgtest::textOf(d, "WDT"), c.mark);
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    });
}

}  // namespace
