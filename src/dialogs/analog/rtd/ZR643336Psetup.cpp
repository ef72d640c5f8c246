/*
 * Configures the shared RTD dialog for per-channel types with parityShown false, so parity is used
 * without its rows.
 */
#include "dialogs/analog/rtd/ZR643336Psetup.h"

namespace zr {

ZR643336Psetup::ZR643336Psetup(Host& host, QWidget* parent)
    : RtdSetupDialog(host,
                     RtdOptions{QStringLiteral("ZR643336Psetup"), rtd::modelsOf643336P(), true, false, 5175, 4020,
                                10440, 2040},
                     parent)
{
    setWindowTitle(QStringLiteral("ZR6433P/36P"));
}

}  // namespace zr
