#include "platform/DevicePort.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX  // std::max, not the macro
#endif
#include <windows.h>
#endif

namespace zr {

namespace {
// The machine's UART that COM n is without a link of its name.
[[maybe_unused]] QString uartName(int n) { return QString("/dev/ttyS%1").arg(n - 1); }

// A read's time on the machine's monotonic clock, from now.
QElapsedTimer startedRead()
{
    QElapsedTimer t;
    t.start();
    return t;
}

// Why a device that the serial layer reports as not permitted did not open:
// this user may not open it (its permissions), or it is in use (another
// program holds it or its lock), which the serial layer reports alike.
PortError::Kind notPermittedKind([[maybe_unused]] const QString& device)
{
#ifdef Q_OS_UNIX
    if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM))
        return PortError::Kind::Denied;
#endif
    return PortError::Kind::InUse;
}
}  // namespace

void ReadMargin::took(std::int64_t ns)
{
    ns_[count_ % Reads] = std::max<std::int64_t>(ns, 0);
    ++count_;
}

std::int64_t ReadMargin::us() const
{
    if (count_ == 0)
        return UntimedUs;
    const std::int64_t longest = *std::max_element(ns_, ns_ + std::min(count_, Reads));
    return (longest + 999) / 1000 + 1;
}

bool ReopenBound::mayReopen(std::int64_t nowMs)
{
    const bool quick = reopenedOnce_ && !heard_ && nowMs - reopenedAt_ < QuickMs;
    quickFailures_ = quick ? quickFailures_ + 1 : 0;
    return quickFailures_ < Limit;
}

void ReopenBound::reopened(std::int64_t nowMs)
{
    reopenedOnce_ = true;
    heard_ = false;
    reopenedAt_ = nowMs;
}

DevicePort::DevicePort(QString folder, QString sysRoot)
    : folder_(std::move(folder)), sysRoot_(std::move(sysRoot)), port_(std::make_unique<QSerialPort>())
{
    QObject::connect(port_.get(), &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
#ifdef Q_OS_WIN
        // Qt SerialPort on Windows stops reading after any failed completion
        // of a read, wait or write, whatever its error (ERROR_GEN_FAILURE
        // comes as an unknown error, ERROR_INVALID_PARAMETER as an unsupported
        // operation): every error of the open port is looked at.  Not errors:
        // a wait that ended with nothing (a time-out), a call on a port not
        // open or open already, a setting the device does not take (the line
        // settings are set outside any read).
        switch (e) {
        case QSerialPort::NoError:
        case QSerialPort::TimeoutError:
        case QSerialPort::NotOpenError:
        case QSerialPort::OpenError:
            break;
        default:
            if (!applying_)
                deviceError();
            break;
        }
#else
        switch (e) {
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
        case QSerialPort::ResourceError:
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::PermissionError:
            deviceError();
            break;
        default:
            break;  // a time-out, a setting the device does not take: the port is still there
        }
#endif
    });
#ifdef Q_OS_WIN
    QObject::connect(port_.get(), &QSerialPort::readyRead, [this] { reopens_.heard(); });
#endif
}

DevicePort::~DevicePort()
{
    // The device's last errors (closing it included) find no port to lose.
    QObject::disconnect(port_.get(), nullptr, nullptr, nullptr);
    unwatchDevice();
}

QString DevicePort::deviceName(int n, const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return QString("COM%1").arg(n);
#else
    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    const QString link = QDir(dir).filePath(QString("COM%1").arg(n));
    // The name itself, not what it leads to: a link whose target is gone is
    // still COM n, and opening it fails.
    const QFileInfo info(link);
    if (info.exists() || info.isSymLink())
        return info.absoluteFilePath();
    return uartName(n);
#endif
}

