#include "platform/DevicePort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSerialPort>

namespace zr {

DevicePort::DevicePort(QString folder) : folder_(std::move(folder)), port_(std::make_unique<QSerialPort>()) {}

DevicePort::~DevicePort() = default;

QString DevicePort::deviceName(int n, const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return QString("COM%1").arg(n);
#else
    const QString dir = folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
    const QString link = QDir(dir).filePath(QString("COM%1").arg(n));
    if (QFileInfo::exists(link))
        return QFileInfo(link).absoluteFilePath();
    return QString("/dev/ttyS%1").arg(n - 1);
#endif
}

void DevicePort::setPortNumber(int n)
{
    if (port_->isOpen())
        throw PortError("Port already open");
    if (n < 1 || n > 16)
        throw PortError("Invalid port number");
    number_ = n;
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
    port_->setPortName(deviceName(number_, folder_));
    if (!port_->open(QIODevice::ReadWrite))
        throw PortError(QString("Port COM%1 cannot be opened (%2): %3")
                            .arg(number_)
                            .arg(port_->portName(), port_->errorString())
                            .toStdString());
    apply();
    port_->clear();
}

void DevicePort::close()
{
    if (port_->isOpen())
        port_->close();
}

bool DevicePort::isOpen() const { return port_->isOpen(); }

void DevicePort::checkUsable(const char* what)
{
    if (!port_->isOpen())
        throw PortError(std::string("Operation not valid: port is closed (") + what + ")");
    const auto e = port_->error();
    if (e == QSerialPort::ResourceError || e == QSerialPort::DeviceNotFoundError ||
        e == QSerialPort::PermissionError) {
        const std::string msg = port_->errorString().toStdString();
        port_->close();
        throw PortError("The serial port is no longer available: " + msg);
    }
}

int DevicePort::inBufferCount()
{
    checkUsable("InBufferCount");
    // Pick up whatever the driver holds without waiting.
    port_->waitForReadyRead(0);
    return static_cast<int>(port_->bytesAvailable());
}

QByteArray DevicePort::input()
{
    checkUsable("Input");
    port_->waitForReadyRead(0);
    return port_->readAll();
}

void DevicePort::output(const QByteArray& bytes)
{
    checkUsable("Output");
    if (port_->write(bytes) != bytes.size())
        throw PortError("Write to the serial port failed: " + port_->errorString().toStdString());
    port_->waitForBytesWritten(1000);
    checkUsable("Output");
}

bool DevicePort::waitForInput(int ms)
{
    checkUsable("Input");
    if (port_->bytesAvailable() > 0)
        return true;
    if (ms > 0)
        port_->waitForReadyRead(ms);
    else
        port_->waitForReadyRead(0);
    checkUsable("Input");
    return port_->bytesAvailable() > 0;
}

}  // namespace zr
