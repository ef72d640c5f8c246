#pragma once
// Host-watchdog commands.  Each function returns the request text without
// checksum and CR; `aa` is the module address field ("01", "0A").
#include <QString>

namespace zr::protocol {

QString ReadHostWatchdog(const QString& aa);                    // ~AA2
// ~AA3EVV: e "1" on / "0" off, vv the time in tenths of a second, two hex digits.
QString SetHostWatchdog(const QString& aa, const QString& e, const QString& vv);
QString ClearHostWatchdogStatus(const QString& aa);             // ~AA1

}  // namespace zr::protocol
