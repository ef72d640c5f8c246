#pragma once
// The dialog of the two-channel counter/frequency modules (6480, 6480D,
// 6480R, 6480RD, 6480S, 6480RM, 6480SM).
//
// It is the analog input design (AioSetupDialog) with a panel of its own:
// the mode with its gate mode or gate time and the extended Setting, the two
// channel values read live, and the tabs "Counter setting" (preset and
// maximum counts, signal type of each input), "Fliter setting" (trigger
// levels by two sliders, minimum pulse widths), "Alarm" (alarm mode, alarm
// choices and limits, the two output lamps) and "Led display" (source and
// host value).
//
// Reads never write: while the panel is filled from the module the handlers
// that the filling raises update the window but send nothing.  The
// signal-mode boxes and the alarm lists act only once a loading has ended
// (the loading marker lblSingnalModeBuffer reads "OK"); after a loading that
// a lost port cut short, a change of theirs goes back.  Only the user's own
// changes write, one exchange at a time, whatever a failed loading left;
// every value is checked before anything is sent, and a change that the
// window shows (a list, a box, a slider, a lamp) stays only once the module
// acknowledged it.  A value the loading could not read (no reply, a refusal,
// a garbled reply) is unknown: the level sliders and the signal-mode boxes,
// which would step from it, stay out of reach until a loading reads it; a
// count or width box shows no number, and its Set waits for the user's own;
// the LED source list shows no choice.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"
#include "dialogs/analog/generic/AioSetupDialog.h"

#include <QSlider>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QTabWidget;

namespace zr {

namespace counter {

// The number a box holds: its text with every blank removed, read as a
// decimal number; empty when that is not exactly a number.
std::optional<double> boxNumber(const QString& text);
// The decimal text a box shows for a number: whole numbers without leading
// zeros ("007" gives 7), others in their shortest form.
QString numberText(double value);
// A count or alarm limit as sent: eight upper-case hex digits of a whole
// number 0..4294967295; empty for anything else.
std::optional<QString> countField(const QString& text);
// A minimum pulse width as sent: five decimal digits of a whole number
// 2..65535; empty for anything else.
std::optional<QString> widthField(const QString& text);
// A trigger level (volts, 0..5) as sent: the tenths of a volt as two digits
// ("2.50" gives 25, "0.50" 05); empty for anything else.
std::optional<QString> levelField(const QString& text);
// The eight upper-case hex digits at `start` (1-based) of a reply's data as
// a number; empty when they are not all there.
std::optional<double> hexField(const QString& data, int start);
// The signal mode code from the two TTL boxes: both "0", neither "1", only
// input 0 "2", only input 1 "3".
QString signalModeCode(bool ttl0, bool ttl1);
// Whether the model has an LED display.
bool hasLedDisplay(const QString& model);

}  // namespace counter

// A trigger level slider.  It tells when the user lets it go after a mouse
// press (released), and whether a mouse button holds it now: a move made
// while it is held (a drag, a press on its groove) is the user's to finish,
// one made while it is not (a keyboard step, the wheel) is finished at once.
class LevelSlider : public QSlider {
    Q_OBJECT
public:
    LevelSlider(QWidget* parent, const QString& name);

    bool held() const { return held_; }

signals:
    void released();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool held_ = false;
};

class ZR6480setup : public AioSetupDialog {
    Q_OBJECT
public:
    explicit ZR6480setup(Host& host, QWidget* parent = nullptr);
    ~ZR6480setup() override;

    // One pass of the live loop: both channel values and the output lamps.
    // Reads only while AIstatus is enabled.
    void GetAIOFrom6480();

    static constexpr int kExtendWidth = 9900;

protected:
    // ---- Frame hooks.
    void readModule() override;
    void readAfterDecode() override;
    void finishActivation() override;
    void beforeWatchdogCheck() override;
    bool openExtendPanel() override;
    void statusPass() override { GetAIOFrom6480(); }
    void clearExtendLists() override;
    std::optional<analog::TypeAndFormat> extendedFields() override;
    bool afterExtendedWrite() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- Building.
    void buildPanel();
    void buildCounterTab();
    void buildFilterTab();
    void buildAlarmTab();
    void buildLedTab();

