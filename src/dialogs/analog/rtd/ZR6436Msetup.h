#pragma once
// The RTD dialog of the 6436M: one module-wide input range, the protocol and
// the Modbus data format, and the long setting sequence.
#include "dialogs/analog/rtd/RtdHSetupDialog.h"

namespace zr {

class ZR6436Msetup : public RtdHSetupDialog {
    Q_OBJECT
public:
    explicit ZR6436Msetup(Host& host, QWidget* parent = nullptr);
};

}  // namespace zr
