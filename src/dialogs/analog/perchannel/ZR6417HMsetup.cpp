/*
 * Selects the voltage line of the per-channel input dialog by passing false for thermocouple.
 */
#include "dialogs/analog/perchannel/ZR6417HMsetup.h"

namespace zr {

ZR6417HMsetup::ZR6417HMsetup(Host& host, QWidget* parent)
    : PerChannelInputDialog(host, {QStringLiteral("ZR6417HMsetup"), false}, parent)
{
    setObjectName(QStringLiteral("ZR6417HMsetup"));
}

}  // namespace zr
