/*
 * Turns on the design's linear mapping purely through options.
 */
#include "dialogs/analog/alarm/ZR6414setup.h"

namespace zr {

// Positional: true is linearMapping, then powerOnNote and safeNote, so AlarmOptions' member order
// matters.
ZR6414setup::ZR6414setup(Host& host, QWidget* parent)
    : AIOAlarmSetup(host,
                    AlarmOptions{QStringLiteral("ZR6414setup"), QStringLiteral("Form1"),
                                 QStringLiteral("You already change the configuration!"), true, "Label8(6)",
                                 "Label11"},
                    parent)
{
}

}  // namespace zr
