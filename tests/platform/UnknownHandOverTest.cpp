// A port is taken as handing over at once only where the system or the
// program's own simulator says so.  A pseudo-terminal the program cannot
// tell is its simulator's (a network serial server or bridge, socat, a
// radio or USB-over-network link, which may carry a real bus and hand over
// in packets of several milliseconds), an adapter whose latency timer is
// there but cannot be read, and a device found nowhere all hand over the
// unknown way: 16 ms, paced at the line's rate.  The simulator's own link
// (the very link it made and still serves) tells what the simulator hands
// over with: at once for a line that is not paced or hands over character
// by character or frame by frame, a chunk's latency for chunks.
#include "platform/DevicePort.h"
#include "platform/PortDevice.h"
#include "sim/PtyServer.h"
#include "tests/support/FakeSysfs.h"
#include "tests/support/Guard.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include <unistd.h>

namespace unknownhandover {

using Tree = systest::FakeSysfs;

constexpr std::int64_t kUnknownUs = 16000;

// What the port tells at 9600 and 115200 once it has opened COM1 in
// `folder` (a sysfs tree `sys`, or none of its own).
struct Told {
    std::int64_t at9600Us = -1;
    std::int64_t at115200Us = -1;
    bool paced9600 = false;
    bool paced115200 = false;
};

Told openAndTell(const QString& folder, const QString& sys = {})
{
    Told t;
    zr::DevicePort port(folder, sys);
    port.setPortNumber(1);
    port.setSettings("9600,n,8,1");
    port.open();
    t.at9600Us = port.lineTiming().handOverUs;
    t.paced9600 = port.lineTiming().paced;
    port.setSettings("115200,n,8,1");
    t.at115200Us = port.lineTiming().handOverUs;
    t.paced115200 = port.lineTiming().paced;
    port.close();
    return t;
}

void expectUnknown(const Told& t)
{
    EXPECT_EQ(t.at9600Us, kUnknownUs);
    EXPECT_EQ(t.at115200Us, kUnknownUs);
    EXPECT_TRUE(t.paced9600);
    EXPECT_TRUE(t.paced115200);
}

// An FTDI adapter's latency timer that is there but tells no number: no
// 1 ms of an adapter without a timer, the unknown hand-over.  Beside it,
// the timers that tell their number keep it.
TEST(UnknownHandOver, ALatencyTimerThatCannotBeReadIsTheUnknownHandOver)
{
    struct Case {
        const char* what;
        std::function<void(Tree&)> make;  // the tree of ttyUSB0
        std::int64_t us;                  // at 9600 and 115200 alike
    };
    std::vector<Case> cases = {
        {"a latency timer that is a folder",
         [](Tree& t) {
             t.usbSerial("ttyUSB0");
             t.dir("devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0/latency_timer");
         },
         kUnknownUs},
        {"an empty latency timer", [](Tree& t) { t.usbSerial("ttyUSB0", ""); }, kUnknownUs},
        {"a latency timer that tells no number", [](Tree& t) { t.usbSerial("ttyUSB0", "n/a\n"); }, kUnknownUs},
        {"a latency timer at 4 ms", [](Tree& t) { t.usbSerial("ttyUSB0", "4\n"); }, 4000},
        {"an adapter without a latency timer", [](Tree& t) { t.usbSerial("ttyUSB0"); }, 1000},
    };
    // Where the test may not read what it made unreadable (not as root).
    if (::geteuid() != 0)
        cases.push_back({"a latency timer the user may not read",
                         [](Tree& t) {
                             t.usbSerial("ttyUSB0", "1\n");
                             QFile::setPermissions(
                                 QDir(t.sys()).filePath("devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0/latency_timer"),
                                 QFileDevice::Permissions());
                         },
                         kUnknownUs});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        c.make(tree);
        const QString path = tree.device("ttyUSB0");
        const zr::PortDevice d = zr::findPortDevice(path, tree.sys());
        EXPECT_EQ(d.handOverUs(1041), c.us);
        EXPECT_EQ(d.handOverUs(86), c.us);
        EXPECT_TRUE(d.paced());
    }
}

