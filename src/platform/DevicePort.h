#pragma once
// The serial port on a real device, over QSerialPort.
//
// COM n names the device: on Windows "COMn"; elsewhere the file or link named
// "COMn" in the program's folder when there is one (ln -s /dev/ttyUSB0 COM1),
// even a link whose target is gone (opening it then fails), else
// /dev/ttyS<n-1>.  Which of them it is is fixed when the number is chosen
// and kept until a number is chosen again: a link that goes is then a device
// that is not there (opening fails, and is told), never /dev/ttyS<n-1>, and
// the same link opens again once it is back.  Choosing the number the port
// already has keeps the device; a number chosen after none (a refused number)
// names its device afresh.  comDevice() tells what each number stands for,
// and whether the number in use was chosen as a link that has gone since
// (choosing it again would name another device: the user is asked first).
//
// The port is lost only when its device is gone (hung up, unplugged,
// removed).  A read that finds nothing on a live device is nothing to read,
// whatever error the serial layer reports with it: the event loop may run the
// port's read notifier after a handler has already taken the bytes that woke
// it.  The port looks at its device itself whenever a wait or a read ends with
// nothing, after each write, and whenever the device is readable while the
// event loop runs: the serial layer need not report a device that went (a
// hung-up tty reads 0 bytes, which newer Qt SerialPort reports as nothing).
// A device that goes while nothing uses the port is told once, at the
// port's next use: the next opening fails as the loss, and only the one
// after it opens the device again.
// Where the serial layer stops reading after an error of a device that is
// still there (on Windows any failed read, wait or write is not started
// again), the port is closed and opened again with its settings; a device
// that fails again right after each reopening is given up after a few (told
// once, and the port closed), never reopened forever.
#include "platform/PortDevice.h"
#include "platform/SerialPort.h"

#include <QString>
#include <cstdint>
#include <memory>

class QSerialPort;
class QSocketNotifier;

namespace zr {

// How far the port is opened again after errors of a device that is still
// there.  An error that comes right after a reopening (within QuickMs of it,
// before the device gave any byte) counts as the same failure again; after
// Limit such errors in a row the device is given up.  Any other error starts
// the count afresh.
class ReopenBound {
public:
    static constexpr int Limit = 3;
    static constexpr std::int64_t QuickMs = 1000;

    // An error at `nowMs`: whether the port may be opened again.
    bool mayReopen(std::int64_t nowMs);
    // The port was opened again at `nowMs`.
    void reopened(std::int64_t nowMs);
    // The device gave bytes since.
    void heard() { heard_ = true; }
    // Opened afresh by its user: no reopening counts any more.
    void reset() { *this = ReopenBound(); }

private:
    bool reopenedOnce_ = false;
    bool heard_ = false;
    std::int64_t reopenedAt_ = 0;
    int quickFailures_ = 0;
};

// How late a read of the port may be timed: the longest time one of its
// last reads took on the machine's monotonic clock (a read is timed once
// the program has taken it, which the machine may delay), and the clock's
// own step of a microsecond.
class ReadMargin {
public:
    // Until a read was timed: a millisecond.
    static constexpr std::int64_t UntimedUs = 1000;
    static constexpr int Reads = 16;

    // A read that took `ns`.
    void took(std::int64_t ns);
    std::int64_t us() const;
    void reset() { *this = ReadMargin(); }

private:
    std::int64_t ns_[Reads] = {};
    int count_ = 0;
};

class DevicePort : public SerialPort {
public:
    // `folder`: where COMn links are looked for; empty = the program's
    // folder.  `sysRoot`: the sysfs tree that tells what a device is
    // (PortDevice); empty = /sys.
    explicit DevicePort(QString folder = {}, QString sysRoot = {});
    ~DevicePort() override;

    // The device COM n names in `folder` now (see above).
    static QString deviceName(int comNumber, const QString& folder);
    // The device the port opens: the one its number was chosen as (until a
    // number is chosen, the device its number names at the first opening);
    // empty while no number is chosen.
    QString device() const;

    void setPortNumber(int n) override;
    int portNumber() const override { return number_; }
    ComDevice comDevice(int n) const override;
    void setSettings(const QString& settings) override;
    QString settings() const override { return settings_; }
    void open() override;
    void close() override;
    bool isOpen() const override;
    void setInputMode(InputMode m) override { mode_ = m; }
    InputMode inputMode() const override { return mode_; }
    int inBufferCount() override;
    QByteArray input() override;
    void output(const QByteArray& bytes) override;
    bool waitForInput(int ms) override;
    // The line's settings, and the hand-over of the device found when the
    // port opened (PortDevice): a pseudo-terminal's other end writes at
    // once, whatever the settings; a UART's FIFO time-out follows the rate
    // in force.
    LineTiming lineTiming() const override;
    // The machine's monotonic clock to the microsecond; its margin
    // (LineTiming::clockUs) is what the port's reads take (ReadMargin).
    std::int64_t lineTimeUs() const override;
    // What the device opened last is, as found when it opened.
    PortDevice portDevice() const { return found_; }

private:
    void apply();
    // Throws the loss when the device went (or was given up) since the port
    // was opened, or the closed port; the loss then counts as told.
    void checkUsable(const char* what);
    PortError lossError() const;
    // Takes what the device holds into the port's buffer, waiting up to `ms`
    // for it; a wait that ends with nothing looks at the device.  Throws when
    // the port is lost or closed; returns whether input is waiting.
    bool take(const char* what, int ms);
    // A read, write, resource, not-found or permission error of the serial
    // layer: the device is looked at (on Windows once the serial layer's
    // call has returned: settleError).
    void deviceError();
    // After an error on Windows: a device that is gone loses the port; one
    // that is still there is closed and opened again with the port's
    // settings, once nothing waits in the port's buffer, since the serial
    // layer reads from it no more; one that keeps failing right after each
    // reopening is given up (ReopenBound).
    void settleError();
    // The device is looked at (an error, a wait or read that ended with
    // nothing), and only a device that is gone loses the port.
    void lookAtDevice();
    // Whether the open device has gone.  On Unix: a tty that hung up polls as
    // hung up or in error, and no longer gives its settings.  On Windows: the
    // port's handle no longer gives its comm state.
    bool deviceGone() const;
    // While the port is open the event loop watches the device on a
    // descriptor of its own (Unix), so that a device that goes while no
    // exchange runs is found at once, whatever the serial layer makes of it.
    void watchDevice();
    void unwatchDevice();
    void deviceReadable();
    // The device is gone: the port is lost at once and closed, so that no
    // read waits on it and no event loop is woken by it again.
    void deviceFailed();
    void shut();

    QString folder_;
    QString sysRoot_;
    PortDevice found_;
    ReadMargin readMargin_;
    int number_ = 1;
    QString device_;  // the device the number was chosen as; empty: not yet named
    QString settings_ = "9600,n,8,1";
    InputMode mode_ = InputMode::Text;
    std::unique_ptr<QSerialPort> port_;
    std::unique_ptr<QSocketNotifier> watch_;
    int watchFd_ = -1;
    bool lost_ = false;        // the device went (or was given up) since the port was opened
    bool givenUp_ = false;     // lost because it kept failing right after each reopening
    bool lossUntold_ = false;  // lost, and no use of the port has been told so yet
    bool errorToSettle_ = false;  // an error told on Windows, not yet settled
    bool applying_ = false;    // the line settings are being set
    bool shutting_ = false;
    ReopenBound reopens_;
};

}  // namespace zr
