#pragma once
// The eight-channel analog input dialog design with per-channel input types,
// on the analog input design.
//
// Two shapes, chosen by the options:
//  - the thermocouple line (ZR6418setup: 6418, 6418M, 6418BL, 6418BM, 6419,
//    6419M): millivolt, volt, current and thermocouple types, burnout
//    detection, cold-junction compensation with its offset, channel offsets;
//  - the voltage line (ZR6417HMsetup: 6417H, 6417HM): voltage and current
//    ranges and the 16/12-bit conversion mode.
//
// The configuration panel carries the module-wide choices (all-channel
// type, data formats, rejection, protocol, burnout or mode); its Setting
// writes them in one sequence inside the soft INIT and ends with the RB step
// at the new address.  Extend Control widens the window, reads every
// channel's type, the enables (and on the thermocouple line the offsets and
// the cold-junction settings) without writing anything back, and runs the
// status loop that shows each channel's value with its unit.  The channel
// boxes, the cold-junction switch and, on the voltage line, the unit of a
// channel whose range was set show a new state once the module has
// acknowledged it.
#include "dialogs/analog/generic/AioSetupDialog.h"

#include <array>
#include <optional>
#include <span>

class QCheckBox;

namespace zr {

namespace perchan {

// Type table rows: code, list text and the unit shown after a value.
std::span<const analog::InputRange> channelTypeTable();   // thermocouple line, 15 rows
std::span<const analog::InputRange> channelRangeTable();  // voltage line, 6 rows
// The all-channel list's last entry, code FF.
QString keepIndividualText();
// The row of a code in a table (exact text), or -1.
int rowOf(std::span<const analog::InputRange> table, const QString& code);

// An offset field of a reply: a sign and four hex digits of hundredths, shown
// as the sign and two integer digits and two decimals ("+0064" -> "+01.00").
// Empty for any other text.
std::optional<QString> offsetFromField(const QString& field);
// What an offset box's text becomes when it is set: the normalised text
// ("12.3" -> "+12.30") and the line field ("+04CE").  Empty when the text is
// not a number within -40..+40.
struct OffsetEntry {
    QString text;
    QString field;
};
std::optional<OffsetEntry> offsetEntry(const QString& boxText);

}  // namespace perchan

class PerChannelInputDialog : public AioSetupDialog {
    Q_OBJECT
public:
    static constexpr int kChannels = 8;

    struct PerChannelOptions {
        QString ownerName;         // the window's class name, watchdog owner
        bool thermocouple = true;  // the thermocouple line, else the voltage line
    };

    PerChannelInputDialog(Host& host, const PerChannelOptions& options, QWidget* parent = nullptr);
    ~PerChannelInputDialog() override;

    // One pass of readings (GetAIOFrom6419 / GetAIOFrom6417HM).
    void GetAIOFromPerChannel();

protected:
    // ---- Handlers.
    void TypeSetButton(int channel);
    void RangeSetButton();
    void CjcEnableClick(bool on);
    void CjcOffsetSet();
    void ChannelOffsetSet(int channel);
    void CloseExtendPanel();

    // ---- Configuration panel.
    void readModule() override;
    void finishActivation() override;
    QList<QPushButton*> activationButtons() const override;
    void BasicSetting() override;
    bool settingInputAccepted() override;
    QString protocolText() const override { return settingProtocolText(); }

    // ---- Extend panel.
    bool openExtendPanel() override;
    void statusPass() override;
    void clearExtendLists() override {}
    void closeExtendPanel() override { showPanel(false); }

private:
    void buildConfigurationPanel();
    void buildChannelPanel();
    void showPanel(bool wide);
    void bitFieldsFromLists();
    void modelGating();
    QString settingFF() const;
    QString rebootText() const;
    // The index digit a write of the list carries: "" when the list holds
    // no value this module reported or the user chose (its step is left
    // out).
    QString writtenChoice(const QComboBox* list) const;
    void readChannelTypes();
    void readEnables();
    void readOffsets();
    // The offset Set of a box: range check, normalise, remember, send.
    void offsetSet(QLineEdit* box, QLabel* store, const std::function<QString(const QString&)>& command);
    std::span<const analog::InputRange> table() const;
    // One command of the panel and this module's reply of `form` (a write's
    // acknowledgement unless told), without checksum and CR; "" when none
    // came.  A port failure ends the loop and gives no reply.
    std::optional<QString> panelExchange(const QString& text, const ReplyForm& form = ReplyForm::ack());

    PerChannelOptions pcOptions_;
    bool wide_ = false;

    // Configuration panel additions (cmbRejection and cmbMode come from the design).
    QComboBox* cmbBurnout = nullptr;
    QComboBox* cmbAllchformat = nullptr;
    QComboBox* cmbASCIIformat = nullptr;
    QComboBox* cmbModbusformat = nullptr;
    QLabel* lblBurnout = nullptr;
    QLabel* lblModbusformat = nullptr;
    QLabel* lblInputType = nullptr;
    QLabel* lblMsg = nullptr;

    // Extend panel.
    std::array<QComboBox*, kChannels> cmbChannelType{};  // "cmbRANGE(i)"
    std::array<QPushButton*, kChannels> cmdTypeSet{};
    std::array<QLabel*, kChannels> lblUnit{};             // "lblType(i)"
    std::array<QLineEdit*, kChannels> txtOffset{};
    std::array<QPushButton*, kChannels> cmdOffset{};
    std::array<QLabel*, kChannels> txtCJCtemp{};
    QLineEdit* CJC = nullptr;
    QCheckBox* chkCJC = nullptr;
    QLineEdit* txtCJCoffset = nullptr;
    QPushButton* cmdCJCset = nullptr;
    QLabel* txtCJCoffsettemp = nullptr;
    QPushButton* Command2 = nullptr;  // "Range set" (voltage line)
};

}  // namespace zr
