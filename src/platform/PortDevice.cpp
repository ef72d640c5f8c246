#include "platform/PortDevice.h"

#include "platform/PtyLinkMark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace zr {

namespace {

// The UART types of the serial core that have no receive FIFO: the 8250
// and the 16450.
constexpr int Uart8250 = 1;
constexpr int Uart16450 = 2;

// The whole number a sysfs attribute holds; nullopt where it is not there.
std::optional<int> attribute(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const int value = QString::fromLatin1(f.read(64)).trimmed().toInt(&ok, 0);
    return ok ? std::optional<int>(value) : std::nullopt;
}

PortDevice usbAdapter(const QString& portDir)
{
    PortDevice d;
    d.kind = PortDevice::Kind::UsbAdapter;
    const QString timerPath = QDir(portDir).filePath("latency_timer");
    const QFileInfo timerFile(timerPath);
    if (!timerFile.exists() && !timerFile.isSymLink()) {
        d.latencyMs = AdapterWithoutTimerMs;  // a driver without one
        return d;
    }
    // A timer that is there but cannot be read (its permissions, a text
    // that is no number) tells nothing: the unknown hand-over.
    const std::optional<int> timer = attribute(timerPath);
    d.latencyMs = !timer || *timer < 0 ? UnknownHandOverMs : std::max(*timer, AdapterWithoutTimerMs);
    return d;
}

// What sysfs tells of the tty `name`; nullopt where it tells nothing.
std::optional<PortDevice> fromSysfs(const QString& name, const QDir& sys)
{
    if (name.isEmpty())
        return std::nullopt;
    // A USB serial adapter's port.
    const QString usbSerial = sys.filePath("bus/usb-serial/devices/" + name);
    if (QFileInfo::exists(usbSerial))
        return usbAdapter(usbSerial);
    const QString tty = sys.filePath("class/tty/" + name);
    if (!QFileInfo::exists(tty))
        return std::nullopt;
    // The tty's device, and the bus it hangs on.
    const QString device = QDir(tty).filePath("device");
    const QString bus = QFileInfo(QDir(device).filePath("subsystem")).canonicalFilePath();
    const QString busName = bus.section(u'/', -1);
    if (busName == u"usb-serial")
        return usbAdapter(device);
    if (busName == u"usb") {
        PortDevice d;
        d.kind = PortDevice::Kind::UsbAdapter;
        d.latencyMs = AdapterWithoutTimerMs;
        return d;
    }
    // A port of the serial core: its type tells a UART that is there (0:
    // a port with no UART behind it).
    if (const std::optional<int> type = attribute(QDir(tty).filePath("type")); type && *type > 0) {
        PortDevice d;
        d.kind = PortDevice::Kind::Uart;
        d.fifo = *type != Uart8250 && *type != Uart16450;
        return d;
    }
    return std::nullopt;
}

bool pseudoTerminal(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.startsWith(QLatin1String("/dev/pts/")) || real == QLatin1String("/dev/ptmx");
}

}  // namespace

std::int64_t PortDevice::handOverUs(std::int64_t charUs) const
{
    switch (kind) {
    case Kind::PseudoTerminal:
        if (toldHandOverUs >= 0)
            return toldHandOverUs;
        break;
    case Kind::UsbAdapter:
        return std::int64_t(latencyMs) * 1000;
    case Kind::Uart:
        return fifo ? FifoTimeOutChars * charUs : 0;
    case Kind::Unknown:
        break;
    }
    return std::int64_t(UnknownHandOverMs) * 1000;
}

PortDevice findPortDevice(const QString& path, const QString& sysRoot)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(sysRoot);
    return {};
#else
    // The names the path leads through, the device itself last.
    QStringList names;
    QString at = path;
    for (int step = 0; step < 16 && !at.isEmpty(); ++step) {
        const QFileInfo info(at);
        names.prepend(info.fileName());
        if (!info.isSymLink())
            break;
        at = info.symLinkTarget();
    }
    const QDir sys(sysRoot.isEmpty() ? QStringLiteral("/sys") : sysRoot);
    for (const QString& name : std::as_const(names))
        if (const std::optional<PortDevice> d = fromSysfs(name, sys))
            return *d;
    if (pseudoTerminal(path)) {
        PortDevice d;
        d.kind = PortDevice::Kind::PseudoTerminal;
        // Only the program's own simulator says what its pseudo-terminal
        // hands over with (the mark beside the link it made); any other may
        // carry a real bus through a network serial server or a bridge.
        if (const std::optional<PtyLinkMark> mark = servingMark(path)) {
            d.toldHandOverUs = mark->handOverUs;
            d.toldPaced = mark->paced;
        }
        return d;
    }
    return {};
#endif
}

}  // namespace zr
