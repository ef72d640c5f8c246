#pragma once
// The digital I/O dialog of the isolated-input models: 6451 and 6451M
// (sixteen inputs with counters) and 6455 and 6455M (eight inputs with
// counters, eight outputs).
//
// It is the digital design with the modules' DI logic settings added:
//  - the counting edge, bit 7 of the data-format byte FF: shown after the
//    activation ("DI count edge:"), chosen in the configuration panel's
//    "DI Count Edge:" list and written by the Setting with the rest of FF;
//  - the DI active level and the DI LED logic, read when the Extend panel
//    opens (and by the hidden "Set " button) and written the moment the user
//    picks one of their options.
// Other differences from the design:
//  - FF goes out as its eight bit fields stand: the checksum list and the
//    count-edge list each set their own bit when an entry is picked;
//  - the Setting always ends with $AARS (whatever the company code), right
//    after the configuration write;
//  - the Extend panel is 12135 twips wide and shows only the "51" and "55"
//    layouts.
#include "dialogs/digital/DioSetupDialog.h"

#include <optional>

class QComboBox;
class QGroupBox;
class QRadioButton;

namespace zr {

class ZR645155setup : public DioSetupDialog {
    Q_OBJECT
public:
    explicit ZR645155setup(Host& host, QWidget* parent = nullptr);

    static constexpr int NarrowWidthTwips = 4020;
    static constexpr int WideWidthTwips = 12135;

protected:
    // ---- Activation: the count edge, once everything else has been read.
    void finishActivation() override;

    // ---- Setting: the design's, with its own FF and $AARS.
    QString settingFF() const override;
    bool sendsRsAfterConfiguration(bool softInit) const override;
    int pauseAfterConfigurationMs() const override { return 0; }
    // FF from the eight bit fields as they stand, two upper-case hex digits.
    QString bitFieldsFF() const;

    // ---- Extend panel: the design's, with the DI logic settings read
    // between the watchdog check and the channel layout.
    int wideWidthTwips() const override;
    void readOnExtend() override;
    const DioLayout* channelLayout(const QString& code) const override;

private:
    // A pair of options standing for one DI logic setting (0 or 1), in
    // their frame (which stands for the setting in the record of what the
    // module reported), and the value the options show from the module.
    struct LogicPair {
        QGroupBox* group = nullptr;
        QRadioButton* zero = nullptr;
        QRadioButton* one = nullptr;
        std::optional<int> shown;
        QString (*read)(const QString& aa) = nullptr;
        QString (*write)(const QString& aa, bool one) = nullptr;
    };

    void buildDiLogicControls();
    void placeConfigurationPanel();
    // The Click of cmbChecksum (bit 6) and of cmbEdge (bit 7): the bit field
    // follows the list's text.
    void FfBitComboClick(QComboBox* list, const QString& zeroText, int bit);
    // Count edge, LED logic, active level (Extend Control and "Set ").
    void readLogicSettings();
    void readLogic(LogicPair& pair);
    void LogicSetButton();
    // A user's pick of one option: writes the setting; a write the module
    // does not acknowledge puts the options back as they were before the
    // user is told (writeShownAlone, framed by the row's checksum text).
    void LogicOptionClick(LogicPair& pair, int value);
    // Shows a value in a pair's options (none selected for nullopt) without
    // writing anything.
    void showLogic(LogicPair& pair, std::optional<int> value);

    QLabel* lblstatus4 = nullptr;       // "lblstatus(4)": count edge as read
    QComboBox* cmbEdge = nullptr;
    QGroupBox* fraDIActive = nullptr;
    QGroupBox* fraDILed = nullptr;
    QGroupBox* fraCountEdge = nullptr;  // below the visible area
    QRadioButton* optDI_on = nullptr;
    QRadioButton* optDI_off = nullptr;
    QRadioButton* optDI_Ledon = nullptr;
    QRadioButton* optDI_Ledoff = nullptr;
    QRadioButton* optFalling = nullptr;
    QRadioButton* optRising = nullptr;
    QPushButton* cmdLogicSet = nullptr; // "Set ", below the visible area

    LogicPair ledLogic_;
    LogicPair activeLevel_;
    bool showingLogic_ = false;         // options set from a read: nothing is written
};

}  // namespace zr
