#pragma once
// The generic digital input/output dialog: the digital design as it stands,
// for the digital input, output and relay models without a dialog of their own.
#include "dialogs/digital/DioSetupDialog.h"

namespace zr {

class DIOsetup : public DioSetupDialog {
    Q_OBJECT
public:
    explicit DIOsetup(Host& host, QWidget* parent = nullptr);
};

}  // namespace zr
