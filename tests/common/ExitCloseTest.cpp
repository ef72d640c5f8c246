// Leaving a module dialog: the title-bar close does what Exit does, the
// Modbus post-send goes out at the row's own line settings, and a stop
// pressed before a status loop begins is kept.
#include "ModuleDialogBench.h"

#include "sim/Watchdog.h"

#include <QPushButton>
#include <QTimer>

namespace {

struct ExitCase {
    const char* model;
    bool postSend;  // Exit sends ~AA2X041 on a Modbus row
};

const ExitCase kExits[] = {
    {"6050", false},  {"6417", false},  {"6441M", true}, {"6451M", true},  {"6450HM", true}, {"6465HM", true},
    {"6412", true},   {"6415HM", true}, {"6417HM", true}, {"6424HM", true}, {"6424M", false},
};

TEST(ExitClose, TitleBarCloseDoesWhatExitDoes)
{
    for (const ExitCase& c : kExits) {
        for (const bool titleBar : {false, true}) {
            SCOPED_TRACE(QString("%1 %2").arg(c.model, titleBar ? "close box" : "Exit").toStdString());
            mdtest::Bench b;
            auto d = b.open(c.model, 1);
            ASSERT_TRUE(d);
            if (titleBar)
                d->close();
            else
                dlgtest::click(*d, "cmdexit");
            EXPECT_TRUE(d->isClosing());
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(b.sim.port().transcript(),
                      c.postSend ? QStringList{"9600,n,8,1|~012X041\r"} : QStringList{});
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

TEST(ExitClose, PostSendGoesOutAtTheRowsLineSettings)
{
    for (const bool titleBar : {false, true}) {
        SCOPED_TRACE(titleBar ? "close box" : "Exit");
        mdtest::Bench b;
        auto d = b.open("6441M", 1, 19200);
        ASSERT_TRUE(d);
        // Something else left the port at other settings meanwhile.
        b.sim.port().setSettings("9600,n,8,1");
        if (titleBar)
            d->close();
        else
            dlgtest::click(*d, "cmdexit");
        EXPECT_EQ(b.sim.port().transcript(), QStringList{"19200,n,8,1|~012X041\r"});
        // The module heard it: it left its ASCII window.
        EXPECT_EQ(b.module->handled().last(), "~012X041");
    }
}

TEST(ExitClose, CloseDuringTheStatusLoopEndsItAndPostSendsAfterTheExchange)
{
    mdtest::Bench b;
    auto d = b.open("6441M", 1);
    ASSERT_TRUE(d);
    // Close as soon as the loop has read once; the safety stop only keeps a
    // broken dialog from hanging the test.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (b.sim.port().transcript().size() >= 3 && d->isVisible())
            d->close();
    });
    poll.start();
    QTimer::singleShot(dlgtest::kGuardMs, d.get(), [&] { dlgtest::click(*d, "cmdDILOOPstop"); });
    dlgtest::click(*d, "cmdControl");
    poll.stop();
    EXPECT_TRUE(d->isClosing());
    ASSERT_FALSE(b.sim.port().transcript().isEmpty());
    EXPECT_EQ(b.sim.port().transcript().last(), "9600,n,8,1|~012X041\r");
    EXPECT_EQ(b.sim.port().transcript().count("9600,n,8,1|~012X041\r"), 1);
}

TEST(ExitClose, StopPressedBeforeTheLoopBeginsIsKept)
{
    // The watchdog question comes between Extend Control and the loop; the
    // stop pressed while it is open ends the loop before its first pass.
    mdtest::Bench b;
    auto dialog = b.open("6441");
    ASSERT_TRUE(dialog);
    sim::HostWatchdog::timeOut(*b.module);
    zr::ModuleDialog* d = dialog.get();
    b.modals.on("msgForm", [&](QDialog& q) {
        dlgtest::click(*d, "cmdDILOOPstop");
        q.reject();
    });
    b.sim.port().clearTranscript();
    QTimer::singleShot(dlgtest::kGuardMs, d, [&] { dlgtest::click(*d, "cmdDILOOPstop"); });
    dlgtest::click(*d, "cmdControl");
    EXPECT_EQ(b.modals.opened, QStringList{"msgForm"});
    // The status read of the watchdog check, and no state read after it.
    EXPECT_EQ(b.sim.port().transcript().value(0), "9600,n,8,1|~010\r");
    for (const QString& e : b.sim.port().transcript())
        EXPECT_FALSE(e.contains("|$016")) << e.toStdString();
    d->close();
}

}  // namespace
