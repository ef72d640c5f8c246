/*
 * Builds the request texts that read and set an addressable converter, and the forms its replies
 * are checked against. A request is assembled left to right from "$", the address, a command
 * letter and an optional value, so "05" and a new address "0A" give "$05A0A". Arguments go in
 * unchecked, and no state is kept.
 */
#include "protocol/Converter.h"

#include "protocol/Common.h"

namespace zr::protocol {

QString SetConverterAddress(const QString& aa, const QString& nn) { return "$" + aa + "A" + nn; }
QString SetConverterChecksum(const QString& aa, const QString& c) { return "$" + aa + "K" + c; }
QString SetConverterPortBaud(const QString& aa, const QString& port, const QString& rate)
{
    // Port and rate follow each other with no separator: port "1" and rate "9600" at address "05"
    // give "$05B19600". An empty rate would leave "$05B1", which is the read request.
    return "$" + aa + "B" + port + rate;
}
QString ReadConverterId(const QString& aa) { return "$" + aa + "7"; }
QString SetConverterId(const QString& aa, const QString& id) { return "$" + aa + "6" + id; }
QString ReadConverterPortBaud(const QString& aa) { return "$" + aa + "B1"; }
QString ReadConverterDataBits(const QString& aa) { return "$" + aa + "D1"; }
// The read request plus a value; with `bits` empty this is the read itself.
QString SetConverterDataBits(const QString& aa, const QString& bits) { return "$" + aa + "D1" + bits; }
QString ReadConverterParity(const QString& aa) { return "$" + aa + "P1"; }
QString SetConverterParity(const QString& aa, const QString& parity) { return "$" + aa + "P1" + parity; }
QString ReadConverterStopBits(const QString& aa) { return "$" + aa + "O1"; }
QString SetConverterStopBits(const QString& aa, const QString& stop) { return "$" + aa + "O1" + stop; }
QString ReadConverterDelimiter(const QString& aa) { return "$" + aa + "D"; }
QString SetConverterDelimiter(const QString& aa, const QString& d) { return "$" + aa + "C" + d; }
QString ReadConverterBuffer(const QString& aa) { return "$" + aa + "U"; }
QString SendConverterData(const QString& delimiter, const QString& aa, const QString& data)
{
    // The delimiter is not tested here; a caller can test it with isFrameCharacter first.
    return delimiter + aa + data;
}

ReplyForm SetConverterAddressAck(const QString& nn) { return WriteConfigurationAck(nn); }

ReplyForm ConverterRateReply()
{
    // Each pattern has a fixed length, so every digit count needs its own alternative: "9600",
    // "19200", "115200".
    return ReplyForm::withAddress(QStringLiteral("9999")) | ReplyForm::withAddress(QStringLiteral("99999")) |
           ReplyForm::withAddress(QStringLiteral("999999"));
}

bool isFrameCharacter(QChar c)
{
    return QStringLiteral("$~#@%\r\n").contains(c);
}

}  // namespace zr::protocol
