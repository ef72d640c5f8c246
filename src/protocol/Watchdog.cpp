#include "protocol/Watchdog.h"

namespace zr::protocol {

QString ReadHostWatchdog(const QString& aa) { return "~" + aa + "2"; }

QString SetHostWatchdog(const QString& aa, const QString& e, const QString& vv) { return "~" + aa + "3" + e + vv; }

QString ClearHostWatchdogStatus(const QString& aa) { return "~" + aa + "1"; }

}  // namespace zr::protocol
