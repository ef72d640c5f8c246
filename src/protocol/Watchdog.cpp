#include "protocol/Watchdog.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

QString ReadHostWatchdog(const QString& aa) { return "~" + aa + "2"; }

QString SetHostWatchdog(const QString& aa, const QString& e, const QString& vv) { return "~" + aa + "3" + e + vv; }

QString ClearHostWatchdogStatus(const QString& aa) { return "~" + aa + "1"; }

ReplyForm HostWatchdogReply(int position)
{
    // The 6412 family answers the time first, then the on/off digit.
    return ReplyForm::withAddress(position == 4 ? QStringLiteral("XX9") : QStringLiteral("XXX"));
}

std::optional<QString> HostWatchdogTimeField(const QString& reply, int position)
{
    return ackField(reply, position, QStringLiteral("XX"));
}

}  // namespace zr::protocol
