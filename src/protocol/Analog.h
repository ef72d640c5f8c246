#pragma once
// The commands of the analog input families.  Each function returns the
// request text (prefix, address, body) without checksum and CR; `aa` is the
// module address field ("01", "0A").
#include "link/Reply.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zr::protocol {

QString ReadChannelEnable(const QString& aa);                      // $AA6
QString SetChannelEnable(const QString& aa, const QString& vv);    // $AA5VV
QString ReadAnalogChannel(const QString& aa, int channel);         // #AAN
QString ReadAnalogInput(const QString& aa);                        // #AA
QString ReadLedSource(const QString& aa);                          // $AA8
QString SetLedSource(const QString& aa, int source);               // $AA8n
QString SetLedValue(const QString& aa, const QString& value);      // $AA9(value)

// The forms of their replies (checksum and CR removed).
ReplyForm ChannelEnableReply();  // !AA and the mask, two hex digits
// ReadAnalogChannel and ReadAnalogInput: ">" and the reading, no address.
// A reading is a sign and six characters, digits with one point in them
// ("+025.30", "+1.2345", "+0250.5", "-19999."), or four hex digits (two's
// complement).
ReplyForm AnalogReadingReply();
// The reading of a reply of that form: the text after ">"; nothing for a
// refusal, no reply or any other text.
std::optional<QString> AnalogReadingField(const QString& data);
// ReadLedSource: "!AA" and the source, one (printable) character.
ReplyForm LedSourceReply();

// A value as the modules write it in seven characters: a sign, then five
// digits with one point among or after them ("+01.234", "-0250.5",
// "+00100."): one pattern for each place of the point.
QStringList signedValuePatterns();

// The mask of a ReadChannelEnable reply of its form ("!AA" and two hex
// digits, nothing after them); nothing for any other text.
std::optional<int> ChannelMaskField(const QString& data);

// The channel enable mask VV: bit i = channel i, two upper-case hex digits.
QString channelMask(const bool (&enabled)[8]);

}  // namespace zr::protocol
