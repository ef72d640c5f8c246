#pragma once
// The RTD dialog of the 6415H and 6415HM: per-channel types, the protocol and
// the Modbus data format, and the long setting sequence.
#include "dialogs/analog/rtd/RtdHSetupDialog.h"

namespace zr {

class ZR6415Hsetup : public RtdHSetupDialog {
    Q_OBJECT
public:
    explicit ZR6415Hsetup(Host& host, QWidget* parent = nullptr);
};

}  // namespace zr
