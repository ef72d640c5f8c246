#pragma once
// The two-output analog output module 6422: a range and a slew rate per
// output, read with ReadOutputType at every activation, and the module-wide
// data format.
#include "dialogs/output/AnalogOutputDialog.h"

namespace zr {

class ZR6422setup : public AnalogOutputDialog {
    Q_OBJECT
public:
    explicit ZR6422setup(Host& host, QWidget* parent = nullptr);

    void GetAIOFrom6422();

protected:
    void readAfterDecode() override;
    void openExtendPanel() override;
    void pollPass() override;
    void readOutputValue(int channel) override;
    void readOutputRange(int channel) override;
    // Shows output `i`'s range and slew rate from its type read (lbl6422type).
    void showOutputType(int i);
    void ExtendedSetting() override;
    void settingAccepted() override { closeDialog(); }
    void settingRefused() override { closeDialog(); }

private:
    std::array<QLabel*, 2> lbl6422type{};
};

}  // namespace zr
