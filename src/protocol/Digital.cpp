#include "protocol/Digital.h"

namespace zr::protocol {

QString inputDigit(int input) { return QString::number(input & 0xF, 16).toUpper(); }

QString ReadDigitalIo(const QString& aa) { return "$" + aa + "6"; }

QString ReadLatchHighDi(const QString& aa) { return "$" + aa + "L1"; }

QString ReadLatchLowDi(const QString& aa) { return "$" + aa + "L0"; }

QString ReadDiCounter(const QString& aa, int input) { return "#" + aa + inputDigit(input); }

QString SetDigitalOutput(const QString& aa, const QString& value) { return "@" + aa + value; }

QString ReadPowerOnDo(const QString& aa) { return "~" + aa + "4P"; }

QString ReadSafeDo(const QString& aa) { return "~" + aa + "4S"; }

QString StorePowerOnDo(const QString& aa) { return "~" + aa + "5P"; }

QString StoreSafeDo(const QString& aa) { return "~" + aa + "5S"; }

QString ClearDiCounter(const QString& aa, int input) { return "$" + aa + "C" + inputDigit(input); }

QString ClearDiLatch(const QString& aa) { return "$" + aa + "C"; }

}  // namespace zr::protocol
