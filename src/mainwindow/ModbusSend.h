#pragma once
// One Modbus RTU frame typed as hexadecimal byte pairs: the bytes, the CRC-16,
// the send and the reply as it is shown.
#include <QByteArray>
#include <QString>

namespace zr {

class SerialPort;

// The most message bytes a frame may carry (the CRC's two bytes come on top).
constexpr int ModbusMaxMessageBytes = 127;

// The message bytes of a frame text: blanks are removed, then each pair of
// characters is one byte read as hexadecimal (either case; reading stops at
// the first character that is no hex digit, so "G1" gives 0 and "1G" gives 1).
// The number of pairs is half the length rounded half to even, so a single
// last character of a text of length 3, 7, 11 ... is a byte of its own, and
// of length 1, 5, 9 ... is dropped.  No limit is applied here.
QByteArray modbusMessageBytes(const QString& frameText);

// A reply as the panels show it: every byte as two upper-case hex digits and
// a blank ("01 46 ").
QString modbusReplyText(const QByteArray& reply);

// Two upper-case hex digits.
QString hexByte(unsigned char byte);

struct ModbusSendResult {
    QByteArray frame;     // the bytes written: message and CRC
    QString crc0, crc1;   // the two CRC bytes in sending order, as hex
    bool answered = false;
    QString display;      // modbusReplyText of the reply, or "No Response"
};

// Sends the frame of `frameText` with its CRC-16 and shows what came back:
// binary input mode, the port opened when it is closed, input already waiting
// discarded, one write, `waitSteps` 1 ms steps (window events processed), then
// everything waiting is the reply.  The port is left open in binary mode.
// A text of more than ModbusMaxMessageBytes bytes is refused
// (std::length_error) before anything is sent; port failures throw PortError.
ModbusSendResult ModbusSend(SerialPort& port, const QString& frameText, int waitSteps);

}  // namespace zr
