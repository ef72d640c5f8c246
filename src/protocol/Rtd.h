#pragma once
// The commands of the RTD input families: per-channel input types and
// channel offsets.  Each function returns the request text without checksum
// and CR; `aa` is the module address field ("01", "0A"), `channel` one
// decimal digit.  The channel enables and readings are the analog input
// commands (protocol/Analog.h).
#include <QString>

#include <optional>

namespace zr::protocol {

QString ReadChannelType(const QString& aa, int channel);                     // $AA8CN
QString SetChannelType(const QString& aa, int channel, const QString& tt);   // $AA7CNRTT
QString ReadRtdOffset(const QString& aa, int channel);                       // $AAAN
// $AADNRsnn: `offset` is the sign and the hundredths, "+25", "-07".
QString SetRtdOffset(const QString& aa, int channel, const QString& offset);


// The offset of a ReadRtdOffset reply ("!01A1R-07"): the sign and two
// decimal digits of hundredths at 7; nothing when they are not whole.
std::optional<QString> RtdOffsetField(const QString& data);

}  // namespace zr::protocol
