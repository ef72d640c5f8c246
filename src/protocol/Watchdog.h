#pragma once
// Host-watchdog commands.  Each function returns the request text without
// checksum and CR; `aa` is the module address field ("01", "0A").
#include "link/Reply.h"

#include <QString>

#include <optional>

namespace zr::protocol {

QString ReadHostWatchdog(const QString& aa);                    // ~AA2
// ~AA3EVV: e "1" on / "0" off, vv the time in tenths of a second, two hex digits.
QString SetHostWatchdog(const QString& aa, const QString& e, const QString& vv);
QString ClearHostWatchdogStatus(const QString& aa);             // ~AA1

// The form of a ReadHostWatchdog reply read with its time at `timePosition`:
// "!AA" and three hex digits, the on/off digit and the time at 5; the 6412
// family's time stands at 4, its two digits alone or followed by one more.
ReplyForm HostWatchdogReply(int timePosition);
// The time field of a ReadHostWatchdog reply of that form (checksum and CR
// removed): its two hexadecimal digits at `position`; nothing for a refusal
// or no reply.
std::optional<QString> HostWatchdogTimeField(const QString& reply, int position);

}  // namespace zr::protocol
