#pragma once
// The design of the single-channel analog input dialogs with alarms: one
// analog input with a digital input and its event counter, two digital
// outputs with their power-on and safe values, a high and a low alarm with the
// alarm modes off / momentary / latch, and an LED display.
//
// It is the analog input design (AioSetupDialog) with its own Extend panel:
// the range, data format, rejection and mode lists with their Setting, the
// live reading beside them, and the tabs "Analog Input" (reading, LED group),
// "Digital I/O" (input lamp, event counter, output lamps and the tabs of the
// stored power-on and safe values) and "Alarm" (limits and alarm mode).  A
// dialog of the design adds tabs of its own (SSTab1) and reads of its own
// (readExtendedSettings).  The "Linear" tab of the models with a linear
// mapping of the input is part of the design and shows when the options ask
// for it.
//
// Reads never write: the status loop and the panel's opening reads set the
// alarm boxes and the LED source from the module; the window follows them
// (layouts, enabled boxes), but only the user's own clicks send commands.
// The writes whose effect the window shows (the output lamps, the stored
// power-on and safe values, the LED source, the mapping switch, the alarm
// mode) show it once the module has acknowledged them; otherwise the window
// shows again what it showed.
//
// A dialog of the design that a Setting only hid may be shown again.  The
// outputs it shows count as unread until the status loop paints them again.
// Shown for another module, the stored power-on and safe values count as
// unread too (shownAgain), so that a store sends nothing of the other
// module's; an LED group hidden for a module without a display shows again,
// to be judged by this module's reply.  The panel keeps showing the range,
// data format, limits, LED and mapping values it read of the other module,
// but its Setting, the alarm limit and mapping Sets, the LED source options
// and the LED Set are refused with a message until this module's Extend
// Control or Detect has read the panel.  Shown again for the same module, it
// keeps what it read.
//
// An alarm limit's sign counts only once the module told it or the user
// picked it: the "-" shown for a limit the module did not tell is not sent.
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "protocol/Alarm.h"

#include <QLabel>
#include <QPixmap>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class QCheckBox;
class QTabWidget;

namespace zr {

// A lamp of the alarm dialogs.  It shows the lit or the unlit picture once it
// has been painted; until then it shows a picture of its own that looks unlit
// and counts as neither on nor off.
class AlarmLamp : public QLabel {
    Q_OBJECT
public:
    enum class State { Unpainted, Off, On };
    AlarmLamp(QWidget* parent, const QString& name);

    State state() const { return state_; }
    bool isOn() const { return state_ == State::On; }
    bool isOff() const { return state_ == State::Off; }
    void paint(bool on);
    // Takes the state and picture of another lamp.
    void copyFrom(const AlarmLamp& other);
    // Counts as unpainted again (what it shows may be another module's
    // output); its picture stays until it is painted.
    void forget() { state_ = State::Unpainted; }
    // Counts as unpainted and shows the unlit-looking picture again, as
    // before its first painting (what it showed may not be the module's).
    void unpaint();

