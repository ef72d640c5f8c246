#pragma once
// The four-output 6424H and 6424HM: a range and slew rate per output (read
// with ReadOutputType at every activation), the stored power-on and safe
// values shown, four digital inputs with their lamps, each of which can be
// made an emergency input that sends the outputs to their safe values.  The
// panel's Setting writes the ranges and slew rates 500 ms after the release
// of its button (Timer1), once the status loop has ended.
#include "dialogs/digital/LampRow.h"
#include "dialogs/output/AnalogOutputDialog.h"

#include <optional>

class QRadioButton;
class QTimer;

namespace zr {

class ZR6424HMsetup : public AnalogOutputDialog {
    Q_OBJECT
public:
    explicit ZR6424HMsetup(Host& host, QWidget* parent = nullptr);

    void GetAIOFrom6424hm();
    // The lamps of the digital inputs from one to four hex digits.
    void CheckDIStatus(const QString& text);
    // Whether Timer1 is armed.
    bool timerArmed() const;

protected:
    void activationSteps() override;
    // The design's, without Exit.
    QList<QPushButton*> activationButtons() const override;
    int configWaitMs() const override { return 500; }
    void BasicSetting() override;
    QString protocolText() const override { return settingProtocolText(); }
    void extendStarting() override;
    void openExtendPanel() override;
    void pollPass() override;
    void readOutputValue(int channel) override;
    void readOutputRange(int channel) override;
    // Shows output `i`'s range and slew rate from its type read
    // (lbl6424HMtype, lbl6424HMSlew); false when its range is unknown.
    bool showOutputType(int i);
    void ExtendedSetting() override;
    void CloseExtend() override;
    void clearExtendLists() override {}
    QString timeoutChars() const override { return QStringLiteral("4C"); }
    QString valueText(int position) const override;
    int storePauseMs() const override { return 100; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeStatusProtocolRow();
    void layoutExtendPanel();
    void TimedExtendedSetting();
    // A release on an emergency option, or the option chosen by the keyboard
    // (an arrow key, the space bar): writes it; the options show the new
    // setting once the module has acknowledged it, else go back.
    void SetEmergencyInput(int input, bool on);
    bool pause(int ms);
    // The options of an emergency input show the setting the module holds,
    // or neither while it is unknown.
    void showEmergency(int input);
    // The range index of a type code the range table has; nothing for any
    // other text.
    static std::optional<int> rangeOfType(const QString& type);

    std::array<QLabel*, 4> lbl6424HMtype{};
    std::array<QLabel*, 4> lbl6424HMSlew{};
    std::array<QLabel*, 4> lblPoweron{};
    std::array<QLabel*, 4> lblSafe{};
    std::array<QRadioButton*, 4> optInputEnable{};
    std::array<QRadioButton*, 4> optInputDisable{};
    std::array<QLabel*, 8> lblSS{};
    std::array<QLabel*, 4> digitLabels{};  // Label9 .. Label12
    QLabel* lblEmergency = nullptr;
    QLabel* lblMsg = nullptr;
    QLabel* lblProtocolStatus = nullptr;   // lblstatus(4)
    LampRow imgDIled;
    QTimer* Timer1 = nullptr;
    bool timedSettingRunning_ = false;
    std::array<std::optional<bool>, 4> emergencyShown_{};  // the emergency settings the module reported, or unknown
    std::array<bool, 4> releaseTaken_{};    // a mouse release on the input's options is to be written
};

}  // namespace zr
