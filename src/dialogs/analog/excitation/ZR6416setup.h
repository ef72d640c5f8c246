#pragma once
// The dialog of the two-channel analog input modules with excitation output
// 6416 and 6416D: the excitation design without linear mapping, with the
// channel list in front of the reading.  The module measures the channel it
// was last told; the reading, the range and the alarms serve that channel.
//
// A successful Setting only hides the dialog (its opener decides whether it
// comes back).
#include "dialogs/analog/excitation/ExcitationDialog.h"

namespace zr {

class ZR6416setup : public ExcitationDialog {
    Q_OBJECT
public:
    explicit ZR6416setup(Host& host, QWidget* parent = nullptr);

    // The status loop's pass (the design's).
    void GetAIOFrom6416() { GetAIOFrom6412(); }

protected:
    void fillAlarmLists() override;
    void clearExtendLists() override;
    void readAfterExcitation() override;
    void settingAccepted() override;

    // The Click of the channel list.
    void ChannelClick(int index);

private:
    void showChannel(int index);

    QComboBox* cmbAIChannel = nullptr;
    int channelShown_ = -1;  // the channel the list last showed
};

}  // namespace zr
