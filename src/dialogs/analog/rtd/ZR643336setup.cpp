#include "dialogs/analog/rtd/ZR643336setup.h"

namespace zr {

ZR643336setup::ZR643336setup(Host& host, QWidget* parent)
    : RtdSetupDialog(host,
                     // 4980 twips high inside, 5385 with the title bar and border.
                     RtdOptions{QStringLiteral("ZR643336setup"), rtd::modelsOf643336(), false, false, 4980, 4065, 8085,
                                1920},
                     parent)
{
    setWindowTitle(QStringLiteral("ZR6433/36"));
}

}  // namespace zr
