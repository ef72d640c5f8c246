// What a port tells of its hand-over is what its device has, found from a
// sysfs tree when the port opens: a USB adapter's latency timer (about 1 ms
// where it has none), a UART's receive FIFO time-out at the rate in force
// (none without a FIFO), a pseudo-terminal what the program's own simulator
// says of it in the mark beside its link, and the unknown hand-over (16 ms,
// paced) where nothing is told: a latency timer that cannot be read, a
// device found nowhere, any other pseudo-terminal.  The trees here are the
// tests' own, laid out as Linux lays out /sys.
#include "platform/DevicePort.h"
#include "platform/PortDevice.h"
#include "platform/PtyLinkMark.h"
#include "tests/support/FakeSysfs.h"
#include "tests/support/PtyHost.h"
#include "tests/support/SimFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

namespace portdevice {

using zr::PortDevice;
using Kind = zr::PortDevice::Kind;

// One character's time at 9600 and 115200 baud, 8 data bits, no parity.
constexpr std::int64_t k9600Us = 1041;
constexpr std::int64_t k115200Us = 86;

using Tree = systest::FakeSysfs;

PortDevice adapter(int ms) { return {Kind::UsbAdapter, ms, false}; }
PortDevice uart(bool fifo) { return {Kind::Uart, 0, fifo}; }

TEST(PortDevice, TheSysfsTreeTellsWhatTheDeviceIsAndItsHandOver)
{
    struct Case {
        const char* what;
        std::function<QString(Tree&)> make;  // the tree, and the path the port opens
        PortDevice found;
        std::int64_t at9600Us;
        std::int64_t at115200Us;
    };
    const Case cases[] = {
        {"an adapter with its latency timer at 16 ms",
         [](Tree& t) { t.usbSerial("ttyUSB0", "16\n"); return t.device("ttyUSB0"); }, adapter(16), 16000, 16000},
        {"an adapter with its latency timer at 1 ms",
         [](Tree& t) { t.usbSerial("ttyUSB1", "1\n"); return t.device("ttyUSB1"); }, adapter(1), 1000, 1000},
        {"an adapter without a latency timer",
         [](Tree& t) { t.usbSerial("ttyUSB2"); return t.device("ttyUSB2"); }, adapter(1), 1000, 1000},
        {"an adapter whose latency timer holds no number: unknown",
         [](Tree& t) { t.usbSerial("ttyUSB3", "n/a\n"); return t.device("ttyUSB3"); }, adapter(16), 16000, 16000},
        {"an adapter whose latency timer is there but cannot be read: unknown",
         [](Tree& t) {
             t.usbSerial("ttyUSB5");
             t.dir("devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB5/latency_timer");
             return t.device("ttyUSB5");
         },
         adapter(16), 16000, 16000},
        {"an adapter whose latency timer is empty: unknown",
         [](Tree& t) { t.usbSerial("ttyUSB6", ""); return t.device("ttyUSB6"); }, adapter(16), 16000, 16000},
        {"a CDC ACM device",
         [](Tree& t) { t.acm("ttyACM0"); return t.device("ttyACM0"); }, adapter(1), 1000, 1000},
        {"a 16550A UART: its FIFO's time-out at the rate",
         [](Tree& t) { t.serialCore("ttyS0", "4"); return t.device("ttyS0"); }, uart(true), 4 * k9600Us,
         4 * k115200Us},
        {"an 8250 UART: each character at once",
         [](Tree& t) { t.serialCore("ttyS2", "1"); return t.device("ttyS2"); }, uart(false), 0, 0},
        {"a serial core port with no UART behind it",
         [](Tree& t) { t.serialCore("ttyS1", "0"); return t.device("ttyS1"); }, PortDevice{}, 16000, 16000},
        {"a device the tree does not know",
         [](Tree& t) { return t.device("ttyXR0"); }, PortDevice{}, 16000, 16000},
        {"an adapter reached through links (COM1, by-id)",
         [](Tree& t) {
             t.usbSerial("ttyUSB4", "4\n");
             const QString tty = t.device("ttyUSB4");
             return t.devLink("COM1", t.devLink("usb-FTDI_FT232R-if00-port0", tty));
         },
         adapter(4), 4000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        const QString path = c.make(tree);
        const PortDevice d = zr::findPortDevice(path, tree.sys());
        EXPECT_EQ(d, c.found);
        EXPECT_EQ(d.paced(), true);
        EXPECT_EQ(d.handOverUs(k9600Us), c.at9600Us);
        EXPECT_EQ(d.handOverUs(k115200Us), c.at115200Us);
    }
}

// The port tells what its device has once it opens (a pseudo-terminal, or
// one the tree tells as the tty named by the link COM1 leads through); a
// UART's hand-over follows the rate the port is set to.
TEST(PortDevice, ThePortTellsTheHandOverOfTheDeviceItOpened)
{
    struct Case {
        const char* what;
        std::function<void(Tree&)> make;  // the tree
        const char* tty;                  // the name COM1 leads through; "": straight to the device
        Kind kind;
        bool paced;
        std::int64_t at9600Us;
        std::int64_t at115200Us;
        // How late a change of settings may reach the line: a link passes
        // it on at its hand-over's pace; a UART or adapter takes it at once.
        std::int64_t settingsLagUs;
    };
    const Case cases[] = {
        {"a pseudo-terminal of no simulator's: unknown, 16 ms and paced", [](Tree&) {}, "", Kind::PseudoTerminal,
         true, 16000, 16000, 16000},
        {"an adapter with its latency timer at 4 ms", [](Tree& t) { t.usbSerial("ttyUSB7", "4\n"); }, "ttyUSB7",
         Kind::UsbAdapter, true, 4000, 4000, 0},
        {"a 16550A UART", [](Tree& t) { t.serialCore("ttyS0", "4"); }, "ttyS0", Kind::Uart, true, 4 * k9600Us,
         4 * k115200Us, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree tree;
        c.make(tree);
        const simtest::LivePty pty;
        ASSERT_FALSE(pty.slave().isEmpty());
        if (*c.tty)
            tree.comLeadingTo(pty.slave(), c.tty);
        else
            tree.devLink("COM1", pty.slave());
        zr::DevicePort port(tree.devDir(), tree.sys());
        port.setPortNumber(1);
        port.open();
        EXPECT_EQ(port.portDevice().kind, c.kind);
        port.setSettings("9600,n,8,1");
        EXPECT_EQ(port.lineTiming().handOverUs, c.at9600Us);
        EXPECT_EQ(port.lineTiming().paced, c.paced);
        port.setSettings("115200,n,8,1");
        EXPECT_EQ(port.lineTiming().handOverUs, c.at115200Us);
        EXPECT_EQ(port.lineTiming().paced, c.paced);
        EXPECT_EQ(port.lineTiming().settingsLagUs, c.settingsLagUs);
        port.close();
    }
}

// What the port opened at `folder`/COM1 tells at 9600 baud: its hand-over
// and whether it is paced.
std::pair<std::int64_t, bool> toldAt9600(const QString& folder)
{
    zr::DevicePort port(folder);
    port.setPortNumber(1);
    port.setSettings("9600,n,8,1");
    port.open();
    const zr::LineTiming t = port.lineTiming();
    port.close();
    return {t.handOverUs, t.paced};
}

// The simulator's link says what it hands over with (the bus's pace and
// hand-over), and the port takes it so; the same pseudo-terminal reached
// any other way (a link of the user's, as socat or a network serial bridge
// makes one; a mark beside it that names another link; a mark of an older
// simulator that says nothing of it) is the unknown hand-over.
TEST(PortDevice, OnlyTheSimulatorsOwnLinkIsTakenAsItSays)
{
    struct Case {
        const char* what;
        std::optional<sim::HandOver> paced;  // nullopt: the bus does not pace its frames
        std::int64_t handOverUs;
        bool isPaced;
    };
    const Case cases[] = {
        {"an unpaced bus: at once, not paced", std::nullopt, 0, false},
        {"a paced bus handing frames over whole", sim::HandOver::frames(), 0, true},
        {"a paced bus handing over in 4 ms chunks", sim::HandOver::chunks(4), 4000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> stop{false};
        ptytest::HangingPty pty("", stop, nullptr);
        if (c.paced)
            simtest::pace(pty.bus(), *c.paced);
        QString error;
        ASSERT_TRUE(pty.start(&error)) << error.toStdString();
        const QString link = QDir(pty.dir()).filePath("COM1");
        const QString pts = QFileInfo(link).symLinkTarget();
        const std::optional<zr::PtyLinkMark> mark = zr::PtyLinkMark::read(link);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->handOverUs, c.handOverUs);
        EXPECT_EQ(mark->paced, c.isPaced);

        EXPECT_EQ(toldAt9600(pty.dir()), std::make_pair(c.handOverUs, c.isPaced));

        // A link of the user's to the same pseudo-terminal.
        QTemporaryDir users;
        const QString usersLink = QDir(users.path()).filePath("COM1");
        ASSERT_TRUE(QFile::link(pts, usersLink));
        const auto unknown = std::make_pair(std::int64_t(16000), true);
        EXPECT_EQ(toldAt9600(users.path()), unknown) << "a link of the user's";
        // The simulator's mark copied beside it: it names the simulator's link.
        ASSERT_TRUE(QFile::copy(zr::PtyLinkMark::pathFor(link), zr::PtyLinkMark::pathFor(usersLink)));
        EXPECT_EQ(toldAt9600(users.path()), unknown) << "a mark that names another link";
        // A mark that says nothing of the hand-over (an older simulator's).
        QFile old(zr::PtyLinkMark::pathFor(link));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        QByteArray text = old.readAll();
        old.close();
        text = text.left(text.indexOf("hand-over-us"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write(text);
        old.close();
        EXPECT_EQ(toldAt9600(pty.dir()), unknown) << "a mark that says no hand-over";
        stop = true;
        pty.join();
    }
}

// The margin of a real port's clock is what its reads take: the longest of
// its last reads, to the microsecond, and the clock's step; a millisecond
// until one was timed.
TEST(ReadMargin, IsTheLongestOfThePortsLastReads)
{
    zr::ReadMargin m;
    EXPECT_EQ(m.us(), zr::ReadMargin::UntimedUs);
    m.took(3'000);
    EXPECT_EQ(m.us(), 4);
    m.took(20'500);
    m.took(2'000);
    EXPECT_EQ(m.us(), 22) << "the longest read, rounded up, and a microsecond's step";
    for (int k = 0; k < zr::ReadMargin::Reads - 1; ++k)
        m.took(5'000);
    EXPECT_EQ(m.us(), 6) << "a slow read long past counts no more";
    m.reset();
    EXPECT_EQ(m.us(), zr::ReadMargin::UntimedUs);
}

}  // namespace portdevice
