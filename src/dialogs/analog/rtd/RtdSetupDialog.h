#pragma once
// The resistance-thermometer (RTD) input dialog design, on the analog input
// design.
//
// Two shapes, chosen by the options:
//  - per-channel types (ZR6415setup, ZR643336Psetup): every channel has its
//    own type list with a "Set" button (ReadChannelType / SetChannelType);
//    the module talks at a parity of its own, which the activation takes from
//    the row's data format ("e,8,1" -> port "<baud>,e,8,1") and which the
//    Setting writes as the TT field of WriteConfiguration (the parity code);
//  - one module-wide range (ZR643336setup): TT is the RTD type of the whole
//    module, chosen in the single range list and written by the Extend
//    panel's Setting; the module talks at no parity.
// Both have per-channel enables, offsets (box, scroll bar, "set", "All
// reset") and readings, the data formats with the Ohms reading, and the
// protocol list, which the Setting writes (SetProtocol) when the module
// reported a protocol at activation.
//
// The Extend panel follows the analog design: Extend Control checks the host
// watchdog, widens the window, fills the lists from empty, reads the module
// back into them (types, enables, offsets; data format and rejection from
// the configuration read at activation) without writing anything, and runs
// the status loop with the channel reader of the model's channel count.
// The channel count comes from the model name (trimmed) through the dialog's
// model table; a name not in it opens no panel.
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "dialogs/analog/rtd/RtdTables.h"

#include <array>
#include <optional>
#include <span>

class QScrollBar;

namespace zr {

class RtdSetupDialog : public AioSetupDialog {
    Q_OBJECT
public:
    static constexpr int kChannels = 6;

    struct RtdOptions {
        QString ownerName;                           // the window's class name, watchdog owner
        std::span<const rtd::ModelChannels> models;  // channel count by model name
        bool perChannel = true;                      // per-channel types and the parity
        bool parityShown = true;                     // the parity rows are on the window
        int clientHeightTwips = 5400;
        int narrowWidthTwips = 4065;                 // width at load
        int wideWidthTwips = 10440;                  // width with the Extend panel open
        int channelRowTop = 2160;                    // top of channel row 0; rows 360 apart
    };

    RtdSetupDialog(Host& host, const RtdOptions& options, QWidget* parent = nullptr);
    ~RtdSetupDialog() override;

    // The model's channel count (3 or 6); 0 for a name the dialog does not serve.
    int channelCount() const;

protected:
    // ---- Handlers of the Extend panel.
    void TypeSetButton(int channel);
    void OffsetScroll(int channel);
    void OffsetSetButton(int channel);
    void AllResetButton();
    void ExtendedSetting() override;
    // The refusal of an offset "set" whose box the module did not fill in
    // this opening and the user did not set.
    static QString offsetUnknownText();
    // The refusal of a Setting while neither the row nor the user told the
    // module's parity (the dialogs whose parity list is on the window).
    static QString parityUnknownText();

    // ---- The configuration panel's Setting: the frame's, with SetProtocol
    // (while the protocol list is enabled) before WriteConfiguration; the
    // dialog closes afterwards whatever the module answered (the design's
    // settingAccepted and settingRefused).
    bool writeBeforeConfiguration() override { return writeProtocolStep(); }
    // The per-channel models also write their parity to the Data format column.
    void settingAccepted() override;
    // The name box, the type code read at activation (module-wide range) and
    // a protocol chosen while the protocol list is enabled; then the parity
    // code of the per-channel models.
    bool settingInputAccepted() override;
    // TT of the Setting's WriteConfiguration: the parity code (per-channel
    // types) or the type code read at activation.
    QString settingTypeField() const override;

    // ---- Analog design hooks.
    bool openExtendPanel() override;
    void statusPass() override;
    void clearExtendLists() override;
    void readModule() override;
    void readAfterDecode() override;
    QString lineSettingsFor(const QString& baud) const override;
    QString protocolText() const override;

    // ---- Steps of openExtendPanel.
    // Shows rows 0..channels-1 and hides the others.
    virtual void showChannelRows(int channels);
    // Empties and fills the type, data format and rejection lists, no entry chosen.
    virtual void fillRtdLists();
    // ReadChannelType for each channel into its type list (per-channel types).
    void readChannelTypes(int channels);
    // ReadChannelEnable into the enable boxes (no write back), then
    // ReadRtdOffset for each channel into its offset box.
    void readEnablesAndOffsets(int channels);
    // Range (module-wide), data format with its unit and rejection from the
    // configuration read at activation.
    void selectFromConfiguration();

    // Sends one command of the panel and reads this module's reply of `form`
    // (a write's acknowledgement unless told), without checksum and CR; ""
    // when none came.  A port failure ends the loop with the module-lost
    // message and gives no reply.
    std::optional<QString> panelExchange(const QString& text, const ReplyForm& form = ReplyForm::ack());
    // The result row the SelectedModule points to; -1 when none.
    int resultRow() const;

    const RtdOptions& rtdOptions() const { return rtdOptions_; }

    // Configuration panel additions.
    QLabel* lblParityStatus = nullptr;              // "lblstatus(4)": "None", "Even", "Odd"
    std::array<QLabel*, 2> lblParityCaption{};      // "Parity check:" of both panels
    QComboBox* cmbParity = nullptr;
    QLabel* lblParity = nullptr;                    // parity code in use, "00" / "10" / "11"
    QLabel* lblParity1 = nullptr;                   // data-format text of the chosen parity

    // Extend panel additions, per channel.
    std::array<QComboBox*, kChannels> cmbChannelRange{};  // "cmbRANGE(i)" (per-channel types)
    std::array<QPushButton*, kChannels> cmdTypeSet{};     // "Set" (per-channel types)
    std::array<QLineEdit*, kChannels> txtOffset{};
    std::array<QScrollBar*, kChannels> VsOffset{};
    std::array<QPushButton*, kChannels> cmdOffset{};
    QPushButton* CmdReset = nullptr;
    QLabel* lblOffsetTitle = nullptr;                     // "Offset setting"
    QLabel* lblInputType = nullptr;                       // code of the last type Set

    // The line settings at the parity the row's Data format begins with
    // (the port's present settings for an unknown parity).
    QString rowParityLineSettings(const QString& baud) const;
    // Shows the row's parity (status, list, parity code); the parity shown,
    // or nullptr for an unknown one (nothing changes then).
    const rtd::Parity* applyParity();

private:
    void layoutConfigurationPanel();
    void buildRtdPanel();

    RtdOptions rtdOptions_;
};

}  // namespace zr
