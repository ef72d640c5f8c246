#pragma once
// The analog input dialog of the Modbus models 6417M and 6417FM: the analog
// input design with the protocol on its configuration panel, whose Setting
// changes the protocol inside the soft-INIT sequence and ends with the RB
// step at the new address; its Extend panel is always the 6417 line's, and
// the 6417M is always written in the Normal mode.  No LED display.
#include "dialogs/analog/generic/AioSetupDialog.h"

namespace zr {

class ZR6417setup : public AioSetupDialog {
    Q_OBJECT
public:
    explicit ZR6417setup(Host& host, QWidget* parent = nullptr);

protected:
    analog::ModelLine extendLine() const override { return analog::ModelLine::Line17; }
    void afterReadBack(analog::ModelLine line) override;
    void BasicSetting() override;
    // The frame's checks, and a protocol chosen in the list.
    bool settingInputAccepted() override;
    QString protocolText() const override { return settingProtocolText(); }

private:
    QString rebootText() const;
    void runSettingSequence();
};

}  // namespace zr