    static const QPixmap& onPicture();   // red, 22 x 22
    static const QPixmap& offPicture();  // grey, 22 x 22

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    State state_ = State::Unpainted;
};

namespace alarm {

// The voltage and current ranges 08..0D with the value pattern, the limits
// (both allowed) and the out-of-range text that the alarm limits and the
// linear mapping's source values are checked against.
std::span<const analog::InputRange> voltageAlarmRanges();
// The millivolt, volt and current ranges 00..06 and the thermocouple types
// 0E..16 (J, K, T, E, R, S, B, N, C), likewise with their limits.
std::span<const analog::InputRange> millivoltAlarmRanges();

// The outputs' code: "0" and one upper-case hex digit whose bit i is DOi
// ("00".."03" for two outputs, "00".."0F" for four); empty while a lamp is
// unpainted.
QString outputsCode(std::span<AlarmLamp* const> lamps);
bool isOutputsCode(const QString& text, int outputs);
// Paints the lamps from an outputs code; any other text leaves them as they are.
void paintOutputs(std::span<AlarmLamp* const> lamps, const QString& code);
// The SetDigitalOutput codes, one per pair of outputs: the pair's number and
// its state digit (bit 0 the lower output): "00".."03" for DO0 and DO1,
// "10".."13" for DO2 and DO3.  A pair with an unpainted lamp has no code.
QStringList outputPairCodes(std::span<AlarmLamp* const> lamps);
// The same for the two outputs of a pair: "00".."03" (bit 0 DO0, bit 1 DO1).
QString pairCode(const AlarmLamp& do0, const AlarmLamp& do1);
bool isPairCode(const QString& text);
void paintPair(AlarmLamp& do0, AlarmLamp& do1, const QString& code);
// A click on the lamp of output `output` (0 or 1): it turns on when it was
// off, else off; returns the pair code of both (empty while either lamp is
// unpainted: then nothing may be written).
QString togglePair(AlarmLamp& do0, AlarmLamp& do1, int output);

// An alarm limit ready to send: the sign, then the entry formatted with the
// row's pattern ("+05.000").  Empty when the entry is not an unsigned number
// or the formatted value lies outside the row's limits.
std::optional<QString> limitText(const analog::InputRange& row, const QString& sign, const QString& entry);

// The LED display's host value: a sign, five digits and a point placed by
// where the typed value has its point ("5" gives "+00005.", "5." "+5.0000",
// "123.4" "+123.40").  Empty when the text is no number, has six digits
// before its point, or reads -20000 or less, or 20000 or more, once formatted.
std::optional<QString> ledHostValue(const QString& typed);

// A linear-mapping source field: the value formatted with the range's pattern,
// "+" in front unless it is negative.  Empty when the text is not a number.
std::optional<QString> mappingSourceField(const QString& text, const QString& pattern);
// A target field: the value formatted by its magnitude (FormatByMagnitude),
// signed as above, seven characters (a value that rounding carries into one
// more digit is written by its rounded magnitude: 9.99999 gives "+00010.").
// Empty when the text is not a number or no seven-character field holds it.
std::optional<QString> mappingTargetField(const QString& text);

}  // namespace alarm

class AIOAlarmSetup : public AioSetupDialog {
    Q_OBJECT
public:
    struct AlarmOptions {
        QString ownerName;     // the dialog's name: objectName and watchdog owner
        QString caption;       // the caption until the first activation
        QString limitSetText;  // the success text of the alarm limit Set buttons
        bool linearMapping = false;  // the "Linear" tab
        // The names of the notes on the "Power on Value" and "Safe Value" tabs.
        const char* powerOnNote = "Label8";
        const char* safeNote = "Label9";
        bool modeList = true;        // the Normal/Fast list and FF bit 5
        // Where the dialogs that extend the design differ (defaults: the design).
        int outputs = 2;             // digital outputs DO0.. (2 or 4)
        int wideWidth = 9900;        // window width while the Extend panel shows
        int clientHeight = 5100;     // the window's height inside its frame (twips)
        bool limitSetCloses = true;  // an accepted alarm limit closes the dialog
        protocol::MappingForm mappingForm = protocol::MappingForm::Dollar;
        // The mapping's source is formatted and checked by the chosen range
        // row alone (not in the pattern of the module's range).
        bool strictMapping = false;
        QString alarmNote{};         // Label6 while an alarm mode is on ("": alarmOnNote())
        // What the open Extend panel shows at its head: the caption
        // Label19(9) and the copy of the reading Text2 beside it.
        bool headCaption = true;
        bool headReading = true;
    };

    AIOAlarmSetup(Host& host, const AlarmOptions& options, QWidget* parent = nullptr);
    ~AIOAlarmSetup() override;

    // One pass of the AI status loop: the reading, the event counter, and the
    // outputs, the input and the alarm mode.  Reads only while AIstatus is on.
    void GetAIOFrom6412();
    // Paints the lamps and the alarm mode from the state reply "!AA..."
    // (once the line was looked at behind it).
    void showAlarmState(const QString& state);