ComDevice DevicePort::comDevice(int n) const
{
    ComDevice d;
    if (n < 1 || n > 16)
        return d;
    d.device = deviceName(n, folder_);
#ifdef Q_OS_WIN
    d.there = true;  // a name of the system's, not a file to look at
#else
    const QFileInfo info(d.device);
    if (info.isSymLink())
        d.target = info.symLinkTarget();
    d.there = info.exists();  // a link: its target
    // The number in use, chosen as a link (its device is no UART) of which
    // nothing is left now.
    if (n == number_ && !device_.isEmpty() && device_ != d.device &&
        device_ != uartName(n)) {
        const QFileInfo kept(device_);
        if (!kept.exists() && !kept.isSymLink())
            d.goneLink = device_;
    }
#endif
    return d;
}

LineTiming DevicePort::lineTiming() const
{
    LineTiming t = SerialPort::lineTiming();
    t.handOverUs = found_.handOverUs(t.charUs);
    t.paced = found_.paced();
    t.settingsLagUs = found_.settingsLagUs(t.charUs);
    // The clock gives microseconds, but a read is timed once the program
    // has taken it: the margin is what the port's last reads took.
    t.clockUs = readMargin_.us();
    t.stepUs = 1;
    return t;
}

std::int64_t DevicePort::lineTimeUs() const { return tickUs(); }

QString DevicePort::device() const
{
    if (number_ == 0)
        return {};
    return device_.isEmpty() ? deviceName(number_, folder_) : device_;
}

void DevicePort::setPortNumber(int n)
{
    if (port_->isOpen())
        throw PortError("Port already open");
    if (n < 1 || n > 16) {
        number_ = 0;
        device_.clear();
        lossUntold_ = false;  // another port is chosen: that loss is no longer its
        throw PortError("Invalid port number", PortError::Kind::NoPort, n);
    }
    if (n == number_ && !device_.isEmpty())
        return;  // the same port, the device it was chosen as
    number_ = n;
    device_ = deviceName(n, folder_);
    lossUntold_ = false;
}

void DevicePort::setSettings(const QString& settings)
{
    LineSettings s;
    if (!LineSettings::parse(settings, &s))
        throw PortError("Invalid property value");
    settings_ = settings;
    if (port_->isOpen())
        apply();
}

void DevicePort::apply()
{
    const QScopedValueRollback guard(applying_, true);
    const LineSettings s = lineSettings();
    port_->setBaudRate(s.baud);
    port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits));
    switch (s.parity) {
    case 'e': port_->setParity(QSerialPort::EvenParity); break;
    case 'o': port_->setParity(QSerialPort::OddParity); break;
    case 'm': port_->setParity(QSerialPort::MarkParity); break;
    case 's': port_->setParity(QSerialPort::SpaceParity); break;
    default: port_->setParity(QSerialPort::NoParity); break;
    }
    port_->setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
}

void DevicePort::open()
{
    if (port_->isOpen())
        throw PortError("Port already open");
    if (number_ == 0)
        throw PortError("No port number chosen", PortError::Kind::NoPort);
    // A loss that no use of the port has told yet is told now, before any
    // device is opened again.
    if (lossUntold_) {
        lossUntold_ = false;
        throw lossError();
    }
    lost_ = false;
    givenUp_ = false;
    errorToSettle_ = false;
    reopens_.reset();
    if (device_.isEmpty())
        device_ = deviceName(number_, folder_);
    port_->setPortName(device_);
    // What the device is tells how it hands over what it receives.
    found_ = sysRoot_.isEmpty() ? findPortDevice(device_) : findPortDevice(device_, sysRoot_);
    if (!port_->open(QIODevice::ReadWrite)) {
        const QSerialPort::SerialPortError e = port_->error();
        const PortError::Kind kind = e == QSerialPort::DeviceNotFoundError ? PortError::Kind::Absent
                                     : e == QSerialPort::PermissionError   ? notPermittedKind(device_)
                                                                           : PortError::Kind::CannotOpen;
        throw PortError(QString("Port COM%1 cannot be opened (%2): serial port error %3")
                            .arg(number_)
                            .arg(device_)
                            .arg(int(e))
                            .toStdString(),
                        kind, number_, device_);
    }
    apply();
    port_->clear();
    watchDevice();
    readMargin_.reset();
    // A first read, timed: the margin of the port's reads from the start.
    const QElapsedTimer read = startedRead();
    take("Open", 0);
    readMargin_.took(read.nsecsElapsed());
}

