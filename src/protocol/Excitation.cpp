/*
 * Requests and reply patterns for the excitation voltage and the input channel selection. The
 * voltage stays text in both directions, sign and padding included.
 */
#include "protocol/Excitation.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

QString ReadExcitationVoltage(const QString& aa) { return "$" + aa + "6"; }

QString SetExcitationVoltage(const QString& aa, const QString& volts) { return "$" + aa + "7" + volts; }

QString StoreExcitationStartup(const QString& aa) { return "$" + aa + "S"; }

QString ReadAiChannel(const QString& aa) { return "$" + aa + "3"; }

// With the digit it selects, without it ReadAiChannel asks: "$0131" against "$013".
QString SelectAiChannel(const QString& aa, int channel) { return "$" + aa + "3" + QString::number(channel); }

namespace {
// Seven characters, such as "+05.000"; the reply form and the field reader share it so they cannot
// drift apart.
const QString kVoltagePattern = QStringLiteral("S99.999");
}  // namespace

ReplyForm ExcitationVoltageReply() { return ReplyForm::withAddress(kVoltagePattern); }

ReplyForm AiChannelReply() { return ReplyForm::withAddress(QStringLiteral("9")); }

std::optional<QString> ExcitationVoltageField(const QString& data)
{
    return ackFields(data, {{4, kVoltagePattern}}, true).front();
}

}  // namespace zr::protocol
