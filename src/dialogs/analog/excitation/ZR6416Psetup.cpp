#include "dialogs/analog/excitation/ZR6416Psetup.h"

namespace zr {

ZR6416Psetup::ZR6416Psetup(Host& host, QWidget* parent)
    : ExcitationDialog(host, excitationOptions(QStringLiteral("ZR6416Psetup"), QStringLiteral("ZR6416P"), true, 9960),
                       parent)
{
}

}  // namespace zr
