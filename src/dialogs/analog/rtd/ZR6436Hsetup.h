#pragma once
// The RTD dialog of the 6436H and 6436HM: per-channel types, the parity on
// the status panel, and the short Setting.
#include "dialogs/analog/rtd/RtdHSetupDialog.h"

namespace zr {

class ZR6436Hsetup : public RtdHSetupDialog {
    Q_OBJECT
public:
    explicit ZR6436Hsetup(Host& host, QWidget* parent = nullptr);
};

}  // namespace zr
