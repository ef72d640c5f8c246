/*
 * Reads and writes the line settings as text and gives the port interface its defaults, in which
 * the character time is worked out from whatever text settings() returns.
 */
#include "platform/SerialPort.h"

#include "platform/Clock.h"
#include "platform/PortDevice.h"

#include <QStringList>

#include <algorithm>

namespace zr {

std::int64_t SerialPort::lineTimeMs() const { return tickMs(); }

std::int64_t SerialPort::lineTimeUs() const { return lineTimeMs() * 1000; }

bool LineSettings::parse(const QString& text, LineSettings* out)
{
    const QStringList f = text.split(',');
    if (f.size() != 4)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    LineSettings s;
    s.baud = f[0].trimmed().toInt(&ok1);
    const QString p = f[1].trimmed().toLower();
    s.dataBits = f[2].trimmed().toInt(&ok2);
    s.stopBits = f[3].trimmed().toInt(&ok3);
    // The length test is needed because contains() alone would also accept an empty parity or a
    // run such as "eo".
    if (!ok1 || !ok2 || !ok3 || p.size() != 1 || !QString("neoms").contains(p))
        return false;
    if (s.baud <= 0 || s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2))
        return false;
    s.parity = p[0].toLatin1();
    *out = s;
    return true;
}

QString LineSettings::toString() const
{
    return QString("%1,%2,%3,%4").arg(baud).arg(QChar(parity)).arg(dataBits).arg(stopBits);
}

LineSettings SerialPort::lineSettings() const
{
    LineSettings s;
    // The result is ignored: a malformed text leaves s at its defaults, 9600,n,8,1.
    LineSettings::parse(settings(), &s);
    return s;
}

ComDevice SerialPort::comDevice(int) const { return {}; }

LineTiming SerialPort::lineTiming() const
{
    const LineSettings s = lineSettings();
    // One start bit, then data, parity if any, and stop bits: 9600,n,8,1 gives 10 bits, so
    // 10,000,000 / 9600 = 1041 us, rounded down.
    const int bits = 1 + s.dataBits + (s.parity == 'n' ? 0 : 1) + s.stopBits;
    return {std::int64_t(bits) * 1'000'000 / std::max(s.baud, 1), std::int64_t(UnknownHandOverMs) * 1000, true};
}

}  // namespace zr