void DevicePort::close() { shut(); }

bool DevicePort::isOpen() const { return port_->isOpen(); }

void DevicePort::shut()
{
    // Closing can report an error of its own (the line settings are put back
    // on a device that is gone): that must not close the port a second time.
    if (shutting_ || !port_->isOpen())
        return;
    const QScopedValueRollback guard(shutting_, true);
    unwatchDevice();
    port_->close();
}

void DevicePort::watchDevice()
{
#ifdef Q_OS_UNIX
    unwatchDevice();
    // A descriptor of its own: the event loop keeps one watcher per
    // descriptor, and the serial layer's read notifier has the port's own.
    watchFd_ = ::fcntl(static_cast<int>(port_->handle()), F_DUPFD_CLOEXEC, 0);
    if (watchFd_ < 0)
        return;  // the waits and reads still look at the device
    if (!watch_) {
        watch_ = std::make_unique<QSocketNotifier>(QSocketNotifier::Read);
        QObject::connect(watch_.get(), &QSocketNotifier::activated, [this] { deviceReadable(); });
    }
    watch_->setSocket(watchFd_);
    watch_->setEnabled(true);
#endif
}

void DevicePort::unwatchDevice()
{
#ifdef Q_OS_UNIX
    // Disabled, not deleted: this may run under the watcher's own signal.
    if (watch_)
        watch_->setEnabled(false);
    if (watchFd_ >= 0)
        ::close(watchFd_);
    watchFd_ = -1;
#endif
}

void DevicePort::deviceReadable()
{
    if (shutting_ || !port_->isOpen())
        return;
    lookAtDevice();
    // A live device: what it sent is taken into the port's buffer (the next
    // command's send discards it), so that the descriptor wakes the loop
    // again only when more arrives, even where the serial layer has stopped
    // reading after an error of its own.
    if (port_->isOpen())
        port_->waitForReadyRead(0);
}

void DevicePort::deviceError()
{
#ifdef Q_OS_WIN
    // Qt SerialPort on Windows tells the error from inside its own call and
    // then goes on with the port (a wait for input waits again on it), and
    // it completes no read, wait or write whose completion carried an error
    // (an aborted read among them): such a port hears nothing more until it
    // is opened again.  So the port is settled once that call has returned.
    if (shutting_ || !port_->isOpen())
        return;
    errorToSettle_ = true;
    QTimer::singleShot(0, port_.get(), [this] { settleError(); });
#else
    // On Unix the serial layer keeps reading after an error.
    lookAtDevice();
#endif
}

void DevicePort::settleError()
{
    if (!errorToSettle_ || shutting_ || !port_->isOpen())
        return;
    if (deviceGone()) {
        errorToSettle_ = false;
        deviceFailed();
        return;
    }
    // What the port holds is taken first (a reader takes it all at once).
    if (port_->bytesAvailable() > 0)
        return;
    if (!reopens_.mayReopen(tickMs())) {
        // It failed again right after each reopening: given up, not
        // reopened forever.
        errorToSettle_ = false;
        lost_ = true;
        givenUp_ = true;
        lossUntold_ = true;
        shut();
        return;
    }
    // The same device again, with the port's settings; no clear(), which
    // would abort a read once more.  A device that no longer opens is gone.
    shut();
    if (port_->open(QIODevice::ReadWrite)) {
        apply();
        watchDevice();
        reopens_.reopened(tickMs());
    } else {
        lost_ = true;
        lossUntold_ = true;
    }
    // Errors told while it opened again are settled by the opening.
    errorToSettle_ = false;
}

