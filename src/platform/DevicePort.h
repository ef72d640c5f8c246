#pragma once
// The serial port on a real device, over QSerialPort.
//
// COM n names the device: on Windows "COMn"; elsewhere the file or link named
// "COMn" in the program's folder when there is one (ln -s /dev/ttyUSB0 COM1),
// even a link whose target is gone (opening it then fails), else
// /dev/ttyS<n-1>.
//
// The port is lost only when its device is gone (hung up, unplugged,
// removed).  A read that finds nothing on a live device is nothing to read,
// whatever error the serial layer reports with it: the event loop may run the
// port's read notifier after a handler has already taken the bytes that woke
// it.  The port looks at its device itself whenever a wait or a read ends with
// nothing, after each write, and whenever the device is readable while the
// event loop runs: the serial layer need not report a device that went (a
// hung-up tty reads 0 bytes, which newer Qt SerialPort reports as nothing).
// Where the serial layer stops reading after an error of a device that is
// still there (on Windows a read the driver aborted is not started again),
// the port is closed and opened again with its settings.
#include "platform/SerialPort.h"

#include <QString>
#include <memory>

class QSerialPort;
class QSocketNotifier;

namespace zr {

class DevicePort : public SerialPort {
public:
    // `folder`: where COMn links are looked for; empty = the program's folder.
    explicit DevicePort(QString folder = {});
    ~DevicePort() override;

    static QString deviceName(int comNumber, const QString& folder);

    void setPortNumber(int n) override;
    int portNumber() const override { return number_; }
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

private:
    void apply();
    void checkUsable(const char* what);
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
    // layer reads from it no more.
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
    int number_ = 1;
    QString settings_ = "9600,n,8,1";
    InputMode mode_ = InputMode::Text;
    std::unique_ptr<QSerialPort> port_;
    std::unique_ptr<QSocketNotifier> watch_;
    int watchFd_ = -1;
    bool lost_ = false;  // the device went since the port was opened
    bool errorToSettle_ = false;  // an error told on Windows, not yet settled
    bool shutting_ = false;
};

}  // namespace zr
