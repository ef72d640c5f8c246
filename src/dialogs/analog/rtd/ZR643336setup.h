#pragma once
// The RTD dialog of the 6433 and 6433M (three channels) and the 6436 (six
// channels): one input type for the whole module, written with the data
// format by the Extend panel's Setting; channel enables and offsets.
#include "dialogs/analog/rtd/RtdSetupDialog.h"

namespace zr {

class ZR643336setup : public RtdSetupDialog {
    Q_OBJECT
public:
    explicit ZR643336setup(Host& host, QWidget* parent = nullptr);
};

}  // namespace zr
