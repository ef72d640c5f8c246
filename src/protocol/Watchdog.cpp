/*
 * Builds the host-watchdog requests and reads the time out of the status reply, at a position the
 * caller must give alike to the form and to the field reader.
 */
#include "protocol/Watchdog.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

QString ReadHostWatchdog(const QString& aa) { return "~" + aa + "2"; }

QString SetHostWatchdog(const QString& aa, const QString& e, const QString& vv) { return "~" + aa + "3" + e + vv; }

QString ClearHostWatchdogStatus(const QString& aa) { return "~" + aa + "1"; }

ReplyForm HostWatchdogReply(int timePosition)
{
    const ReplyForm three = ReplyForm::withAddress(QStringLiteral("XXX"));
    // Position 4 accepts two digits or three; other positions accept three only.
    return timePosition == 4 ? ReplyForm::withAddress(QStringLiteral("XX")) | three : three;
}

std::optional<QString> HostWatchdogTimeField(const QString& reply, int position)
{
    return ackField(reply, position, QStringLiteral("XX"));
}

}  // namespace zr::protocol
