#pragma once
// Host-watchdog commands.  Each function returns the request text without
// checksum and CR; `aa` is the module address field ("01", "0A").
#include <QString>

#include <optional>

namespace zr::protocol {

QString ReadHostWatchdog(const QString& aa);                    // ~AA2
// ~AA3EVV: e "1" on / "0" off, vv the time in tenths of a second, two hex digits.
QString SetHostWatchdog(const QString& aa, const QString& e, const QString& vv);
QString ClearHostWatchdogStatus(const QString& aa);             // ~AA1

// The time field of a ReadHostWatchdog reply (the reply as read, checksum
// and CR included): the two hexadecimal digits at `position` (5, or 4 on the
// 6412 family) of an acknowledgement; nothing when they are not both there.
std::optional<QString> HostWatchdogTimeField(const QString& reply, int position);

}  // namespace zr::protocol
