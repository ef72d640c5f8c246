/*
 * Forms the requests for burnout detection and cold-junction and channel offsets, and splits the
 * replies into fields. Offsets are kept as signed hex text both ways; no conversion to degrees
 * happens here. All channel offsets are read in one request but written one channel at a time.
 */
#include "protocol/PerChannel.h"

#include "protocol/Analog.h"
#include "protocol/ReplyFields.h"

namespace zr::protocol {

QString ReadBurnoutDetect(const QString& aa) { return "~" + aa + "BO"; }

QString SetBurnoutDetect(const QString& aa, const QString& n) { return "~" + aa + "BO" + n; }

QString ReadColdJunctionTemperature(const QString& aa) { return "$" + aa + "3"; }

QString ReadChannelOffsets(const QString& aa) { return "~" + aa + "9"; }

QString ReadCjcEnable(const QString& aa) { return "~" + aa + "C"; }

QString SetCjcEnable(const QString& aa, const QString& n) { return "~" + aa + "C" + n; }

QString ReadCjcOffset(const QString& aa) { return "$" + aa + "9"; }

// Only the leading "$" sets this apart from the channel offset commands, which start with "~" and
// use the same "9".
QString SetCjcOffset(const QString& aa, const QString& field) { return "$" + aa + "9" + field; }

QString SetChannelOffset(const QString& aa, int channel, const QString& field)
{
    // Channel 3 with "+04D2" gives "~0193+04D2"; hex 04D2 is 1234 hundredths, so 12.34 degrees.
    return "~" + aa + "9" + QString::number(channel) + field;
}


namespace {

// An offset on the line: a sign and four hex digits of hundredths.
const QString kOffsetField = QStringLiteral("SXXXX");
// Sets both the length of the expected reply and the number of fields cut from it.
constexpr int kOffsetChannels = 8;

}  // namespace

ReplyForm BurnoutDetectReply() { return ReplyForm::withAddress(QStringLiteral("9")); }

ReplyForm CjcEnableReply() { return ReplyForm::withAddress(QStringLiteral("9")); }

ReplyForm ColdJunctionTemperatureReply() { return AnalogReadingReply(); }

// The offsets stand side by side without separators: eight times five characters, 43 with "!AA".
ReplyForm ChannelOffsetsReply() { return ReplyForm::withAddress(kOffsetField.repeated(kOffsetChannels)); }

ReplyForm CjcOffsetReply() { return ReplyForm::withAddress(kOffsetField); }

std::optional<QString> SwitchField(const QString& data)
{
    return ackFields(data, {{4, QStringLiteral("9")}}, true).front();
}

std::vector<std::optional<QString>> ChannelOffsetFields(const QString& data)
{
    // The fields start at 4, 9, 14 and so on up to 39, so entry n of the result belongs to channel
    // n.
    return ackFields(data, runOfFields(4, kOffsetField, kOffsetChannels), true);
}

std::optional<QString> CjcOffsetField(const QString& data)
{
    return ackFields(data, {{4, kOffsetField}}, true).front();
}

}  // namespace zr::protocol
