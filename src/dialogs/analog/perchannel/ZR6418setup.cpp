/*
 * Selects the thermocouple line of the per-channel input dialog by passing true for thermocouple.
 */
#include "dialogs/analog/perchannel/ZR6418setup.h"

namespace zr {

ZR6418setup::ZR6418setup(Host& host, QWidget* parent)
    : PerChannelInputDialog(host, {QStringLiteral("ZR6418setup"), true}, parent)
{
    setObjectName(QStringLiteral("ZR6418setup"));
}

}  // namespace zr
