#pragma once
// The dialog of the millivolt and thermocouple input module 6411: the alarm
// design with the millivolt, volt and current ranges and nine thermocouple
// types, no mode, no linear mapping, the LED value in the module's own $AAZ
// command, and a plain Exit.
//
// Alarm limits are checked against, and written in the pattern of, the range
// the module is configured with: the module reads its limits in that range,
// whatever the range list shows before the panel's Setting has written it.
// A module on a type code that no row holds is checked against the row the
// user chose in the range list.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"

namespace zr {

class ZR6411setup : public AIOAlarmSetup {
    Q_OBJECT
public:
    explicit ZR6411setup(Host& host, QWidget* parent = nullptr);

    // The status loop's pass (the design's).
    void GetAIOFrom6411() { GetAIOFrom6412(); }

protected:
    std::span<const analog::InputRange> alarmRanges() const override;
    QString ledValueCommand(const QString& value) const override;
    const analog::InputRange* limitRange() const override;
};

}  // namespace zr
