/*
 * Turns typed hex pairs into bytes, adds the CRC, makes one exchange on the port and formats the
 * reply. The free ModbusSend runs the whole path, from modbusMessageBytes to modbusReplyText. The
 * reply is neither decoded nor checked: whatever has arrived when the wait ends counts as the
 * answer.
 */
#include "mainwindow/ModbusSend.h"

#include "catalogue/Text.h"
#include "link/Crc16.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"

#include <stdexcept>

namespace zr {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// A pair read as a hex number up to its first non-hex character.
unsigned char pairValue(const QString& pair)
{
    int value = 0;
    for (const QChar c : pair) {
        const int d = hexDigit(c);
        if (d < 0)
            break;
        // "4F" gives 4, then 4 * 16 + 15 = 79; two digits at most keep the value within a byte.
        value = value * 16 + d;
    }
    return static_cast<unsigned char>(value);
}

}  // namespace

QByteArray modbusMessageBytes(const QString& frameText)
{
    QString text = frameText;
    text.remove(u' ');
    const long long n = roundToInt(text.size() / 2.0);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(n));
    // mid counts from 1; with 7 characters n is 4, and the last pair is the single character at
    // position 7.
    for (long long i = 0; i < n; ++i)
        bytes.append(static_cast<char>(pairValue(mid(text, static_cast<int>(2 * i + 1), 2))));
    return bytes;
}

QString hexByte(unsigned char byte)
{
    return QString::number(byte, 16).toUpper().rightJustified(2, u'0');
}

QString modbusReplyText(const QByteArray& reply)
{
    QString out;
    for (const char b : reply)
        out += hexByte(static_cast<unsigned char>(b)) + u' ';
    return out;
}

ModbusSendResult ModbusSend(SerialPort& port, const QString& frameText, int waitSteps)
{
    const QByteArray message = modbusMessageBytes(frameText);
    // Checked before the port is touched, so a refused frame changes neither its input mode nor
    // whether it is open.
    if (message.size() > ModbusMaxMessageBytes)
        throw std::length_error("A Modbus frame carries at most 127 bytes before its CRC");

    port.setInputMode(InputMode::Binary);
    if (!port.isOpen())
        port.open();

    if (CrcReady != 85)
        BuildCrcTables();
    ModbusSendResult r;
    r.frame = withCrc(message);
    // The CRC is the frame's last two bytes, so these indexes hold even for an empty message.
    r.crc0 = hexByte(static_cast<unsigned char>(r.frame.at(r.frame.size() - 2)));
    r.crc1 = hexByte(static_cast<unsigned char>(r.frame.at(r.frame.size() - 1)));

    // A late answer to an earlier frame is never shown as this frame's reply.
    port.input();
    port.output(r.frame);
    WaitSteps(waitSteps);

    if (port.inBufferCount() == 0) {
        r.display = "No Response";
        return r;
    }
    r.answered = true;
    r.display = modbusReplyText(port.input());
    return r;
}

}  // namespace zr