void DevicePort::lookAtDevice()
{
    if (shutting_ || !port_->isOpen())
        return;
    if (deviceGone())
        deviceFailed();
    // Else the device is still there: nothing to read yet (a serial layer
    // may report that with the errno of an earlier call), or a write the
    // device will take later.
}

bool DevicePort::deviceGone() const
{
#if defined(Q_OS_UNIX)
    const int fd = static_cast<int>(port_->handle());
    if (fd < 0)
        return true;
    pollfd p{fd, POLLIN, 0};
    int r = 0;
    do
        r = ::poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return true;
    termios t;
    return ::tcgetattr(fd, &t) != 0;
#elif defined(Q_OS_WIN)
    // A handle whose device was removed fails every call on it; an aborted
    // read (which the serial layer reports as a resource error) leaves the
    // handle answering.
    const HANDLE h = port_->handle();
    if (h == nullptr || h == INVALID_HANDLE_VALUE)
        return true;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    return !::GetCommState(h, &dcb);
#else
    return true;
#endif
}

void DevicePort::deviceFailed()
{
    if (shutting_ || !port_->isOpen())
        return;
    lost_ = true;
    lossUntold_ = true;
    shut();
}

PortError DevicePort::lossError() const
{
    if (givenUp_)
        return PortError(QString("The serial port is no longer usable: the device of COM%1 failed again each time "
                                 "it was opened again")
                             .arg(number_)
                             .toStdString(),
                         PortError::Kind::Failing, number_, device_);
    return PortError(
        QString("The serial port is no longer available: the device of COM%1 is gone").arg(number_).toStdString(),
        PortError::Kind::Gone, number_, device_);
}

void DevicePort::checkUsable(const char* what)
{
    if (lost_) {
        lossUntold_ = false;
        throw lossError();
    }
    if (!port_->isOpen())
        throw PortError(std::string("Operation not valid: port is closed (") + what + ")",
                        PortError::Kind::Closed, number_);
}

bool DevicePort::take(const char* what, int ms)
{
    settleError();
    checkUsable(what);
    port_->waitForReadyRead(ms);
    settleError();
    checkUsable(what);
    if (port_->bytesAvailable() > 0)
        return true;
    lookAtDevice();
    checkUsable(what);
    return false;
}

int DevicePort::inBufferCount()
{
    // Pick up whatever the driver holds without waiting.
    const QElapsedTimer read = startedRead();
    take("InBufferCount", 0);
    readMargin_.took(read.nsecsElapsed());
    return static_cast<int>(port_->bytesAvailable());
}

QByteArray DevicePort::input()
{
    const QElapsedTimer read = startedRead();
    take("Input", 0);
    QByteArray bytes = port_->readAll();
    readMargin_.took(read.nsecsElapsed());
    return bytes;
}

void DevicePort::output(const QByteArray& bytes)
{
    settleError();
    checkUsable("Output");
    port_->write(bytes);
    checkUsable("Output");
    port_->waitForBytesWritten(1000);
    settleError();
    // A device that went takes no bytes, and the serial layer need not say so.
    lookAtDevice();
    checkUsable("Output");
}

bool DevicePort::waitForInput(int ms)
{
    checkUsable("Input");
    if (port_->bytesAvailable() > 0)
        return true;
    const QDeadlineTimer deadline(std::max(ms, 0), Qt::PreciseTimer);
    if (take("Input", int(deadline.remainingTime())))
        return true;
    // Woken before its time with nothing to read and the device still there
    // (the device reported some other error): the rest of the time is slept,
    // so that a reader that waits again never polls the port in a loop.
    if (const qint64 left = deadline.remainingTime(); left > 0) {
        QThread::msleep(static_cast<unsigned long>(left));
        return take("Input", 0);
    }
    return false;
}

}  // namespace zr
