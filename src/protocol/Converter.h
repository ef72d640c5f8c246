#pragma once
// Commands of the addressable RS-232 to RS-485 converters.  Each function
// returns the request text without checksum and CR; `aa` is the address
// field ("05").  Baud rates go out as decimal text ("9600"), not as codes.
#include "link/Reply.h"

#include <QString>

namespace zr::protocol {

QString SetConverterAddress(const QString& aa, const QString& nn);        // $AAAnn
QString SetConverterChecksum(const QString& aa, const QString& c);        // $AAKc
// Port digit "0" (the bus side) or "1" (the device side).
QString SetConverterPortBaud(const QString& aa, const QString& port, const QString& rate);  // $AABpr
QString ReadConverterId(const QString& aa);                               // $AA7
QString SetConverterId(const QString& aa, const QString& id);             // $AA6id
QString ReadConverterPortBaud(const QString& aa);                         // $AAB1
QString ReadConverterDataBits(const QString& aa);                         // $AAD1
QString SetConverterDataBits(const QString& aa, const QString& bits);     // $AAD1b
QString ReadConverterParity(const QString& aa);                           // $AAP1
QString SetConverterParity(const QString& aa, const QString& parity);     // $AAP1p
QString ReadConverterStopBits(const QString& aa);                         // $AAO1
QString SetConverterStopBits(const QString& aa, const QString& stop);     // $AAO1s
QString ReadConverterDelimiter(const QString& aa);                        // $AAD
QString SetConverterDelimiter(const QString& aa, const QString& d);       // $AACd
QString ReadConverterBuffer(const QString& aa);                           // $AAU
// Not a "$" command: the delimiter, the address, the data.
QString SendConverterData(const QString& delimiter, const QString& aa, const QString& data);

// The acknowledgement of SetConverterAddress to the new address `nn`: "!"
// and the old address or the new one (a converter takes its new address at
// once, and may answer from either).
ReplyForm SetConverterAddressAck(const QString& nn);

// The form of a ReadConverterPortBaud reply: "!AA" and a rate's decimal
// digits (four to six).
ReplyForm ConverterRateReply();

// The characters that begin a module command: a delimiter must not be one.
bool isFrameCharacter(QChar c);

}  // namespace zr::protocol
