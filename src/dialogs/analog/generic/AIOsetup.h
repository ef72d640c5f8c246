#pragma once
// The analog input dialog of the 6413, 6417 and 6417F, and of the 6418/6419
// family when the company-code probe does not name the per-channel dialog.
#include "dialogs/analog/generic/AioSetupDialog.h"

namespace zr {

class AIOsetup : public AioSetupDialog {
    Q_OBJECT
public:
    explicit AIOsetup(Host& host, QWidget* parent = nullptr);
};

}  // namespace zr
