/*
 * Builds the H line's requests and describes and reads the replies to its three read commands. The
 * offset replies are bare runs of equal fields, so the field patterns and the channel count below
 * serve both the form and the reader, and a change to one of them moves both together.
 */
#include "protocol/RtdH.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

QString ReadModbusDataFormat(const QString& aa) { return "~" + aa + "M"; }

QString SetModbusDataFormat(const QString& aa, const QString& format) { return "~" + aa + "M" + format; }

QString ReadTemperatureOffsets(const QString& aa) { return "$" + aa + "9T"; }

QString ReadResistanceOffsets(const QString& aa) { return "$" + aa + "9R"; }

QString SetTemperatureOffset(const QString& aa, int channel, const QString& field)
{
    return "$" + aa + "9C" + QString::number(channel) + "T" + field;
}

QString SetResistanceOffset(const QString& aa, int channel, const QString& field)
{
    return "$" + aa + "9C" + QString::number(channel) + "R" + field;
}


namespace {

const QString kTemperatureField = QStringLiteral("S999");
const QString kResistanceField = QStringLiteral("999");
// Sets the reply lengths too: 1 + 6 * 4 = 25 characters for temperature, 1 + 6 * 3 = 19 for
// resistance.
constexpr int kOffsetChannels = 6;

}  // namespace

ReplyForm ModbusDataFormatReply() { return ReplyForm::withAddress(QStringLiteral("9")); }

ReplyForm TemperatureOffsetsReply()
{
    return ReplyForm::withoutAddress(u'!', kTemperatureField.repeated(kOffsetChannels));
}

ReplyForm ResistanceOffsetsReply()
{
    return ReplyForm::withoutAddress(u'!', kResistanceField.repeated(kOffsetChannels));
}

std::optional<QString> ModbusDataFormatField(const QString& data)
{
    return ackFields(data, {{4, QStringLiteral("9")}}, true).front();
}

std::vector<std::optional<QString>> TemperatureOffsetFields(const QString& data)
{
    // The fields start at 2, 6, 10, 14, 18 and 22. A refusal still gives six slots, all empty.
    return ackFields(data, runOfFields(2, kTemperatureField, kOffsetChannels), true);
}

std::vector<std::optional<QString>> ResistanceOffsetFields(const QString& data)
{
    // With three characters a field, the last one starts at 17.
    return ackFields(data, runOfFields(2, kResistanceField, kOffsetChannels), true);
}

}  // namespace zr::protocol
