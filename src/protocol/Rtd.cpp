#include "protocol/Rtd.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

QString ReadChannelType(const QString& aa, int channel) { return "$" + aa + "8C" + QString::number(channel); }

QString SetChannelType(const QString& aa, int channel, const QString& tt)
{
    return "$" + aa + "7C" + QString::number(channel) + "R" + tt;
}

QString ReadRtdOffset(const QString& aa, int channel) { return "$" + aa + "A" + QString::number(channel); }

QString SetRtdOffset(const QString& aa, int channel, const QString& offset)
{
    return "$" + aa + "D" + QString::number(channel) + "R" + offset;
}


std::optional<QString> RtdOffsetField(const QString& data) { return fixedField(data, 7, QStringLiteral("S99")); }

}  // namespace zr::protocol
