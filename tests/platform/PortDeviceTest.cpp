// What a port tells of its hand-over is what its device has, found from a
// sysfs tree when the port opens: a USB adapter's latency timer (about 1 ms
// where it has none), a UART's receive FIFO time-out at the rate in force
// (none without a FIFO), a pseudo-terminal none and not paced, 16 ms where
// nothing is told.  The trees here are the tests' own, laid out as Linux
// lays out /sys.
#include "platform/DevicePort.h"
#include "platform/PortDevice.h"
#include "tests/support/FakeSysfs.h"
#include "tests/support/SimFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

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
    };
    const Case cases[] = {
        {"a pseudo-terminal: at once, not paced", [](Tree&) {}, "", Kind::PseudoTerminal, false, 0, 0},
        {"an adapter with its latency timer at 4 ms", [](Tree& t) { t.usbSerial("ttyUSB7", "4\n"); }, "ttyUSB7",
         Kind::UsbAdapter, true, 4000, 4000},
        {"a 16550A UART", [](Tree& t) { t.serialCore("ttyS0", "4"); }, "ttyS0", Kind::Uart, true, 4 * k9600Us,
         4 * k115200Us},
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
        port.close();
    }
}

}  // namespace portdevice
