/*
 * Builds the analog input requests, describes their replies and extracts the values. The
 * extractors return nothing when the reply lacks the expected form, so callers can tell a failed
 * read from a value. signedValuePatterns is the common source of the value shapes for readings
 * here and for alarm replies elsewhere.
 */
#include "protocol/Analog.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

QString ReadChannelEnable(const QString& aa) { return "$" + aa + "6"; }

QString SetChannelEnable(const QString& aa, const QString& vv) { return "$" + aa + "5" + vv; }

QString ReadAnalogChannel(const QString& aa, int channel) { return "#" + aa + QString::number(channel); }

QString ReadAnalogInput(const QString& aa) { return "#" + aa; }

QString ReadLedSource(const QString& aa) { return "$" + aa + "8"; }

QString SetLedSource(const QString& aa, int source) { return "$" + aa + "8" + QString::number(source); }

QString SetLedValue(const QString& aa, const QString& value) { return "$" + aa + "9" + value; }

ReplyForm ChannelEnableReply() { return ReplyForm::withAddress(QStringLiteral("XX")); }

ReplyForm AnalogReadingReply()
{
    ReplyForm form = ReplyForm::withoutAddress(u'>', QStringLiteral("XXXX"));
    for (const QString& reading : signedValuePatterns())
        form = form | ReplyForm::withoutAddress(u'>', reading);
    return form;
}

std::optional<QString> AnalogReadingField(const QString& data)
{
    if (!AnalogReadingReply().fits(data, QString()))
        return std::nullopt;
    return data.mid(1);
}

ReplyForm LedSourceReply()
{
    // One character of any kind: a source digit names an option where the
    // dialog has one, but any answer of this form tells that the module has
    // a display.
    ReplyForm form;
    // Each character is made literal because "9" or "X" in a pattern would otherwise stand for a
    // whole class of digits.
    for (char16_t c = u'!'; c <= u'~'; ++c)
        form = form | ReplyForm::withAddress(literalPattern(QString(QChar(c))));
    return form;
}

QStringList signedValuePatterns()
{
    return {QStringLiteral("S9.9999"), QStringLiteral("S99.999"), QStringLiteral("S999.99"),
            QStringLiteral("S9999.9"), QStringLiteral("S99999.")};
}

std::optional<int> ChannelMaskField(const QString& data)
{
    // Positions count from 1, so the mask after "!AA" starts at 4: "!010F" yields 15.
    const std::optional<long long> mask = hexValue(ackFields(data, {{4, QStringLiteral("XX")}}, true).front());
    if (!mask)
        return std::nullopt;
    return int(*mask);
}

QString channelMask(const bool (&enabled)[8])
{
    int mask = 0;
    for (int i = 0; i < 8; ++i)
        if (enabled[i])
            mask |= 1 << i;
    // The number drops leading zeros, so it is padded: channels 0 and 3 give 1 + 8 = 9, sent as
    // "09".
    return QString::number(mask, 16).toUpper().rightJustified(2, '0');
}

}  // namespace zr::protocol
