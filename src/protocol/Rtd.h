#pragma once
// The commands of the RTD input families: per-channel input types and
// channel offsets.  Each function returns the request text without checksum
// and CR; `aa` is the module address field ("01", "0A"), `channel` one
// decimal digit.  The channel enables and readings are the analog input
// commands (protocol/Analog.h).
#include "link/Reply.h"

#include <QString>

#include <optional>

namespace zr::protocol {

QString ReadChannelType(const QString& aa, int channel);                     // $AA8CN
QString SetChannelType(const QString& aa, int channel, const QString& tt);   // $AA7CNRTT
QString ReadRtdOffset(const QString& aa, int channel);                       // $AAAN
// $AADNRsnn: `offset` is the sign and the hundredths, "+25", "-07".
QString SetRtdOffset(const QString& aa, int channel, const QString& offset);

// The forms of their replies (checksum and CR removed).  Both repeat the
// channel asked for: a reply about another channel is not this one's.
// ReadChannelType: "!AAC", the channel, "R" and the type code, as the write
// sends them ("!01C2R2A").
ReplyForm ChannelTypeReply(int channel);
// ReadRtdOffset: "!AAA", the channel, "R", the sign and two decimal digits
// of hundredths ("!01A1R-07").
ReplyForm RtdOffsetReply(int channel);

// The type code of a ReadChannelType reply ("!01C2R2A" -> "2A") and the
// offset of a ReadRtdOffset reply ("!01A1R-07" -> "-07"): the field at 7 of
// a reply exactly as long as its form; nothing for a refusal, no reply or
// any other text.
std::optional<QString> ChannelTypeField(const QString& data);
std::optional<QString> RtdOffsetField(const QString& data);

}  // namespace zr::protocol
