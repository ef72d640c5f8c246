#pragma once
// The design of the analog input dialogs with an excitation voltage output:
// the alarm design (AIOAlarmSetup) with four digital outputs, the input
// ranges 00..06 of the excitation modules, an excitation output of 0 to 10 V
// on the "Analog I/O" tab, and no conversion mode.  ZR6416Psetup adds the
// linear mapping ("@" commands), ZR6416setup the channel selection.
//
// What differs from the alarm design beyond that: an accepted alarm limit
// leaves the dialog open, Exit sends no Modbus post-send, and a refused or
// unanswered Setting leaves the dialog open.
//
// Reads never write: the excitation voltage read when the panel opens moves
// the slider without sending it back; only the user's own moves send, and
// the label shows a voltage (and the slider keeps its place) once the module
// has acknowledged it.  The slider and the start-up voltage's "set" take
// input only while this module's voltage has been read in this opening (a
// failed read, or a kept form shown for another module, disables them).
// The slider writes per step: steps made while a write is in flight merge
// into one write of the voltage shown once its reply is in.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"

#include <span>

class QSlider;

namespace zr {

namespace excitation {

// The input ranges of the excitation modules, type codes 00..06 in list
// order, with their value patterns, limits and out-of-range messages.
std::span<const analog::InputRange> inputRanges();

// The slider position of an excitation reading ("+05.300" gives 5, halves to
// the even neighbour); empty when the text is no number or lies outside 0..10.
std::optional<int> sliderPosition(const QString& reading);
// The excitation voltage text of a slider position: "+05.000".
QString voltageText(int position);

}  // namespace excitation

class ExcitationDialog : public AIOAlarmSetup {
    Q_OBJECT
public:
    // The options of a dialog of the design: the alarm design's, with the
    // excitation dialogs' differences filled in.
    static AlarmOptions excitationOptions(const QString& ownerName, const QString& caption, bool linearMapping,
                                          int wideWidth);

    ExcitationDialog(Host& host, const AlarmOptions& options, QWidget* parent = nullptr);
    ~ExcitationDialog() override;

protected:
    // ---- Hooks for the dialogs of the design.
    // The reads after the excitation voltage (the two-channel dialog reads
    // its channel here).  Runs only when commands can be sent.
    virtual void readAfterExcitation() {}

    // ---- Design hooks.
    std::span<const analog::InputRange> alarmRanges() const override;
    void readExtendedSettings() override;
    void settingRefused() override;
    void shownAgain() override;

    // ---- Handlers.
    void SliderChange(int position);
    void StartupVoltageButton();

    void readExcitationVoltage();

    // ---- Controls of the excitation output ("Analog I/O" tab).
    QSlider* Slider1 = nullptr;
    QLabel* lblAO = nullptr;
    QPushButton* Command3 = nullptr;     // "set": the start-up voltage
    QLabel* lblAIChannel = nullptr;      // at the head of the panel

private:
    // The slider and "set" take input only while the voltage is reported.
    void showExcitationKnown();
    // The step write: the voltage the slider shows now.
    void writeSliderShown();
    void layoutAnalogTab();
    void layoutDigitalTab();

    int sliderShown_ = 0;  // the position last set (to undo a click not taken)
};

}  // namespace zr
