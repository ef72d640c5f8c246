#pragma once
// The commands of the analog input modules with an excitation voltage output
// (6416P; the two-channel 6416 and 6416D also select their input channel).
// Each function returns the request text (prefix, address, body) without
// checksum and CR; `aa` is the module address field ("01", "0A").
//
// Alarms, outputs, the event counter and the "@" forms of the linear mapping
// are those of protocol/Alarm.h; the four outputs go as two pairs
// (SetDigitalOutputPair with "0x" for DO0/DO1 and "1x" for DO2/DO3).
#include "link/Reply.h"

#include <QString>

#include <optional>

namespace zr::protocol {

QString ReadExcitationVoltage(const QString& aa);                       // $AA6: "+05.000" at 4..10
QString SetExcitationVoltage(const QString& aa, const QString& volts);   // $AA7(volts), volts "+05.000"
QString StoreExcitationStartup(const QString& aa);                      // $AAS

QString ReadAiChannel(const QString& aa);                               // $AA3: channel digit at 4
QString SelectAiChannel(const QString& aa, int channel);                // $AA3N, N "0" or "1"

// The forms of the replies (checksum and CR removed); the writes are
// acknowledged with "!AA" alone (ReplyForm::ack()).
ReplyForm ExcitationVoltageReply();                                     // !AA+05.000
ReplyForm AiChannelReply();                                             // !AA and the channel digit

// The voltage of a ReadExcitationVoltage reply's data (checksum and CR
// removed): "!AA" and the seven characters "+05.000", nothing after them.
std::optional<QString> ExcitationVoltageField(const QString& data);

}  // namespace zr::protocol
