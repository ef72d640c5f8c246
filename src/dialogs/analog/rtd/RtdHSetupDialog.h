#pragma once
// The RTD input dialog design of the H line: the RTD design with a
// resistance offset beside every channel's temperature offset.
//
// Three shapes, chosen by the variant:
//  - Line6415H (ZR6415Hsetup): per-channel types in the Extend panel; data
//    format, rejection, protocol and Modbus data format on the configuration
//    panel, written by the long setting sequence (name, Modbus data format,
//    soft INIT, protocol, configuration, reboot at the new address);
//  - Line6436M (ZR6436Msetup): as the 6415H, but one module-wide input range
//    on the configuration panel (kept in TT) and no per-channel types;
//  - Line6436H (ZR6436Hsetup): the per-channel RTD design (status panel with
//    the parity, short Setting with the parity code as TT, the Extend
//    panel's lists filled at every opening) with the H line's offsets.
// Every variant talks at the parity that begins the row's Data format.
//
// Offsets: temperature in tenths of a degree (-10.0..+10.0, box "+01.5",
// field "+015"), resistance in tenths of an Ohm (0.0..20.0, box "12.3",
// field "123").  The spinners step the value in the box and return to 0.
#include "dialogs/analog/rtd/RtdSetupDialog.h"

#include <array>
#include <optional>

class QScrollBar;

namespace zr {

namespace rtdh {

// Box texts of the offsets: "+01.5" (sign, two digits, one decimal) and "12.3".
QString temperatureBoxText(double degrees);
QString resistanceBoxText(double ohms);
// The line fields of a box text; nullopt when the box holds no offset of the
// range (temperature: a sign "+"/"-" then a number 0..10 in characters 2..5;
// resistance: a number 0..20 in characters 1..4).
std::optional<QString> temperatureField(const QString& box);
std::optional<QString> resistanceField(const QString& box);
// One spinner step of `position` tenths from the box text; nullopt when the
// result would leave the range (the box stays as it is).
std::optional<QString> stepTemperature(const QString& box, int position);
std::optional<QString> stepResistance(const QString& box, int position);
// The box text of channel `channel`'s field in a ReadTemperatureOffsets /
// ReadResistanceOffsets reply (checksum and CR removed); nullopt when the
// reply is refused or its fields are not all whole (protocol/RtdH.h).
std::optional<QString> temperatureFromReply(const QString& reply, int channel);
std::optional<QString> resistanceFromReply(const QString& reply, int channel);

}  // namespace rtdh

class RtdHSetupDialog : public RtdSetupDialog {
    Q_OBJECT
public:
    enum class Variant { Line6415H, Line6436H, Line6436M };

    RtdHSetupDialog(Host& host, Variant variant, QWidget* parent = nullptr);
    ~RtdHSetupDialog() override;

    Variant variant() const { return variant_; }

    // The channel readers (six channels, every reading shown).
    void GetAIOFrom6415();
    void GetAIOFrom6436M();

protected:
    // ---- Activation.
    void readModule() override;
    void readAfterDecode() override {}
    void finishActivation() override;
    QString lineSettingsFor(const QString& baud) const override;

    // ---- Setting.
    void BasicSetting() override;
    bool settingInputAccepted() override;
    QString settingTypeField() const override;
    QString protocolText() const override;

    // ---- Extend panel.
    bool openExtendPanel() override;
    void statusPass() override;
    void clearExtendLists() override;
    void closeExtendPanel() override;
    void showChannelRows(int channels) override;

    // ---- Offsets.
    void TemperatureOffsetSetButton(int channel);
    void ResistanceOffsetSetButton(int channel);
    void TemperatureAllResetButton();
    void ResistanceAllResetButton();
    void TemperatureOffsetScroll(int channel);
    void ResistanceOffsetScroll(int channel);
    void CloseExtendH();

    bool longSequence() const { return variant_ != Variant::Line6436H; }

    QComboBox* cmbModbusformat = nullptr;
    QLabel* lblModbusformat = nullptr;
    std::array<QLineEdit*, kChannels> txtOffsetO{};
    std::array<QScrollBar*, kChannels> VsOffsetO{};
    std::array<QPushButton*, kChannels> cmdOffsetO{};
    QPushButton* CmdResetO = nullptr;

private:
    void buildConfigurationLists();
    void buildOffsetColumns();
    void readEnablesAndOffsetsH();
    void setOffset(bool temperature, int channel);
    void resetOffsets(bool temperature);
    void longSetting();
    QString longSuccessText() const;

    Variant variant_;
    QString rowDataFormat_;  // the row's Data format when the Setting began
};

}  // namespace zr
