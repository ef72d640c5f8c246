#include "protocol/Excitation.h"

namespace zr::protocol {

QString ReadExcitationVoltage(const QString& aa) { return "$" + aa + "6"; }

QString SetExcitationVoltage(const QString& aa, const QString& volts) { return "$" + aa + "7" + volts; }

QString StoreExcitationStartup(const QString& aa) { return "$" + aa + "S"; }

QString ReadAiChannel(const QString& aa) { return "$" + aa + "3"; }

QString SelectAiChannel(const QString& aa, int channel) { return "$" + aa + "3" + QString::number(channel); }

}  // namespace zr::protocol
