#include "protocol/Excitation.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

QString ReadExcitationVoltage(const QString& aa) { return "$" + aa + "6"; }

QString SetExcitationVoltage(const QString& aa, const QString& volts) { return "$" + aa + "7" + volts; }

QString StoreExcitationStartup(const QString& aa) { return "$" + aa + "S"; }

QString ReadAiChannel(const QString& aa) { return "$" + aa + "3"; }

QString SelectAiChannel(const QString& aa, int channel) { return "$" + aa + "3" + QString::number(channel); }

std::optional<QString> ExcitationVoltageField(const QString& data)
{
    return ackFields(data, {{4, QStringLiteral("S99.999")}}, true).front();
}

}  // namespace zr::protocol
