#pragma once
// The one serial port of the PC, as the rest of the program sees it.
//
// Every module exchange goes through this interface: the program selects the
// COM number, sets the line settings as text ("9600,n,8,1"), opens the port,
// writes whole frames and takes everything that has arrived.  Two
// implementations exist: DevicePort (a real serial device) and SimulatedPort
// (a simulated bus for tests).
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace zr {

// A failure of the port itself: no port chosen, it cannot be opened, its
// device went (hung up, unplugged, removed), it is closed when used.
// Handlers catch it and tell the user in the program's own words, by its
// kind; what() is the port layer's own account, never shown.
class PortError : public std::runtime_error {
public:
    enum class Kind {
        Refused,     // a request the port does not take (already open, malformed settings)
        NoPort,      // no COM number chosen: a number outside 1..16 was refused
        Absent,      // the device cannot be opened: it is not there
        InUse,       // the device cannot be opened: in use (by another program)
        Denied,      // the device cannot be opened: this user may not open it
        CannotOpen,  // the device cannot be opened, for another reason
        Closed,      // the port was used while closed
        Gone,        // the device went while the port was open
        Failing,     // the device is there, but failed again each time the port was opened again
    };
    explicit PortError(const std::string& what, Kind kind = Kind::Refused, int com = 0, QString device = {})
        : std::runtime_error(what), kind_(kind), com_(com), device_(std::move(device))
    {
    }
    Kind kind() const { return kind_; }
    int com() const { return com_; }           // the COM number concerned (0: none)
    QString device() const { return device_; }  // the device's name, where one was opened

private:
    Kind kind_;
    int com_;
    QString device_;
};

// The line settings in force, parsed from a settings text such as "9600,n,8,1".
struct LineSettings {
    int baud = 9600;
    char parity = 'n';  // 'n', 'e', 'o' (also 'm', 's' accepted by the parser)
    int dataBits = 8;
    int stopBits = 1;

    // Parses "9600,n,8,1"; returns false (and leaves *out unchanged) for a malformed text.
    static bool parse(const QString& text, LineSettings* out);
    QString toString() const;
    bool operator==(const LineSettings&) const = default;
};

enum class InputMode { Text = 0, Binary = 1 };

// How the line and the port bring what a device sends.
struct LineTiming {
    // The time one character takes on the line, in microseconds (start,
    // data, parity and stop bits at the baud rate); 0 where frames arrive
    // at once (a simulated line that does not pace them).
    std::int64_t charUs = 0;
    // How long the port may hold what came before it hands it over, in
    // microseconds (a USB adapter's latency timer: 1 to 16 ms on common
    // ones; a UART's receive FIFO: about four characters' time).
    std::int64_t handOverUs = 0;
    // Whether a device's frame reaches the port no sooner than it can cross
    // the line at `charUs` a character (a serial line; not a pseudo-terminal,
    // which hands over what the other end writes at once).
    bool paced = false;
    // How long after the port's line settings change the receiver that
    // decodes the line may still decode it at the settings left, in
    // microseconds: a pseudo-terminal passes a change on to the line it
    // carries (a network serial server or bridge, the program's simulator)
    // at its own pace, up to one hand-over later; 0 where the port's own
    // receiver takes the settings at once (a UART, a USB adapter).
    std::int64_t settingsLagUs = 0;
    // How far a time read from the port's line clock (lineTimeUs) may be
    // from when what it times happened, in microseconds: the clock's step,
    // or the margin of a read that the machine may take late (a frame is
    // timed once it was read, after it came).
    std::int64_t clockUs = 1000;
    // The line clock's own step, in microseconds: a time read from it is at
    // most this much before the instant it times.
    std::int64_t stepUs = 1000;
    // Whether a frame read from the port is timed at the instant the port
    // handed it over (a simulated bus whose clock waits for the program's
    // reads).  On a device the program reads what came once the machine
    // lets it run, any time later: a frame is known to have come only after
    // the last read that did not find it.
    bool timedAtHandOver = false;
};

// What a COM number stands for, as the port settings dialog shows it before
// the user chooses it.
struct ComDevice {
    // The device COM n opens when it is chosen now: the file or link COMn in
    // the program's folder, /dev/ttyS<n-1>, "COMn" on Windows; empty where
    // the port opens no device of its own (a simulated bus).
    QString device;
    // Where `device` leads when it is a link (empty: no link).
    QString target;
    // Whether `device` (a link: its target) is there now.
    bool there = false;
    // COM n is the port's number, chosen as this link, which has gone since:
    // the port keeps it (nothing is sent until it is back), and choosing the
    // number again would take `device` in its place.  Empty otherwise.
    QString goneLink;
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // COM number 1..16 (0 = none chosen).  Selecting a number while the port is
    // open throws PortError; a number outside 1..16 throws PortError too and
    // leaves none chosen, so that no device is opened until a number is
    // selected that the port takes.  Selecting the number already chosen
    // keeps the device it was chosen as; to choose it afresh, none is chosen
    // first.
    virtual void setPortNumber(int n) = 0;
    virtual int portNumber() const = 0;
    // What COM n stands for now (see ComDevice); nothing by default.
    virtual ComDevice comDevice(int n) const;

    // Line settings as text, "9600,n,8,1".  A malformed text throws PortError.
    virtual void setSettings(const QString& settings) = 0;
    virtual QString settings() const = 0;
    LineSettings lineSettings() const;

    // Opening a port that is open already throws PortError, as does a device
    // that cannot be opened or no number chosen.  A device that went while
    // nothing used the port makes the next opening throw that loss (once).
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    virtual void setInputMode(InputMode m) = 0;
    virtual InputMode inputMode() const = 0;

    // Number of received bytes waiting.
    virtual int inBufferCount() = 0;
    // Everything received and not yet taken; removed from the buffer.
    // Throws PortError when the port is closed or has vanished.
    virtual QByteArray input() = 0;
    // Hands a whole frame to the port.  Throws PortError when closed or vanished.
    virtual void output(const QByteArray& bytes) = 0;
    // Blocks (without processing window events) until input is waiting or
    // `ms` milliseconds have passed.  Returns whether input is waiting; false
    // only once its time has passed, so that a reader waiting in a loop never
    // spins.  Throws PortError when the port is closed or has vanished.
    virtual bool waitForInput(int ms) = 0;
    // The line's time in milliseconds, monotonic: the time by which the
    // devices on the line answer, and by which a reply is in time or late.
    // The machine's monotonic clock (tickMs); a simulated line may keep its
    // own, so that a reply's lateness counts against the program's waits.
    virtual std::int64_t lineTimeMs() const;
    // The same clock in microseconds, in steps of lineTiming().stepUs: by
    // default the milliseconds.
    virtual std::int64_t lineTimeUs() const;
    // How the line carries characters and the port hands them over: by
    // default the line's settings and the longest latency of common
    // adapters (what a port tells where it cannot find what its device is).
    virtual LineTiming lineTiming() const;
};

}  // namespace zr
