/*
 * Selects the 6415H variant of the shared RtdHSetupDialog, which supplies all the behaviour.
 */
#include "dialogs/analog/rtd/ZR6415Hsetup.h"

namespace zr {

ZR6415Hsetup::ZR6415Hsetup(Host& host, QWidget* parent) : RtdHSetupDialog(host, Variant::Line6415H, parent)
{
    setObjectName(QStringLiteral("ZR6415Hsetup"));
    setWindowTitle(QStringLiteral("Form1"));
}

}  // namespace zr
