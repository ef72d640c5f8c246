/*
 * Configures the shared RTD dialog purely through its options: per-channel types, visible parity
 * rows and the window measures.
 */
#include "dialogs/analog/rtd/ZR6415setup.h"

namespace zr {

ZR6415setup::ZR6415setup(Host& host, QWidget* parent)
    : RtdSetupDialog(host,
                     RtdOptions{QStringLiteral("ZR6415setup"), rtd::modelsOf6415(), true, true, 5400, 4065, 10440,
                                2160},
                     parent)
{
    setWindowTitle(QStringLiteral("ZR6415"));
}

}  // namespace zr
