#pragma once
// The one-output 6421 line (6421, 6421P, 6421M, 6421PM) and the four-output
// 6424 and 6424M: one output range, slew rate and data format for the whole
// module (TT and FF of the configuration), the protocol on the configuration
// panel.  fixID chooses the branch: "21" one output, "24" four outputs.
#include "dialogs/output/AnalogOutputDialog.h"

namespace zr {

class ZR6424setup : public AnalogOutputDialog {
    Q_OBJECT
public:
    explicit ZR6424setup(Host& host, QWidget* parent = nullptr);

    void GetAIOFrom6421();
    void GetAIOFrom6424();

protected:
    void readAfterDecode() override;
    // The frame's Setting with the protocol step; the dialog closes after it.
    bool writeBeforeConfiguration() override { return writeProtocolStep(); }
    void settingAccepted() override { closeDialog(); }
    void settingRefused() override { closeDialog(); }
    QString protocolText() const override { return settingProtocolText(); }
    void openExtendPanel() override;
    void pollPass() override;
    void readOutputValue(int channel) override;
    void ExtendedSetting() override;
    QString channelDigit(int channel) const override;
    QString valueText(int position) const override;
    int activeChannels() const override { return fourOutputs() ? 4 : 1; }

private:
    bool fourOutputs() const { return fixID() == QLatin1String("24"); }
    output::RangeSet rangeSet() const;
    int slewEntries() const { return fourOutputs() ? 16 : 15; }
    void readBack(int channel);

    QLabel* lblSlewrate = nullptr;
    QLabel* lblValuetype = nullptr;
};

}  // namespace zr
