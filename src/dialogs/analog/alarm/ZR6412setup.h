#pragma once
// The dialog of the single-channel analog input modules with alarms 6412,
// 6412D and 6412FD: the alarm design as it stands.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"

namespace zr {

class ZR6412setup : public AIOAlarmSetup {
    Q_OBJECT
public:
    explicit ZR6412setup(Host& host, QWidget* parent = nullptr);
};

}  // namespace zr
