/*
 * Fits the shared alarm dialog to this module through constructor options and three overrides,
 * leaving the status loop and alarm handling to the base class.
 */
#include "dialogs/analog/alarm/ZR6411setup.h"

#include "protocol/Alarm.h"

namespace zr {

ZR6411setup::ZR6411setup(Host& host, QWidget* parent)
    : AIOAlarmSetup(host,
                    AlarmOptions{.ownerName = QStringLiteral("ZR6411setup"),
                                 .caption = QStringLiteral("ZR6411setup"),
                                 .limitSetText = QStringLiteral("You successfully changed the configuration settings!"),
                                 .modeList = false},
                    parent)
{
    // Exit sends nothing, whatever protocol the row shows.
    setModbusPostSendOnExit(false);
}

std::span<const analog::InputRange> ZR6411setup::alarmRanges() const { return alarm::millivoltAlarmRanges(); }

const analog::InputRange* ZR6411setup::limitRange() const
{
    // A module on code 05 with 06 picked in the list still has its limit checked against 05.
    if (const analog::InputRange* configured = configuredRange())
        return configured;
    // Still nullptr when nothing is chosen; the limit Set then does nothing.
    return selectedRange();
}

QString ZR6411setup::ledValueCommand(const QString& value) const { return protocol::SetLedValueZ(oldID, value); }

}  // namespace zr