    // ---- Loading the panel.
    bool loaded() const;
    // The one object that stands for the signal mode (the four boxes).
    const QObject* signalGroup() const;
    // One read of the panel (500 ms): this module's reply of `form` without
    // checksum and CR, its refusal "?AA", or "" when neither came.
    QString readData(const QString& command, const ReplyForm& form);
    void loadCounterMode();
    void loadFrequencyMode();
    void loadAlarmBlock(bool limits);
    void loadSignalMode();
    void loadAlarmState();
    void loadTriggerLevel(bool high);
    void loadWidth(bool high);
    void loadCount(QLineEdit* box, const QString& command, bool maxCount);

    // ---- Handlers.
    void ModeClick(int index);
    void CountingStatusClick(int channel, int box);
    void CounterSetButton(int channel);
    void ClearCounterButton(int channel);
    void SignalModeClick(int input, int box);
    // The level box follows its slider; a move that is not held is a step
    // (stepLevel), a held one becomes one when it is let go.
    void LevelChange(bool high);
    // A step of a level slider (a key, the wheel, a click on its track, the
    // end of a drag): the write of the level shown follows as soon as no
    // exchange runs, steps made meanwhile merged into it.  A level the
    // module did not tell is stepped from nowhere: the slider goes back.
    void stepLevel(bool high);
    // The slider and its box show the level last known again.
    void restoreLevel(bool high);
    // Writes the level the slider shows; after a refusal (of the module, or
    // of a low level above the high one) the slider and its box go back.
    void LevelRelease(bool high);
    // The level the module was last known to hold becomes the one a refused
    // move goes back to.
    void settleLevel(bool high);
    void settleLevel(bool high, int level, const QString& text);
    void WidthSetButton(bool high);
    void AlarmModeClick(int index);
    void Alarm0Click(int index);
    void Alarm1Click(int index);
    void AlarmSetButton(int limit);
    void ClearLatchButton();
    void DoLampClick(int output);
    void LedSourceChange(int index);
    void LedSet();

    // How a user's action ended: not taken (another exchange runs), failed
    // (a write was not acknowledged, or the port was lost: already told),
    // or done.
    enum class Outcome { NotTaken, Failed, Done };
    // Runs a user's action under the exchange guard; a click that comes
    // while another exchange runs is not taken.  Raised inside another
    // action, or by the loading, it runs in that exchange.  A lost port is
    // caught whatever state a loading that failed left, and reported once,
    // by the outermost action.
    Outcome userAction(const std::function<void()>& body);
    // Whether a change of a control that acts only once the panel is loaded
    // came from the user after a loading that did not end (it is not taken:
    // the control goes back).
    bool strayChange() const { return !loading_ && actionDepth_ == 0; }
    // WaitMs inside a user's action (false when the dialog closes meanwhile).
    bool pauseMs(int ms);
    // Sends a write of a user's action whose effect the window does not
    // show, and reads its reply, which is not examined.  Nothing goes out
    // while the panel is filled from the module.
    void write(const QString& command);
    // Sends a write of a user's action whose effect the window shows; true
    // only once the module acknowledged it ("!"), and then the handler shows
    // the new state.  A "?" or no reply is reported, and the rest of the
    // action sends nothing.  While the panel is filled from the module
    // nothing is sent and the state read is shown (true).
    bool acknowledged(const QString& command, const ReplyForm& form = ReplyForm::ack());
    // Sends a write of a Set button; true only when the module acknowledged
    // it (a "?" or no reply is reported).
    bool writeJudged(const QString& command);
    // A list or box changed while another exchange runs goes back.
    void revertList(QComboBox* list);
    void revertBox(QCheckBox* box, bool checked);

