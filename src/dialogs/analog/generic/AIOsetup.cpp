/*
 * Configures the shared analog input dialog, whose constructor enables the host watchdog because
 * the owner name is non-empty.
 */
#include "dialogs/analog/generic/AIOsetup.h"

namespace zr {

AIOsetup::AIOsetup(Host& host, QWidget* parent)
    : AioSetupDialog(host, Options{QStringLiteral("AIOsetup"), 4920, true, false}, parent)
{
    setObjectName(QStringLiteral("AIOsetup"));
    setWindowTitle(QStringLiteral("AIOsetup"));
}

}  // namespace zr
