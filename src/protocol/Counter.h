#pragma once
// The commands of the two-channel counter/frequency modules.  Each function
// returns the request text (prefix, address, body) without checksum and CR;
// `aa` is the module address field ("01", "0A"), `channel` 0 or 1.
//
// The alarm state and outputs use the commands of protocol/Alarm.h (@AADI,
// @AADA, @AAEAM, @AAEAL, @AADO), the LED display those of protocol/Analog.h
// ($AA8, $AA8n, $AA9).
#include "link/Reply.h"

#include <QString>

#include <optional>

namespace zr::protocol {

QString ProbeBrand(const QString& aa);                                  // $AA4
QString ReadCounterValue(const QString& aa, int channel);               // #AAN

// Mode and gate.
QString ReadGateMode(const QString& aa);                                // $AAA
QString SetGateMode(const QString& aa, int mode);                       // $AAAn, 0 low, 1 high, 2 none

// Counter channels.
QString ReadCountingStatus(const QString& aa, int channel);             // $AA5N
QString SetCountingStatus(const QString& aa, int channel, bool counting);  // $AA5cs
QString ReadPresetCount(const QString& aa, int channel);                // @AAGN
QString SetPresetCount(const QString& aa, int channel, const QString& hex8);  // @AAPc(8 hex)
QString ReadMaxCount(const QString& aa, int channel);                   // $AA3N
QString SetMaxCount(const QString& aa, int channel, const QString& hex8);     // $AA3c(8 hex)
QString ClearCounter(const QString& aa, int channel);                   // $AA6c

// Input signal.  `high` picks the high level (H) or the low level (L).
QString ReadSignalMode(const QString& aa);                              // $AAB
QString SetSignalMode(const QString& aa, const QString& code);          // $AABn
QString ReadTriggerLevel(const QString& aa, bool high);                 // $AA1H / $AA1L
QString SetTriggerLevel(const QString& aa, bool high, const QString& tenths);   // $AA1Hnn
QString ReadMinPulseWidth(const QString& aa, bool high);                // $AA0H / $AA0L
QString SetMinPulseWidth(const QString& aa, bool high, const QString& usec);    // $AA0Hnnnnn

// Alarms.
QString ReadAlarmMode(const QString& aa);                               // ~AAA
QString SetAlarmMode(const QString& aa, int mode);                      // ~AAAn
QString ReadAlarmLimit(const QString& aa, int limit);                   // @AARP (0), @AARA (1)
QString SetAlarmLimit(const QString& aa, int limit, const QString& hex8);      // @AAPA / @AASA (8 hex)
QString EnableChannelAlarm(const QString& aa, int channel);             // @AAEAN
QString DisableChannelAlarm(const QString& aa, int channel);            // @AADAN
QString ClearLatchedAlarm(const QString& aa);                           // @AACA

// The forms of their replies (checksum and CR removed).  Every write is
// acknowledged with ReplyForm::ack().
// ProbeBrand: any reply of the module ("!AA" and whatever follows, or ">"
// and whatever follows); only whether it came counts.
ReplyForm BrandProbeReply();
// ReadCounterValue: ">" and the value, eight upper-case hex digits.
ReplyForm CounterValueReply();
// "!AA" and one digit: ReadGateMode, ReadCountingStatus, ReadSignalMode,
// ReadAlarmMode, and the LED source ($AA8) of the counter.
ReplyForm CounterDigitReply();
// ReadPresetCount and ReadAlarmLimit: "!AA" and eight upper-case hex digits.
ReplyForm CountReply();
// ReadMaxCount: as CountReply, or ">" and the eight digits.
ReplyForm MaxCountReply();
// ReadMinPulseWidth: "!AA" and five decimal digits (microseconds).
ReplyForm PulseWidthReply();
// ReadTriggerLevel: "!AA" and two decimal digits (tenths of a volt).
ReplyForm TriggerLevelReply();
// The alarm state of the counter (@AADI): "!AA", the alarm state digit and
// the outputs as two hex digits.
ReplyForm CounterAlarmStateReply();

// Reply fields (the reply's data, checksum and CR removed); nothing when the
// field is not whole.
// A count or limit: eight upper-case hexadecimal digits at `start` (4 after
// "!AA", 2 after ">").
std::optional<QString> CountField(const QString& data, int start);
// The minimum pulse width: five decimal digits at 4 of an acknowledgement.
std::optional<QString> PulseWidthField(const QString& data);
// The trigger level in tenths of a volt: two decimal digits at 4 of an
// acknowledgement.
std::optional<QString> TriggerLevelField(const QString& data);

}  // namespace zr::protocol