    static constexpr int kAlarmWideWidth = 9900;
    static QString alarmOnNote();  // Label6 while an alarm mode is on

protected:
    // ---- Hooks for the dialogs of the design.
    // The rows of the range list, in list order.
    virtual std::span<const analog::InputRange> alarmRanges() const;
    // The reads of the panel's opening after the lists were read back: LED
    // source, a 100 ms pause, high and low limit, power-on and safe values.
    // Dialogs append their own reads.  Runs only when commands can be sent;
    // the reads after the pause are left out when Close extend or Stop
    // Detect came in it (the loop flag is off).
    virtual void readExtendedSettings();
    // The SetLedValue command for a formatted host value ($AA9 form).
    virtual QString ledValueCommand(const QString& value) const;
    // The row an alarm limit is checked against and formatted with; nullptr
    // when there is none (the Set then does nothing).  The design's: the
    // range list's present choice.
    virtual const analog::InputRange* limitRange() const { return selectedRange(); }

    // ---- Frame hooks.
    bool openExtendPanel() override;
    void statusPass() override;
    void clearExtendLists() override;
    analog::ModelLine extendLine() const override { return analog::ModelLine::Line17; }
    void readModule() override;
    void activationSteps() override;
    void shownAgain() override;
    bool activatesBeforePanel() const override { return true; }
    std::optional<analog::TypeAndFormat> extendedFields() override;
    void finishActivation() override {}

    // The row of the range list's present choice; nullptr without one.
    const analog::InputRange* selectedRange() const;
    // The row of the type code the activation read; nullptr when the code
    // is none of the range list's.
    const analog::InputRange* configuredRange() const;

    // ---- Steps of the panel's opening.
    virtual void fillAlarmLists();
    void readBackConfiguration();
    void readLedSource();
    void readAlarmLimits();
    void readPowerOnSafeValues();

    // ---- Handlers.
    // A change of an alarm box.  From the module (the status loop): the
    // boxes and the display follow, nothing is sent.  The user's: the other
    // box is cleared and DisableAlarm goes out first when it was ticked,
    // then the box's own command; the window shows a mode once the module
    // has acknowledged it.  A disable refused or unanswered puts the window
    // back as it was; an enable refused or unanswered after a disable the
    // module took shows what the module then holds: no alarm.  Refusal and
    // silence are told.
    void AlarmModeClick(QCheckBox* box, bool checked);
    void AlarmSetButton(bool high);
    void EventCounterClearButton();
    void DoImageClick(int output);
    void PowerOnValueButton() { storeOutputs(PP); }
    void SafeValueButton() { storeOutputs(SS); }
    void DoTabClick();
    void LedSourceClick(int index);
    void LedSetButton();
    void MappingEnableClick(bool checked);
    void MappingSetButton();
    // The mapping reads of the panel's opening (source, target, on/off).
    void readMapping();

    // The alarm display: on = an alarm mode is enabled.
    void applyAlarmLayout(bool on);
    // Sets a box from the module's reply (its handler updates the window
    // and sends nothing).
    void setFromModule(QCheckBox* box, bool checked);
    // While the panel is filled from the module's replies.
    bool fillingFromModule() const { return fromModule_; }
    void setFillingFromModule(bool on) { fromModule_ = on; }

    const AlarmOptions& alarmOptions() const { return alarmOptions_; }

    // The panel's values as one: reported once an opening of the panel has
    // read this module (its lists, limits, LED source and stored values).
    // A kept form shown again for the same module keeps them; for another
    // module they are unread until its Extend Control or Detect reads them.
    const QObject* panelValues() const;
    // Whether what the panel shows was read of the module the dialog is
    // open for; when not, tells the user so (nothing may be sent).
    bool checkPanelRead();

