/*
 * Selects the 6436M variant of the shared RtdHSetupDialog, which supplies all the behaviour.
 */
#include "dialogs/analog/rtd/ZR6436Msetup.h"

namespace zr {

ZR6436Msetup::ZR6436Msetup(Host& host, QWidget* parent) : RtdHSetupDialog(host, Variant::Line6436M, parent)
{
    setObjectName(QStringLiteral("ZR6436Msetup"));
    setWindowTitle(QStringLiteral("Form1"));
}

}  // namespace zr
