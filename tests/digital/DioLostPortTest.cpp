// The panel's handlers on a port that has gone, while the DI status loop
// runs: the user is told once, the loop ends at once (no pass after the
// handler, the loop flag already down when the message shows), and the
// dialog stays open.  Every handler that talks to the module, in every
// dialog of the digital design.
#include "DioShownWrites.h"

#include "dialogs/common/Watchdogform.h"

#include <QTabWidget>
#include <QTimer>

using namespace dioshown;

namespace {

struct Handler {
    const char* what;
    void (*act)(QDialog& d);
};

void chooseTab(QDialog& d, const char* tabs, int tab) { child<QTabWidget>(d, tabs)->setCurrentIndex(tab); }

const Handler kHandlers[] = {
    {"del", [](QDialog& d) { dlgtest::click(d, "cmdDel(3)"); }},
    {"Clear Latch, high",
     [](QDialog& d) {
         chooseTab(d, "tabDIStatus", 1);
         dlgtest::click(d, "Command4");
     }},
    {"Clear Latch, low",
     [](QDialog& d) {
         chooseTab(d, "tabDIStatus", 2);
         dlgtest::click(d, "Command5");
     }},
    {"Set Power on value", [](QDialog& d) { dlgtest::click(d, "cmdPoweron"); }},
    {"Set Safe value", [](QDialog& d) { dlgtest::click(d, "cmdSafe"); }},
    {"Power on Value tab", [](QDialog& d) { chooseTab(d, "tabDOStatus", 1); }},
    {"Safe Value tab", [](QDialog& d) { chooseTab(d, "tabDOStatus", 2); }},
};

TEST(DioLostPort, EachHandlerTellsOnceAndEndsTheLoop)
{
    forEachDesign([](auto design) {
        using Bench = typename decltype(design)::Bench;
        for (const Handler& h : kHandlers) {
            SCOPED_TRACE((design.model + ", " + h.what).toStdString());
            Bench b;
            b.add(design.model).setOutputState(0x01);
            b.open();
            QStringList loopFlagAtMessage;
            b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                loopFlagAtMessage << (dlgtest::isEnabled(*b.dlg, "cmdDILOOPstop") ? "running" : "stopped");
                return QMessageBox::Ok;
            };
            int passesAtHandler = -1;
            QStringList sent;
            b.extend({[&] {
                b.sim.port().setVanished(true);
                b.sim.port().clearTranscript();
                passesAtHandler = b.dlg->passes;
                h.act(*b.dlg);
                sent = b.transcript();
            }});
            EXPECT_EQ(sent, QStringList{});
            EXPECT_EQ(boxTexts(b.boxes), QStringList{kSilentBox});
            EXPECT_EQ(loopFlagAtMessage, QStringList{"stopped"});
            EXPECT_EQ(b.dlg->passes, passesAtHandler);  // no pass after the handler
            EXPECT_FALSE(b.dlg->isClosing());

            // The port is back: nothing more goes out until the user acts,
            // and Close extend leaves the dialog ready for another try.
            b.sim.port().setVanished(false);
            b.sim.port().clearTranscript();
            // A fixed window on purpose: nothing may go out in it, not even a
            // read the dialog queued for later; a busy machine can only make
            // the window catch less, never fail a dialog that sends nothing.
            QTest::qWait(50);
            EXPECT_EQ(b.transcript(), QStringList{});
            dlgtest::click(*b.dlg, "cmdextralexit");
            EXPECT_TRUE(dlgtest::isEnabled(*b.dlg, "cmdControl"));
            EXPECT_EQ(boxTexts(b.boxes), QStringList{kSilentBox});
        }
    });
}

// The Watchdog button opens the host watchdog dialog, which finds the port
// gone: that dialog tells it, and neither the loop's next pass nor the
// activation after the dialog tells it again; the dialog stays open.
TEST(DioLostPort, WatchdogButtonTellsOnceAndEndsTheLoop)
{
    forEachDesign([](auto design) {
        using Bench = typename decltype(design)::Bench;
        SCOPED_TRACE(design.model.toStdString());
        Bench b;
        b.add(design.model).setOutputState(0x01);
        b.open();
        b.modals.on("Watchdogform", [](QDialog& w) {
            auto& form = static_cast<zr::Watchdogform&>(w);
            dlgtest::pumpUntil([&] { return form.activated(); });
            w.reject();
        });
        int passesAtHandler = -1;
        int activations = -1;
        QStringList sent;
        b.extend({[&] {
            b.sim.port().setVanished(true);
            b.sim.port().clearTranscript();
            passesAtHandler = b.dlg->passes;
            activations = b.dlg->activationCount();
            dlgtest::click(*b.dlg, "Command1");
            sent = b.transcript();
        }});
        // What the closing of the watchdog dialog queued (the activation
        // after it) runs before a call queued now.
        bool queuedRan = false;
        QTimer::singleShot(0, b.dlg.get(), [&] { queuedRan = true; });
        dlgtest::pumpUntil([&] { return queuedRan && !b.dlg->isBusy(); });
        EXPECT_EQ(b.modals.opened, QStringList{"Watchdogform"});
        EXPECT_EQ(sent, QStringList{});
        EXPECT_EQ(boxTexts(b.boxes), QStringList{kSilentBox});
        EXPECT_EQ(b.dlg->passes, passesAtHandler);
        EXPECT_EQ(b.dlg->activationCount(), activations);
        EXPECT_FALSE(dlgtest::isEnabled(*b.dlg, "cmdDILOOPstop"));
        EXPECT_FALSE(b.dlg->isClosing());
    });
}

}  // namespace
