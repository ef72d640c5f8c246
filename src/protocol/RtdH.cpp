#include "protocol/RtdH.h"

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

}  // namespace zr::protocol
