/*
 * Builds the requests of the counter modules and, further down, the patterns and field readers for
 * what comes back. A caller sends a request text, matches the reply against the form belonging to
 * it, then cuts the value out as text; turning hex digits into a number is left to the caller.
 * Many reads and writes share one prefix, and only the value at the end makes the request a write.
 */
#include "protocol/Counter.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

namespace {

// Neither padded nor limited to one character: 10 would give "10" and shift whatever follows it,
// so callers pass 0 to 9.
QString digit(int n) { return QString::number(n); }
QString level(bool high) { return high ? QStringLiteral("H") : QStringLiteral("L"); }

}  // namespace

QString ProbeBrand(const QString& aa) { return "$" + aa + "4"; }

QString ReadCounterValue(const QString& aa, int channel) { return "#" + aa + digit(channel); }

QString ReadGateMode(const QString& aa) { return "$" + aa + "A"; }

QString SetGateMode(const QString& aa, int mode) { return "$" + aa + "A" + digit(mode); }

QString ReadCountingStatus(const QString& aa, int channel) { return "$" + aa + "5" + digit(channel); }

QString SetCountingStatus(const QString& aa, int channel, bool counting)
{
    // The parentheses are needed because ?: binds more loosely than +. Channel 1 at "01" gives
    // "$01511" to count and "$01510" to stop.
    return "$" + aa + "5" + digit(channel) + (counting ? "1" : "0");
}

QString ReadPresetCount(const QString& aa, int channel) { return "@" + aa + "G" + digit(channel); }

QString SetPresetCount(const QString& aa, int channel, const QString& hex8)
{
    // `hex8` is neither padded nor converted, so the caller supplies all eight digits: "0000000A"
    // on channel 0 gives "@01P00000000A".
    return "@" + aa + "P" + digit(channel) + hex8;
}

QString ReadMaxCount(const QString& aa, int channel) { return "$" + aa + "3" + digit(channel); }

// Differs from ReadMaxCount only by the digits at the end; an empty `hex8` would send the read.
QString SetMaxCount(const QString& aa, int channel, const QString& hex8) { return "$" + aa + "3" + digit(channel) + hex8; }

QString ClearCounter(const QString& aa, int channel) { return "$" + aa + "6" + digit(channel); }

QString ReadSignalMode(const QString& aa) { return "$" + aa + "B"; }

QString SetSignalMode(const QString& aa, const QString& code) { return "$" + aa + "B" + code; }

QString ReadTriggerLevel(const QString& aa, bool high) { return "$" + aa + "1" + level(high); }

// The caller scales and pads the level to two digits: 2.4 V as the high level is "24", giving
// "$011H24".
QString SetTriggerLevel(const QString& aa, bool high, const QString& tenths) { return "$" + aa + "1" + level(high) + tenths; }

QString ReadMinPulseWidth(const QString& aa, bool high) { return "$" + aa + "0" + level(high); }

// Five digits of microseconds, padded by the caller: "00100" for the low level gives "$010L00100".
QString SetMinPulseWidth(const QString& aa, bool high, const QString& usec) { return "$" + aa + "0" + level(high) + usec; }

QString ReadAlarmMode(const QString& aa) { return "~" + aa + "A"; }

QString SetAlarmMode(const QString& aa, int mode) { return "~" + aa + "A" + digit(mode); }

QString ReadAlarmLimit(const QString& aa, int limit) { return "@" + aa + (limit == 0 ? "RP" : "RA"); }

QString SetAlarmLimit(const QString& aa, int limit, const QString& hex8)
{
    // The letters cannot be derived from those of ReadAlarmLimit: limit 1 is read with "RA" but
    // written with "SA". In both functions any nonzero `limit` means the second one.
    return "@" + aa + (limit == 0 ? "PA" : "SA") + hex8;
}

QString EnableChannelAlarm(const QString& aa, int channel) { return "@" + aa + "EA" + digit(channel); }

// The channel digit must be there: "@AADA" without it is another command, one of protocol/Alarm.h.
QString DisableChannelAlarm(const QString& aa, int channel) { return "@" + aa + "DA" + digit(channel); }

QString ClearLatchedAlarm(const QString& aa) { return "@" + aa + "CA"; }

namespace {
// One pattern for the reply forms and CountField, so that what a form accepts and what the field
// reader cuts out stay alike.
const QString kCount = QStringLiteral("UUUUUUUU");
}  // namespace

ReplyForm BrandProbeReply() { return ReplyForm::anyText() | ReplyForm::withoutAddress(u'>', QStringLiteral("*")); }
ReplyForm CounterValueReply() { return ReplyForm::withoutAddress(u'>', kCount); }
ReplyForm CounterDigitReply() { return ReplyForm::withAddress(QStringLiteral("9")); }
ReplyForm CountReply() { return ReplyForm::withAddress(kCount); }
ReplyForm MaxCountReply() { return CountReply() | ReplyForm::withoutAddress(u'>', kCount); }
ReplyForm PulseWidthReply() { return ReplyForm::withAddress(QStringLiteral("99999")); }
ReplyForm TriggerLevelReply() { return ReplyForm::withAddress(QStringLiteral("99")); }
ReplyForm CounterAlarmStateReply() { return ReplyForm::withAddress(QStringLiteral("9XX")); }


// Positions count from 1, and the caller chooses `start` by the reply's lead: "!0100000064" needs
// 4 and ">00000064" needs 2. MaxCountReply admits both leads, so look at the first character
// before calling.
std::optional<QString> CountField(const QString& data, int start) { return fixedField(data, start, kCount); }

std::optional<QString> PulseWidthField(const QString& data) { return ackField(data, 4, QStringLiteral("99999")); }

std::optional<QString> TriggerLevelField(const QString& data) { return ackField(data, 4, QStringLiteral("99")); }

}  // namespace zr::protocol
