#pragma once
// The dialog of the single-channel analog input modules with alarms and
// linear mapping 6414, 6414D and 6414FD: the alarm design with its "Linear"
// tab.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"

namespace zr {

class ZR6414setup : public AIOAlarmSetup {
    Q_OBJECT
public:
    explicit ZR6414setup(Host& host, QWidget* parent = nullptr);

    // The status loop's pass (the design's).
    void GetAIOFrom6414() { GetAIOFrom6412(); }
};

}  // namespace zr
