/*
 * Builds the RTD type and offset requests, and gives for each read command both the form of its
 * reply and the reader of its field. The two must agree: a form's text before the value is six
 * characters, so the reader starts at 7.
 */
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


ReplyForm ChannelTypeReply(int channel)
{
    // Left as a plain pattern character, channel 9 would match any decimal digit.
    return ReplyForm::withAddress("C" + literalPattern(QString::number(channel)) + "RXX");
}

ReplyForm RtdOffsetReply(int channel)
{
    return ReplyForm::withAddress("A" + literalPattern(QString::number(channel)) + "RS99");
}

std::optional<QString> ChannelTypeField(const QString& data)
{
    // The channel is not compared here, only in the form. front() has a slot even for a refusal.
    return ackFields(data, {{7, QStringLiteral("XX")}}, true).front();
}

std::optional<QString> RtdOffsetField(const QString& data)
{
    return ackFields(data, {{7, QStringLiteral("S99")}}, true).front();
}

}  // namespace zr::protocol