    // ---- Controls.
    QTabWidget* SSTab1 = nullptr;
    QTabWidget* SSTab2 = nullptr;
    QLabel* Label19_9 = nullptr;          // "AI:" beside Text2
    QLineEdit* Text2 = nullptr;
    QLineEdit* txtAI = nullptr;
    QLineEdit* txtAI1 = nullptr;          // hidden: the reading as a number
    QLabel* lblrange = nullptr;           // hidden: value pattern of the module's range

    QLabel* Label1_16 = nullptr;          // "Host control test:"
    QLineEdit* txtLED = nullptr;

    AlarmLamp* imgDI = nullptr;
    QLineEdit* txtCounter = nullptr;
    QPushButton* cmdClearEventcounter = nullptr;
    // The outputs, the stored power-on values and the safe values, DO0 first.
    std::vector<AlarmLamp*> imgDO;
    std::vector<AlarmLamp*> imgDO1;
    std::vector<AlarmLamp*> imgDO2;
    QLabel* Label6 = nullptr;
    QLabel* Label10 = nullptr;            // "(high alarm)"
    QLabel* Label14 = nullptr;            // "(low alarm)"
    QPushButton* cmdPoweron = nullptr;
    QPushButton* cmdSafe = nullptr;
    QLabel* PP = nullptr;                 // hidden: power-on pair code
    QLabel* SS = nullptr;                 // hidden: safe pair code
    QLabel* imgRed = nullptr;             // hidden picture holders
    QLabel* imgGray = nullptr;

    QComboBox* cmbHigh = nullptr;
    QComboBox* cmbLow = nullptr;
    QLineEdit* txtHighAlarm = nullptr;
    QLineEdit* txtLowAlarm = nullptr;
    QLineEdit* txtHighBuffer = nullptr;   // hidden: the limits as last read
    QLineEdit* txtLowBuffer = nullptr;
    QPushButton* cmdHighalarmSet = nullptr;
    QPushButton* cmdLowalarmSet = nullptr;
    QCheckBox* chkMomentaryAlarm = nullptr;
    QCheckBox* chkLatchAlarm = nullptr;
    std::array<QLabel*, 2> alarmStatusLabels{};  // Label19(7) high, Label19(8) low
    AlarmLamp* imgHighAlarm = nullptr;
    AlarmLamp* imgLowAlarm = nullptr;

    // "Linear" tab (linear mapping only).
    QCheckBox* chkLinearMapping = nullptr;
    QLabel* Label16 = nullptr;            // the formula
    QLineEdit* txtLowSource = nullptr;
    QLineEdit* txtHighSource = nullptr;
    QLineEdit* txtLowTarget = nullptr;
    QLineEdit* txtHighTarget = nullptr;
    QPushButton* Command2 = nullptr;      // "set"
    // Hidden: the values as last read, and the fields last prepared.
    QLabel* lblSLBuf = nullptr;
    QLabel* lblSHBuf = nullptr;
    QLabel* lblTLBuf = nullptr;
    QLabel* lblTHBuf = nullptr;
    std::array<QLabel*, 4> mappingFields{};  // SL, SH, TL, TH

private:
    // What the alarm boxes and the alarm display show.
    struct AlarmView {
        bool momentary = false;
        bool latch = false;
        QString note;                // Label6
        std::vector<bool> shown;     // the display's controls, in alarmDisplayControls() order
    };
    AlarmView alarmView() const;
    // Shows a view again; the boxes change without running their handler.
    void showAlarmView(const AlarmView& view);
    std::vector<QWidget*> alarmDisplayControls() const;
    // The LED group of the Analog Input tab.
    std::vector<QWidget*> ledGroupControls() const;

    void layoutPanel();
    void buildAnalogTab();
    void buildDigitalTab();
    void buildAlarmTab();
    void buildLinearTab();
    void storeOutputs(QLabel* target);
    void setLedBoxEnabled(bool on);

    AlarmOptions alarmOptions_;
    bool fromModule_ = false;
    int ledChoice_ = 0;       // LED option now selected (1, 2; 0 none)
};

}  // namespace zr
