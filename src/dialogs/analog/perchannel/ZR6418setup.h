#pragma once
// The per-channel analog input dialog of the 6418 and 6419 lines: millivolt,
// volt, current and thermocouple inputs with cold-junction compensation,
// offsets and burnout detection.
#include "dialogs/analog/perchannel/PerChannelInputDialog.h"

namespace zr {

class ZR6418setup : public PerChannelInputDialog {
    Q_OBJECT
public:
    explicit ZR6418setup(Host& host, QWidget* parent = nullptr);
};

}  // namespace zr
