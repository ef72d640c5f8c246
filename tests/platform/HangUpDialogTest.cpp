// A module dialog on the real port layer and a real pseudo-terminal whose
// device hangs up: the exchange in progress ends at once, nothing more is
// sent, and the user is told once.  A 6417H's Extend panel, the device gone
// while the panel reads the module and while its status loop polls.
#include "dialogs/analog/perchannel/ZR6417HMsetup.h"
#include "platform/DevicePort.h"
#include "platform/Messages.h"
#include "sim/Bus.h"
#include "sim/BusFile.h"
#include "sim/PtyServer.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/DispatchFixtures.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The 6417H at address 1 that the bus holds.
struct PtyHost : ptytest::PtyHost {
    explicit PtyHost(const QString& folder) : ptytest::PtyHost(folder, "6417H") {}
    std::unique_ptr<zr::ZR6417HMsetup> open() { return dlgtest::openDispatchedOn<zr::ZR6417HMsetup>(host); }
};

// The user was told once; the dialog is idle with its loop ended and the port
// closed; nothing more is said while it stays, and Exit ends it.
void expectToldOnceThenExit(PtyHost& h, zr::ZR6417HMsetup& d)
{
    ASSERT_EQ(h.boxes.boxes.size(), 1u) << h.boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(h.boxes.boxes[0].text, dlgtest::kCantFind);
    EXPECT_EQ(h.boxes.boxes[0].title, "Note!");
    EXPECT_EQ(h.boxes.boxes[0].icon, zr::Icon::Warning);
    EXPECT_FALSE(d.isBusy());
    EXPECT_FALSE(dlgtest::isEnabled(d, "cmdAILOOPstop"));
    EXPECT_FALSE(h.host.port().isOpen());

    dlgtest::pumpUntil([] { return false; }, 300);
    dlgtest::click(d, "cmdexit");
    EXPECT_TRUE(d.isClosing());
    EXPECT_EQ(h.boxes.boxes.size(), 1u);
}

// The server below stops on the read of channel 1's type: the device hangs up
// before it answers.
std::atomic<bool> gStop{false};
void stopOnSecondTypeRead(const QString& entry)
{
    if (entry.endsWith("|$018C1\r"))
        gStop = true;
}

TEST(HangUpDialog, DeviceGoneWhileTheExtendPanelReadsTheModule)
{
    QString error;
    ptytest::HangingPty pty("6417H 1 9600 off ascii\n", gStop, stopOnSecondTypeRead);
    ASSERT_TRUE(pty.start(&error)) << error.toStdString();

    PtyHost h(pty.dir());
    auto d = h.open();
    ASSERT_TRUE(d);
    ASSERT_TRUE(h.boxes.boxes.empty()) << h.boxes.texts().join(" | ").toStdString();
    dlgtest::click(*d, "cmdControl");
    pty.join();

    EXPECT_TRUE(h.port().written.contains("$018C0"));
    EXPECT_EQ(h.writtenAfter("$018C1").join(' '), "");  // nothing more went to the device
    expectToldOnceThenExit(h, *d);
    EXPECT_EQ(h.writtenAfter("$018C1").join(' '), "");
}

TEST(HangUpDialog, SimulatorEndsWhileTheStatusLoopPolls)
{
    simtest::PtySim pty("6417H 1 9600 off ascii\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    PtyHost h(pty.dir());
    auto d = h.open();
    ASSERT_TRUE(d);
    ASSERT_TRUE(h.boxes.boxes.empty()) << h.boxes.texts().join(" | ").toStdString();

    // Extend Control; once the loop has read the channels, the simulator ends.
    qsizetype writtenBefore = 0;
    dlgtest::clickLooping(*d, dlgtest::child<QPushButton>(*d, "cmdControl"),
                          {{[&] { return d->readerPasses() >= 1; },
                            [&] {
                                pty.stop();
                                writtenBefore = h.port().written.size();
                            }}},
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, false});
    // The next pass found the port lost before it wrote anything.
    EXPECT_EQ(h.port().written.mid(writtenBefore).join(' '), "");
    expectToldOnceThenExit(h, *d);
}

}  // namespace
