#pragma once
// The dialog of the single-channel analog input module with excitation
// output and linear mapping 6416P.
#include "dialogs/analog/excitation/ExcitationDialog.h"

namespace zr {

class ZR6416Psetup : public ExcitationDialog {
    Q_OBJECT
public:
    explicit ZR6416Psetup(Host& host, QWidget* parent = nullptr);

    // The status loop's pass (the design's).
    void GetAIOFrom6416P() { GetAIOFrom6412(); }
};

}  // namespace zr
