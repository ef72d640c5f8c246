#pragma once
// The commands of the single-channel analog input modules with alarms (one
// input, one digital input, two digital outputs, an event counter, a high and
// a low alarm, an LED display, and on some models a linear mapping of the
// input).  Each function returns the request text (prefix, address, body)
// without checksum and CR; `aa` is the module address field ("01", "0A").
//
// The reading, the LED source and the LED value use the analog commands of
// protocol/Analog.h (#AA, $AA8, $AA8n, $AA9); the millivolt and
// thermocouple module takes its LED value in a form of its own ($AAZ).
#include "link/Reply.h"

#include <QString>

namespace zr::protocol {

// Alarm limits and mode.
QString ReadHighAlarm(const QString& aa);                          // @AARH
QString ReadLowAlarm(const QString& aa);                           // @AARL
QString SetHighAlarm(const QString& aa, const QString& value);     // @AAHI(value), value "+05.000"
QString SetLowAlarm(const QString& aa, const QString& value);      // @AALO(value)
QString EnableMomentaryAlarm(const QString& aa);                   // @AAEAM
QString EnableLatchAlarm(const QString& aa);                       // @AAEAL
QString DisableAlarm(const QString& aa);                           // @AADA

// The LED value of the millivolt and thermocouple module.
QString SetLedValueZ(const QString& aa, const QString& value);      // $AAZ(value), value "+00005."

// Digital input and outputs, event counter.
QString ReadDioAlarmState(const QString& aa);                      // @AADI: mode, DO pair, DI pair
QString ReadEventCounter(const QString& aa);                       // @AARE
QString ClearEventCounter(const QString& aa);                      // @AACE
// The two outputs as one pair code "00".."03" (bit 0 DO0, bit 1 DO1).
QString SetDigitalOutputPair(const QString& aa, const QString& code);   // @AADO(code)
QString ReadPowerOnSafeDo(const QString& aa);                      // ~AA4
QString SetPowerOnSafeDo(const QString& aa, const QString& powerOn, const QString& safe);  // ~AA5PPSS

// Linear mapping.  The models of the alarm design send the "$" forms; the
// excitation model sends the "@" forms (@AA6 and @AA7 read what they set).
enum class MappingForm { Dollar, At };
QString ReadMappingSource(const QString& aa, MappingForm form = MappingForm::Dollar);   // $AA3 / @AA6
QString ReadMappingTarget(const QString& aa, MappingForm form = MappingForm::Dollar);   // $AA5 / @AA7
QString ReadMappingEnable(const QString& aa, MappingForm form = MappingForm::Dollar);   // $AAA / @AAA
// n "1" on / "0" off: $AAAn / @AAAn
QString SetMappingEnable(const QString& aa, bool on, MappingForm form = MappingForm::Dollar);
// $AA6(SL)(SH) / @AA6(SL)(SH)
QString SetMappingSource(const QString& aa, const QString& low, const QString& high,
                         MappingForm form = MappingForm::Dollar);
// $AA7(TL)(TH) / @AA7(TL)(TH)
QString SetMappingTarget(const QString& aa, const QString& low, const QString& high,
                         MappingForm form = MappingForm::Dollar);

// The forms of the replies (checksum and CR removed).  The writes are
// acknowledged with "!AA" alone (ReplyForm::ack()).
//
// ReadHighAlarm / ReadLowAlarm: "!AA", the limit's sign, then its six
// characters in any of the range patterns (signedValuePatterns), whatever
// the module's range is now: a limit keeps the pattern it was written in.
ReplyForm AlarmLimitReply();                                       // !01+05.000
// ReadEventCounter: "!AA" and the count in five decimal digits.
ReplyForm EventCounterReply();                                      // !0100042
// ReadDioAlarmState: "!AA", the alarm mode digit, the outputs (two hex
// digits), the input (two hex digits).
ReplyForm DioAlarmStateReply();                                     // !0100200
// ReadPowerOnSafeDo: "!AA", the power-on value and the safe value, each two
// hex digits or two blanks.
ReplyForm PowerOnSafeDoReply();                                     // !010300
// ReadMappingSource / ReadMappingTarget: "!AA" and two values of a sign and
// six characters, low first (the fields the Set writes).
ReplyForm MappingValuesReply();                                     // !01-10.000+10.000
// ReadMappingEnable: "!AA" and the state digit.
ReplyForm MappingEnableReply();                                     // !011

}  // namespace zr::protocol
