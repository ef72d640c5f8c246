#pragma once
// Request texts of the analog output modules (no checksum, no CR).
// `ch` is the channel digit; the one-output modules take the forms without
// it (pass an empty text).
#include "link/Reply.h"

#include <QString>

#include <optional>

namespace zr::protocol {

QString ReadOutputType(const QString& aa, const QString& ch);                         // $AA9N
QString SetOutputType(const QString& aa, const QString& ch, const QString& type);     // $AA9N(type)
QString SetAnalogOutput(const QString& aa, const QString& ch, const QString& value);  // #AAN(value)
QString ReadOutputValue(const QString& aa, const QString& ch);                        // $AA6N
QString ReadOutputReadback(const QString& aa, const QString& ch);                     // $AA8N
QString StorePowerOnOutput(const QString& aa, const QString& ch);                     // $AA4N
QString StoreSafeOutput(const QString& aa, const QString& ch);                        // ~AA5N
QString ReadPowerOnOutput(const QString& aa, const QString& ch);                      // $AA7N
QString ReadSafeOutput(const QString& aa, const QString& ch);                         // ~AA4N
QString ReadDigitalInput(const QString& aa);                                          // @AA
QString SetEmergencyInput(const QString& aa, int input, bool on);                     // ~AA8Ns

// The forms of their replies (checksum and CR removed).  The writes
// (SetOutputType, the stores, SetEmergencyInput) are acknowledged with
// ReplyForm::ack().
// ReadOutputType of the two-output module: "!AA", the range digit and the
// slew digit (one hex digit).
ReplyForm OutputRangeSlewReply();
// ReadOutputType of the four-output modules with a range per output: "!AA",
// the type code "3r" (r the range digit) and the slew pair "0s" (s one hex
// digit), as SetOutputType writes them.
ReplyForm OutputTypeCodeReply();
// A value of an output: ReadOutputValue, ReadOutputReadback, and the stored
// ReadPowerOnOutput and ReadSafeOutput: "!AA" and the value, "+05.000"
// (`sign`: seven characters) or "12.345" (six).
ReplyForm OutputValueReply(bool sign);
// SetAnalogOutput: ">" (the module took the value), or "!AA".
ReplyForm AnalogOutputAck();
// ReadDigitalInput: "!AA" and the input state, two hex digits.
ReplyForm DigitalInputReply();

// The value of a reply of OutputValueReply's form: the characters after
// "!AA"; nothing for a refusal or no reply.
std::optional<QString> OutputValueField(const QString& reply, bool sign);

}  // namespace zr::protocol
