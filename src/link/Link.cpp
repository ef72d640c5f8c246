#include "link/Link.h"

#include "platform/Clock.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace zr {

QString AddChecksum(const QString& text)
{
    unsigned sum = 0;
    for (const QChar c : text)
        sum += c.unicode() & 0xFFu;
    // The last two hex digits of the sum; one digit while it is below 16.
    const QString digits = QString::number(sum & 0xFFu, 16).toUpper();
    return text + (sum < 16 ? digits : digits.rightJustified(2, u'0'));
}

QString StripChecksum(const QString& reply)
{
    if (reply.size() < 4)
        return {};
    return reply.left(reply.size() - 3);
}

QString StripCr(const QString& text)
{
    return text.endsWith(u'\r') ? text.left(text.size() - 1) : text;
}

QString hexAddress(int address)
{
    return QString::number(address, 16).toUpper().rightJustified(2, u'0');
}

QByteArray frame(const QString& text, bool checksum)
{
    return toLine(checksum ? AddChecksum(text) : text) + '\r';
}

void sendCommand(SerialPort& port, const QString& text, bool checksum)
{
    port.input();  // a late reply to an earlier command is dropped here
    port.output(frame(text, checksum));
}

QString ReadUntil(SerialPort& port, const QString& terminator, int limitMs)
{
    const QDeadlineTimer limit(std::max(limitMs, 0), Qt::PreciseTimer);
    QString acc;
    while (true) {
        acc += fromLine(port.input());
        if (acc.contains(terminator))
            return acc;
        const std::int64_t leftNs = limit.remainingTimeNSecs();
        if (leftNs <= 0)
            return {};
        // The windows repaint what changed (no input or other handler runs),
        // then the read sleeps on the port until something arrives or the
        // limit is up, waking now and then to repaint again; the read after
        // the limit still counts.  The port counts whole milliseconds: the
        // rest is rounded up, so that its last fraction is slept, not polled.
        PaintWindows();
        const std::int64_t leftMs = (leftNs + 999'999) / 1'000'000;
        port.waitForInput(int(std::min(leftMs, WaitSliceMs)));
    }
}

QString ReadAfterWait(SerialPort& port, int ms)
{
    WaitMs(ms);
    return fromLine(port.input());
}

QString Exchange(SerialPort& port, const QString& text, bool checksum, int limitMs)
{
    sendCommand(port, text, checksum);
    return ReadUntil(port, QStringLiteral("\r"), limitMs);
}

QString ExchangeAfterWait(SerialPort& port, const QString& text, bool checksum, int ms)
{
    sendCommand(port, text, checksum);
    return ReadAfterWait(port, ms);
}

QString fromLine(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

QByteArray toLine(const QString& text) { return text.toLatin1(); }

}  // namespace zr
