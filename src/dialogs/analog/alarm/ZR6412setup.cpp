/*
 * Passes three texts to the alarm design and overrides nothing.
 */
#include "dialogs/analog/alarm/ZR6412setup.h"

namespace zr {

// Positional values: owner name, caption, limit success text.
ZR6412setup::ZR6412setup(Host& host, QWidget* parent)
    : AIOAlarmSetup(host,
                    AlarmOptions{QStringLiteral("ZR6412setup"), QStringLiteral("AIO"),
                                 QStringLiteral("You successfully changed the configuration settings!")},
                    parent)
{
}

}  // namespace zr
