#include "protocol/PerChannel.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

QString ReadBurnoutDetect(const QString& aa) { return "~" + aa + "BO"; }

QString SetBurnoutDetect(const QString& aa, const QString& n) { return "~" + aa + "BO" + n; }

QString ReadColdJunctionTemperature(const QString& aa) { return "$" + aa + "3"; }

QString ReadChannelOffsets(const QString& aa) { return "~" + aa + "9"; }

QString ReadCjcEnable(const QString& aa) { return "~" + aa + "C"; }

QString SetCjcEnable(const QString& aa, const QString& n) { return "~" + aa + "C" + n; }

QString ReadCjcOffset(const QString& aa) { return "$" + aa + "9"; }

QString SetCjcOffset(const QString& aa, const QString& field) { return "$" + aa + "9" + field; }

QString SetChannelOffset(const QString& aa, int channel, const QString& field)
{
    return "~" + aa + "9" + QString::number(channel) + field;
}


std::vector<std::optional<QString>> ChannelOffsetFields(const QString& data)
{
    return ackFields(data, runOfFields(4, QStringLiteral("SXXXX"), 8), true);
}

std::optional<QString> CjcOffsetField(const QString& reply) { return ackField(reply, 4, QStringLiteral("SXXXX")); }

}  // namespace zr::protocol
