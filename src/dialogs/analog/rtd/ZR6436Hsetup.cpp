/*
 * Selects the 6436H variant of the shared RtdHSetupDialog, which supplies all the behaviour.
 */
#include "dialogs/analog/rtd/ZR6436Hsetup.h"

namespace zr {

ZR6436Hsetup::ZR6436Hsetup(Host& host, QWidget* parent) : RtdHSetupDialog(host, Variant::Line6436H, parent)
{
    setObjectName(QStringLiteral("ZR6436Hsetup"));
    setWindowTitle(QStringLiteral("Form1"));
}

}  // namespace zr
