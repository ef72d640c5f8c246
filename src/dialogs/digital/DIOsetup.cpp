/*
 * Sets up the shared digital dialog under its own object name, with host watchdog enabled.
 */
#include "dialogs/digital/DIOsetup.h"

namespace zr {

DIOsetup::DIOsetup(Host& host, QWidget* parent) : DioSetupDialog(host, parent)
{
    setObjectName(QStringLiteral("DIOsetup"));
    enableHostWatchdog(QStringLiteral("DIOsetup"), GivesModelName::Yes);
}

}  // namespace zr
