#pragma once
// The per-channel analog input dialog of the 6417H and 6417HM: voltage and
// current inputs, 16-bit or 12-bit conversion.
#include "dialogs/analog/perchannel/PerChannelInputDialog.h"

namespace zr {

class ZR6417HMsetup : public PerChannelInputDialog {
    Q_OBJECT
public:
    explicit ZR6417HMsetup(Host& host, QWidget* parent = nullptr);
};

}  // namespace zr