    // What the alarm tab shows, so that an alarm mode change that the module
    // did not take can put it back.
    struct AlarmView {
        struct List {
            QStringList items;
            int index = -1;
            QVariant lastIndex;
        };
        List alarm0, alarm1;
        QString mark0, mark1;
        bool in1Caption = false, alarm1Shown = false, hiShown = false, hiHiShown = false, clearLatchShown = false;
        bool in1Enabled = false, clear1Enabled = false;
    };
    AlarmView alarmView() const;
    void showAlarmView(const AlarmView& view);
    void connectList(QComboBox* list, void (ZR6480setup::*handler)(int));
    void fillList(QComboBox* list, const QStringList& items);
    void selectFromModule(QComboBox* list, int index);
    void setAlarmMarks(const QString& mark0, const QString& mark1);
    void outOfRange(const QString& range);

    // ---- Controls.
    QComboBox* cmbCounterGateMode = nullptr;
    QComboBox* cmbFrequencyGateTime = nullptr;
    QFrame* lineCounter = nullptr;
    std::array<QFrame*, 3> lineFrequency{};
    QLabel* Label19_9 = nullptr;          // "IN 0:"
    QLabel* Label19_0 = nullptr;          // "IN 1:"
    QLabel* Label19_6 = nullptr;          // "IN1:" of the alarm tab
    QLineEdit* txtIN0 = nullptr;
    QLineEdit* txtIN1 = nullptr;
    std::array<QPushButton*, 2> cmdClearcounter{};
    QTabWidget* SSTab1 = nullptr;

    std::array<QLineEdit*, 2> txtPresetCount{};
    std::array<QLineEdit*, 2> txtMaxCount{};
    std::array<QPushButton*, 2> cmdCounterSet{};
    // [channel][0 Stop, 1 Counting]
    std::array<std::array<QCheckBox*, 2>, 2> chkCountingStatus{};
    // [input][0 TTL, 1 Photo]
    std::array<std::array<QCheckBox*, 2>, 2> chkCounterSingnalMode{};

    LevelSlider* Slider1 = nullptr;       // high level
    LevelSlider* Slider2 = nullptr;       // low level
    QLineEdit* txtHighLevel = nullptr;
    QLineEdit* txtLowLevel = nullptr;
    QLabel* lblHighBuffer = nullptr;
    QLabel* lblLowBuffer = nullptr;
    QLineEdit* txtHighWidth = nullptr;
    QLineEdit* txtLowWidth = nullptr;
    QPushButton* cmdHighLevelWidthSet = nullptr;
    QPushButton* cmdLowLevelWidthSet = nullptr;

    QComboBox* cmbAlarmMode = nullptr;
    QComboBox* cmbAlarm0 = nullptr;
    QComboBox* cmbAlarm1 = nullptr;
    std::array<QLineEdit*, 2> txtAlarmValue{};
    std::array<QPushButton*, 2> cmdAlarmSet{};
    std::array<QLabel*, 2> lblAlarmValueBuffer{};
    QLabel* lblHialarm0 = nullptr;
    QLabel* lblHialarm1 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* cmdClearLatch = nullptr;
    AlarmLamp* imgDO0 = nullptr;
    AlarmLamp* imgDO1 = nullptr;

    QComboBox* cmbLed = nullptr;
    QLineEdit* txtLED = nullptr;

    // Hidden fields.
    QLabel* lblSingnalModeBuffer = nullptr;
    QLabel* lblCheck = nullptr;
    QLabel* lblDisplay = nullptr;
    QLabel* imgRed = nullptr;
    QLabel* imgGray = nullptr;

    bool protocolAnswered_ = false;
    // The panel is being filled from the module (set only while the loading
    // runs, whatever the loading marker reads after a loading that failed).
    bool loading_ = false;
    int actionDepth_ = 0;
    // The running action: a write was not acknowledged or the port was lost.
    bool actionFailed_ = false;
    bool portFailed_ = false;
    int gateMode_ = -1;       // the gate mode the extended Setting writes
    // The slider positions a refused move goes back to [0 high, 1 low]
    // (their boxes go back to the buffer labels' texts).
    std::array<int, 2> levelShown_{};
    // The signal mode code the module acknowledged in the running action.
    QString signalModeTaken_;
};

}  // namespace zr
