#pragma once
// The RTD dialog of the 6433P and 6433PM (three channels) and the 6436P and
// 6436PM (six channels): per-channel input types and offsets; the module's
// parity is kept but not shown.
#include "dialogs/analog/rtd/RtdSetupDialog.h"

namespace zr {

class ZR643336Psetup : public RtdSetupDialog {
    Q_OBJECT
public:
    explicit ZR643336Psetup(Host& host, QWidget* parent = nullptr);
};

}  // namespace zr
