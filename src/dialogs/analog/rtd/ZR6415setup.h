#pragma once
// The RTD dialog of the 6415 and 6415M: six channels, each with its own
// input type and offset, and the module's parity on the configuration panel.
#include "dialogs/analog/rtd/RtdSetupDialog.h"

namespace zr {

class ZR6415setup : public RtdSetupDialog {
    Q_OBJECT
public:
    explicit ZR6415setup(Host& host, QWidget* parent = nullptr);
};

}  // namespace zr