// Pseudo-terminals that are not the simulator's own link: the port opened
// on them tells the unknown hand-over, paced.
TEST(UnknownHandOver, APseudoTerminalNotTheSimulatorsOwnIsTheUnknownHandOver)
{
    {
        SCOPED_TRACE("a user's link to a pseudo-terminal (socat, a network serial bridge)");
        const simtest::LivePty users;
        ASSERT_FALSE(users.slave().isEmpty());
        Tree tree;
        tree.devLink("COM1", users.slave());
        expectUnknown(openAndTell(tree.devDir(), tree.sys()));
        // Found from the device's name alone as well.
        const zr::PortDevice d = zr::findPortDevice(users.slave(), tree.sys());
        EXPECT_EQ(d.handOverUs(1041), kUnknownUs);
        EXPECT_TRUE(d.paced());
    }
    {
        SCOPED_TRACE("the simulator's pseudo-terminal reached through a link of the user's (a proxy in front)");
        std::atomic<bool> stop{false};
        ptytest::HangingPty sim("6417 1 9600 off ascii\n", stop, nullptr);
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        const QString pts = QFileInfo(QDir(sim.dir()).filePath("COM1")).symLinkTarget();
        ASSERT_FALSE(pts.isEmpty());
        Tree tree;
        tree.devLink("COM1", pts);
        expectUnknown(openAndTell(tree.devDir(), tree.sys()));
        stop = true;
    }
    {
        SCOPED_TRACE("a user's link beside a copy of a running simulator's mark");
        std::atomic<bool> stop{false};
        ptytest::HangingPty sim("6417 1 9600 off ascii\n", stop, nullptr);
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        const simtest::LivePty users;
        ASSERT_FALSE(users.slave().isEmpty());
        Tree tree;
        const QString com = tree.devLink("COM1", users.slave());
        ASSERT_TRUE(QFile::copy(sim::PtyLinkMark::pathFor(QDir(sim.dir()).filePath("COM1")),
                                sim::PtyLinkMark::pathFor(com)));
        expectUnknown(openAndTell(tree.devDir(), tree.sys()));
        stop = true;
    }
}

// The simulator's own link tells what the simulator hands over with, so the
// demo and the tests on it pay nothing new: nothing for a line that is not
// paced (and not paced), nothing for one handing over character by
// character or whole frames, a chunk's latency for chunks.
TEST(UnknownHandOver, TheSimulatorsOwnLinkTellsItsHandOver)
{
    struct Case {
        const char* what;
        std::optional<sim::HandOver> handOver;  // none: not paced
        std::int64_t us;
        std::optional<bool> paced;  // none: either
    };
    const Case cases[] = {
        {"not paced", std::nullopt, 0, false},
        {"paced, characters", sim::HandOver::characters(), 0, std::nullopt},
        {"paced, whole frames", sim::HandOver::frames(), 0, std::nullopt},
        {"paced, chunks of 4 ms", sim::HandOver::chunks(4), 4000, std::nullopt},
        {"paced, chunks of 16 ms", sim::HandOver::chunks(16), 16000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> stop{false};
        ptytest::HangingPty sim("6417 1 9600 off ascii\n", stop, nullptr);
        if (c.handOver)
            simtest::pace(sim.bus(), *c.handOver);
        QString error;
        ASSERT_TRUE(sim.start(&error)) << error.toStdString();
        const Told t = openAndTell(sim.dir());
        EXPECT_EQ(t.at9600Us, c.us);
        EXPECT_EQ(t.at115200Us, c.us);
        if (c.paced) {
            EXPECT_EQ(t.paced9600, *c.paced);
            EXPECT_EQ(t.paced115200, *c.paced);
        }
        stop = true;
    }
}

// A real port's clock margin is what its reads take by the machine's
// monotonic clock, not a millisecond's step: a UART's FIFO at 115200 (four
// characters' time, 347 us) with the margin stays within far less than a
// millisecond, where a 1 ms step would make every five-character command
// there look behind its value.
TEST(UnknownHandOver, ARealPortsClockMarginIsNoMillisecondStep)
{
    Tree tree;
    tree.serialCore("ttyS0", "4");
    const simtest::LivePty pty;
    ASSERT_FALSE(pty.slave().isEmpty());
    tree.comLeadingTo(pty.slave(), "ttyS0");
    zr::DevicePort port(tree.devDir(), tree.sys());
    port.setPortNumber(1);
    port.setSettings("115200,n,8,1");
    port.open();
    const zr::LineTiming timing = port.lineTiming();
    port.close();
    EXPECT_EQ(timing.handOverUs, 4 * 86);
    EXPECT_GT(timing.clockUs, 0);
    EXPECT_LT(timing.clockUs, 1000);
}

// zr6400-sim itself, as the demo runs it: its link tells the hand-over it
// was started with.
TEST(UnknownHandOver, Zr6400SimsLinkTellsTheHandOverItWasStartedWith)
{
    struct Case {
        QStringList args;
        std::int64_t us;
    };
    const Case cases[] = {{{}, 0}, {{"--handover", "chunks:4"}, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        simtest::PtySim sim("6417 1 9600 off ascii\n", 1, c.args);
        ASSERT_TRUE(sim.start()) << sim.error().toStdString();
        // The mark is written once the link is made.
        const QDeadlineTimer deadline(zrtest::kGuardMs);
        while (!QFileInfo::exists(sim::PtyLinkMark::pathFor(sim.linkPath())) && !deadline.hasExpired())
            QThread::msleep(5);
        const Told t = openAndTell(sim.dir());
        EXPECT_EQ(t.at9600Us, c.us);
        EXPECT_EQ(t.at115200Us, c.us);
    }
}

}  // namespace unknownhandover
