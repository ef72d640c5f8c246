#pragma once
// What device a serial port opens, and so how it hands over what it
// receives: found from the system when the port opens.
//
//   - a pseudo-terminal (/dev/pts/N, /dev/ptmx): what its server says it
//     hands over with where the server is the program's own simulator (the
//     mark beside the link it made, platform/PtyLinkMark.h); any other may
//     carry a real bus (a network serial server or bridge, a radio or
//     USB-over-network link, handing over in packets at the far line's
//     pace): the unknown hand-over;
//   - a USB adapter: its driver holds what came until its latency timer
//     runs out (Linux: /sys/bus/usb-serial/devices/<tty>/latency_timer, 1 ms
//     on many benches, 16 ms by default on some); an adapter without one
//     (a CDC ACM device, most non-FTDI chips) within about a millisecond;
//     one whose timer is there but cannot be read: the unknown hand-over;
//   - a built-in UART (the 8250/16550 family, whose sysfs entry tells its
//     type): with a receive FIFO it hands characters over once the FIFO
//     holds its trigger level, or at its time-out, about four characters'
//     time at the rate in force; without one (an 8250, a 16450) each
//     character at once;
//   - a device the system tells nothing of (and any device on Windows):
//     the unknown hand-over, 16 ms (the longest of common adapters), paced
//     at the line's rate.
#include <QString>

#include <cstdint>

namespace zr {

struct PortDevice {
    enum class Kind { Unknown, PseudoTerminal, UsbAdapter, Uart };
    Kind kind = Kind::Unknown;
    // A USB adapter: its latency timer, in ms.
    int latencyMs = 0;
    // A UART: it has a receive FIFO.
    bool fifo = false;
    // A pseudo-terminal whose server says what it hands over with (the
    // program's own simulator): that hand-over in microseconds (-1: nothing
    // said, the unknown hand-over), and whether its frames come at the pace
    // of the line.
    std::int64_t toldHandOverUs = -1;
    bool toldPaced = true;

    // The longest a character may wait in the port before it is handed
    // over, in microseconds, on a line whose character takes `charUs`.
    std::int64_t handOverUs(std::int64_t charUs) const;
    // How long after a change of the line settings the line it carries may
    // still be decoded at the settings left, in microseconds: a
    // pseudo-terminal (and a device the system tells nothing of) passes the
    // change on at the pace it hands over with; a UART or USB adapter takes
    // it at once.
    std::int64_t settingsLagUs(std::int64_t charUs) const
    {
        return kind == Kind::PseudoTerminal || kind == Kind::Unknown ? handOverUs(charUs) : 0;
    }
    // Whether the device's characters come at the pace of a serial line.
    bool paced() const { return kind != Kind::PseudoTerminal || toldHandOverUs < 0 || toldPaced; }

    bool operator==(const PortDevice&) const = default;
};

// What a device hands over with where nothing can be found.
inline constexpr int UnknownHandOverMs = 16;
// A USB adapter whose driver has no latency timer.
inline constexpr int AdapterWithoutTimerMs = 1;
// The characters' time after which a UART's receive FIFO hands over what
// it holds.
inline constexpr int FifoTimeOutChars = 4;

// The device at `path` (a device file, or a link to one: the link, each
// name it leads through and the device itself are looked up, the device
// first), as the sysfs tree at `sysRoot` ("/sys"; tests give a tree of
// their own) tells it.
PortDevice findPortDevice(const QString& path, const QString& sysRoot = QStringLiteral("/sys"));

}  // namespace zr
