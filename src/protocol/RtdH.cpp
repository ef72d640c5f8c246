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


std::vector<std::optional<QString>> TemperatureOffsetFields(const QString& data)
{
    return ackFields(data, runOfFields(2, QStringLiteral("S999"), 6), true);
}

std::vector<std::optional<QString>> ResistanceOffsetFields(const QString& data)
{
    return ackFields(data, runOfFields(2, QStringLiteral("999"), 6), true);
}

}  // namespace zr::protocol
