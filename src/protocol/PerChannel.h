#pragma once
// The commands of the eight-channel analog input modules with per-channel
// input types: burnout detection, cold-junction compensation and the
// cold-junction and channel offsets.  Each function returns the request text
// without checksum and CR; `aa` is the module address field ("01", "0A").
// Offsets travel as a sign and four upper-case hex digits of hundredths of a
// degree ("+04D2", "-0FA0").
#include "link/Reply.h"

#include <QString>

#include <optional>
#include <vector>

namespace zr::protocol {

QString ReadBurnoutDetect(const QString& aa);                          // ~AABO
// `n`: "0" off, "1" on.
QString SetBurnoutDetect(const QString& aa, const QString& n);         // ~AABOn
QString ReadColdJunctionTemperature(const QString& aa);                // $AA3
QString ReadChannelOffsets(const QString& aa);                         // ~AA9
QString ReadCjcEnable(const QString& aa);                              // ~AAC
// `n`: "0" off, "1" on.
QString SetCjcEnable(const QString& aa, const QString& n);             // ~AACn
QString ReadCjcOffset(const QString& aa);                              // $AA9
QString SetCjcOffset(const QString& aa, const QString& field);         // $AA9sHHHH
QString SetChannelOffset(const QString& aa, int channel, const QString& field);  // ~AA9NsHHHH


// The forms of their replies (checksum and CR removed).
// ReadBurnoutDetect and ReadCjcEnable: "!AA" and the switch digit ("!011").
ReplyForm BurnoutDetectReply();
ReplyForm CjcEnableReply();
// ReadColdJunctionTemperature: ">" and the temperature, a reading as
// ReadAnalogChannel gives one ("+025.30"; protocol/Analog.h).
ReplyForm ColdJunctionTemperatureReply();
// ReadChannelOffsets: "!AA" and eight offsets, channel 0 first.
ReplyForm ChannelOffsetsReply();
// ReadCjcOffset: "!AA" and one offset ("!01+0019").
ReplyForm CjcOffsetReply();

// The switch digit of a ReadBurnoutDetect or ReadCjcEnable reply: character
// 4 of a reply exactly that long; nothing for a refusal, no reply or any
// other text.
std::optional<QString> SwitchField(const QString& data);
// The eight channel offsets of a ReadChannelOffsets reply's data (checksum
// and CR removed): "!AA" and eight fields of a sign and four hex digits,
// channel 0 first, nothing after them; a reply of any other length gives no
// field.  The cold-junction offset of a ReadCjcOffset reply: the sign and
// four hex digits at 4 of a reply exactly that long.
std::vector<std::optional<QString>> ChannelOffsetFields(const QString& data);
std::optional<QString> CjcOffsetField(const QString& data);

}  // namespace zr::protocol
