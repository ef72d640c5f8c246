// A module dialog left open while its link goes and comes back: the host
// watchdog window that its Watchdog button opens tells the loss once, at
// the first press (a loss found while nothing used the port is told at the
// next use, which sends nothing, as the dialog's own exchanges tell it),
// and reads the module again from the next press on.  On the program's real
// port and a pseudo-terminal that the module simulator serves as COM1, hung
// up and plugged in again while nothing uses it.
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "dialogs/common/Watchdogform.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/PtyHost.h"
#include "tests/support/WindowInput.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<bool> gWatchdogLinkStop{false};

// What one press of Watchdog showed and sent.
struct WatchdogPress {
    bool opened = false;
    QString status, time;  // lblStatus, lblTime once its activation had read the module
    QStringList sent;      // the frames of its activation
    QStringList told;      // boxes added by the press, the dialog's activation after it included
    bool portOpen = false;
};

TEST(WatchdogAfterLinkBack, TheWatchdogWindowReadsTheModuleOnceTheLinkIsBack)
{
    QString error;
    ptytest::HangingPty pty("6417 1 9600 off ascii\n", gWatchdogLinkStop, nullptr);
    ASSERT_TRUE(pty.start(&error)) << error.toStdString();
    ptytest::PtyHost h(pty.dir(), "6417");
    h.host.port().setPortNumber(1);
    auto d = dlgtest::openDispatchedOn<zr::AioSetupDialog>(h.host);
    ASSERT_TRUE(d);
    ASSERT_TRUE(h.boxes.boxes.empty()) << h.said().toStdString();

    // The panel open, its loop stopped once it has read the channels: the
    // Watchdog button is on the panel.
    auto* detect = dlgtest::child<QPushButton>(*d, "cmdStopDetect");
    ASSERT_TRUE(detect);
    dlgtest::clickLooping(*d, dlgtest::child<QPushButton>(*d, "cmdControl"),
                          {{[&] { return d->readerPasses() >= 1; }, [&] { detect->click(); }}},
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, false});
    ASSERT_EQ(detect->text(), "Detect");

    auto press = [&] {
        WatchdogPress p;
        const qsizetype boxes = h.boxes.boxes.size();
        const int activations = d->activationCount();
        h.modals.on("Watchdogform", [&](QDialog& w) {
            auto& form = static_cast<zr::Watchdogform&>(w);
            const qsizetype from = h.port().written.size();
            EXPECT_TRUE(dlgtest::pumpUntil([&] { return form.activated(); }));
            p.opened = true;
            p.status = dlgtest::textOf(form, "lblStatus");
            p.time = dlgtest::textOf(form, "lblTime");
            p.sent = h.port().written.mid(from);
            form.reject();  // its close box: sends nothing
        });
        wintest::click(dlgtest::child<QPushButton>(*d, "Command1"));
        // The window has closed, and the dialog's activation after it has
        // ended, or the window told the loss (then the activation would only
        // tell it again).  The cap only keeps a broken run from hanging.
        EXPECT_TRUE(dlgtest::pumpUntil(
            [&] {
                return p.opened && !d->isBusy() &&
                       (d->activationCount() > activations || h.boxes.boxes.size() > std::size_t(boxes));
            },
            30000))
            << "the window did not close, or the dialog's activation after it did not run";
        for (qsizetype i = boxes; i < qsizetype(h.boxes.boxes.size()); ++i)
            p.told << h.boxes.boxes[i].text;
        p.portOpen = h.host.port().isOpen();
        return p;
    };

    const WatchdogPress before = press();
    ASSERT_TRUE(before.opened);
    ASSERT_EQ(before.told, QStringList{});
    EXPECT_EQ(before.sent, (QStringList{"~010", "~012"}));
    EXPECT_EQ(before.status, "Clear");

    // The device hangs up and its link goes while nothing uses the port; it
    // is plugged in again before the next press.
    gWatchdogLinkStop = true;
    pty.join();
    ASSERT_TRUE(dlgtest::pumpUntil([&] { return !h.host.port().isOpen(); }));
    ASSERT_FALSE(QFile::exists(QDir(pty.dir()).filePath("COM1")));
    ASSERT_TRUE(pty.plugInAgain(&error)) << error.toStdString();

    const WatchdogPress first = press();
    const WatchdogPress second = press();
    // The loss told once, at the first press, in the program's words, and
    // nothing sent with it.
    EXPECT_TRUE(first.opened);
    EXPECT_EQ(first.told, QStringList{dlgtest::kCantFind});
    EXPECT_EQ(dlgtest::portLayerWordsIn(first.told.join(" | ")), "");
    EXPECT_EQ(first.sent, QStringList{});
    EXPECT_FALSE(d->isClosing());
    // The next press's window read the module, as before the loss.
    EXPECT_TRUE(second.opened);
    EXPECT_EQ(second.told, QStringList{});
    EXPECT_EQ(second.sent, before.sent);
    EXPECT_EQ(second.status, before.status);
    EXPECT_EQ(second.time, before.time);
    EXPECT_TRUE(second.portOpen);
}

}  // namespace
