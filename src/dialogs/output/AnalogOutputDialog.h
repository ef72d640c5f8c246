#pragma once
// The analog output dialog design: the module dialog frame with the Extend
// panel of the analog output modules (output range, slew rate and data
// format lists with the panel's Setting, one slider per output that drives
// it, the value last sent and the value read back, and the buttons that make
// the module keep its present outputs as power-on or safe values).
//
// Extend Control disables the configuration panel, asks the host-watchdog
// question when the module reports its time-out, lets the window fill the
// panel from the module (openExtendPanel) and then polls the read-back
// (pollPass) until Stop Detect, Close extend, the panel's Setting or Exit
// ends the loop.  Filling the panel never writes to the module: the sliders
// are moved to the module's present outputs without sending them; only the
// user's own moves send SetAnalogOutput.
//
// One command at a time: the poll takes the exchange for each command and
// gives it back between two commands, so a slider move or a button click runs
// between two reads of a pass, never inside one.
//
// A mouse press anywhere on a slider, on its handle or on its groove, asks the
// watchdog question while WDT reads "enable" before the slider sees the press
// (pressSlider): a press on the groove moves the slider, and writes, at once.
//
// A slider drives its output only while the panel knows the output's range
// and the value the output holds: each opening of the panel counts every
// range and every output as unknown until it has set the slider's limits
// from a range it read (applyRange) and put the slider at a value read within
// them (loadSlider).  Until then the slider is disabled, so no drag, click,
// key or wheel moves it, and a move made by code is refused: nothing is sent
// beyond the module's range, and no step starts from a value the module did
// not report.
//
// The user's moves write through the frame's per-step writes: a step moves
// the slider at once, the write of the value it shows follows when no
// exchange runs, and the steps made while a write is under way (a held
// key's repeats) end in one write of the value shown.
#include "dialogs/common/ModuleDialog.h"
#include "dialogs/output/OutputTables.h"

#include <array>
#include <functional>

class QMouseEvent;
class QSlider;
class QWidget;

namespace zr {

class AnalogOutputDialog : public ModuleDialog {
    Q_OBJECT
public:
    struct Options {
        QString ownerName;            // watchdog owner name, "ZR6422setup"
        int channels = 2;             // output rows built
        bool perChannelLists = true;  // cmbRANGE(i)/cmbSlew(i), else one cmbRANGE/cmbSlew
        bool dataFormatList = true;   // the panel has cmbDATAFORMAT
        QStringList sliderNames;      // objectName of each slider
        int clientHeightTwips = 4530;
        int narrowWidth = 4065;
        int wideWidth = 10575;
        int closedWidth = 4020;
        bool startDetect = true;      // Stop Detect <-> Start Detect; else Detect / Stop
        bool protocolRow = false;     // the protocol list shows on the configuration panel
        bool postSendOnExit = false;  // Exit sends ~AA2X041 on a Modbus row
    };

    AnalogOutputDialog(Host& host, const Options& options, QWidget* parent = nullptr);
    ~AnalogOutputDialog() override;

    // ---- For tests.
    int pollPasses() const { return pollPasses_; }
    bool extendOpen() const { return extendOpen_; }
    // Whether a slider's write waits to go out.
    bool outputWritePending() const;

protected:
    // ---- Handlers.
    void ExtendControl();
    virtual void StopDetect();
    virtual void CloseExtend();
    // A poll the port's loss ended: Stop Detect reads as after a stop.
    void loopEndedByLostPort() override;
    // Stop Detect's caption while the poll is stopped.
    QString stoppedCaption() const;
    virtual void ExtendedSetting() = 0;
    // A move of the user's (each position of a drag): asks for the write of
    // the position (writeOutput).  An output whose range or value is unknown
    // is not written: the slider goes back with a message.
    void SliderChange(int channel, int position);
    // The write of `position`, when it differs from what the module holds:
    // lblSend shows the value once the module has acknowledged it, else the
    // slider goes back (and the steps still waiting go).
    void writeOutput(int channel, int position);
    // A press on a slider: the watchdog question while WDT reads "enable",
    // and the activation it asks for, before any move is written.  False
    // when the press must not go on: another exchange runs, or the dialog
    // closes.
    bool SliderPress();
    // cmdPoweron / cmdSafe: the module keeps each output's present value.
    // Refused with a message, nothing sent, while an output's value is
    // unknown (its read unanswered, refused or unusable in this opening).
    void storeOutputs(bool powerOn);

    // ---- Hooks of the windows built on the design.
    // Runs first in Extend Control, with the configuration panel's controls
    // (the 6424H dialog also disables Exit).
    virtual void extendStarting() {}
    // Fills and reads the panel (under the exchange); the loop follows.
    virtual void openExtendPanel() = 0;
    // One poll pass; each command through pollStep().
    virtual void pollPass() = 0;
    // Reads the setting an output holds and puts its slider there
    // (loadSlider): at the panel's opening, and once a poll pass while it
    // is unknown (its reply lost or doubtful), until its slider shows it.
    virtual void readOutputValue(int channel) = 0;
    // Reads the range (and slew rate) of an output whose range the opening
    // left unknown (its reply lost, refused or unusable) and shows it
    // (applyRange): once a poll pass until it is known; its setting is then
    // read (readOutputValue) and its slider comes back.  Default: nothing
    // (a range that the configuration gives).
    virtual void readOutputRange(int /*channel*/) {}
    // Empties the panel's lists (Close extend, Stop Detect).
    virtual void clearExtendLists();
    // The characters of ReadModuleStatus's fifth place that report the
    // host-watchdog time-out.
    virtual QString timeoutChars() const { return QStringLiteral("4"); }
    // The channel digit of a command ("" for the one-output modules).
    virtual QString channelDigit(int channel) const { return QString::number(channel); }
    // The value text SetAnalogOutput sends for a slider position.
    virtual QString valueText(int position) const;
    // The channels the store buttons and the poll address.
    virtual int activeChannels() const { return options_.channels; }
    // The pause after each channel's store and its reply (cmdPoweron, cmdSafe).
    virtual int storePauseMs() const { return 0; }

    // ---- Qt events.
    // The sliders' mouse presses go through pressSlider.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- Frame hooks.
    QList<QPushButton*> activationButtons() const override;
    // The name and type code, and a chosen protocol where the panel has the list.
    bool settingInputAccepted() override;
    int configWaitMs() const override { return 650; }

    // ---- Helpers.
    // Runs one exchange of a poll pass under its own scope; false when the
    // port failed (the loop then ends with a message).
    bool pollStep(const std::function<void()>& exchange);
    // The baud code of the module's present rate (lblstatus(2)); "" with a
    // message when the rate is none of the eight.
    QString presentBaudCode();
    // Slider limits and end labels from a range row (sends nothing); the
    // output's range is known from then on, and its slider enabled.
    void applyRange(int channel, const output::OutputRange& range);
    // Every output's range and value count as unknown, its slider disabled,
    // until applyRange and loadSlider; the limits and end labels stay as they
    // were.  Writes still waiting to go out are dropped.
    void forgetRanges();
    // Moves a slider to a value read from the module without sending it; the
    // slider drives its output from then on.  A value that is unreadable, or
    // lies outside the output's range, leaves the slider where it is and
    // disabled: the module holds no value the slider could show.  The value
    // label shows the field read, empty when the field was not whole.
    void loadSlider(int channel, const std::optional<QString>& valueRead);
    // Whether the slider shows the value its output holds, within a range
    // read by this opening of the panel.
    bool outputKnown(int channel) const;
    // Fills a slew list for a range and selects "Immediate"; empty without a range.
    void fillSlewList(QComboBox* slew, const std::optional<output::OutputRange>& range, int entries);
    // The value of one hex digit; -1 for anything else (also "").
    static int hexDigitValue(const QString& c);
    // Characters `start`.. (1-based) of a read's reply (checksum and CR
    // removed) when the module answered it with its reply ("!"); empty for a
    // refusal and for no reply.
    static QString answeredField(const QString& reply, int start, int length);
    // Selects an entry by index when the list has it; false otherwise.
    static bool selectIndex(QComboBox* list, int index);
    // Sets the window width and shows the panel when it is wide.
    void setPanelWidth(int twipsWidth);
    // The reply of a write the panel counts on: true for an acknowledgement
    // ("!"), else the refusal or the missing module is shown.
    bool acknowledged(const QString& reply);
    // The setting message when no list may be left without a choice.
    void chooseFirstMessage();

    const Options& options() const { return options_; }

    // Extend panel controls.
    QWidget* extendPanel = nullptr;
    QPushButton* cmdControl = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* cmdExtSet = nullptr;
    QPushButton* cmdPoweron = nullptr;
    QPushButton* cmdSafe = nullptr;
    QPushButton* cmdStopDetect = nullptr;
    QPushButton* cmdextralexit = nullptr;
    QPushButton* AIstatus = nullptr;
    QComboBox* cmbDATAFORMAT = nullptr;
    std::array<QComboBox*, 4> cmbRANGE{};   // [0] only without per-channel lists
    std::array<QComboBox*, 4> cmbSlew{};
    std::array<QSlider*, 4> Slider{};
    std::array<QLabel*, 4> lblSend{};
    std::array<QLabel*, 4> lblReceive{};
    std::array<QLabel*, 4> Label8{};         // "Receive:" captions
    std::array<QLabel*, 4> Label19{};        // "CH:n"
    std::array<QLabel*, 4> lblMin{};
    std::array<QLabel*, 4> lblMax{};
    QLabel* lblProtocol = nullptr;
    QLabel* lblProtocolCaption = nullptr;

private:
    void buildExtendPanel();
    void runPollLoop();
    // The outputs whose range is unknown, each read once more
    // (readOutputRange), and those whose range is known and whose setting no
    // read has told (lost, doubtful, unusable; not one the module told
    // outside the range), each read once more (readOutputValue); false once
    // the poll ends.
    bool readUnknownOutputs();
    // A mouse press (or the press of a double click) on a slider, before the
    // slider sees it; true when the press was taken here.
    bool pressSlider(QSlider& slider, const QMouseEvent& press);
    // Tells why a step on an output whose range or setting is unknown sent
    // nothing.
    void tellOutputUnknown(const QSlider& slider);

    Options options_;
    bool extendOpen_ = false;
    bool filling_ = false;  // the panel is being filled from the module
    bool polling_ = false;
    bool replayingPress_ = false;  // pressSlider hands a slider its press
    bool redetecting_ = false;     // Detect runs Extend Control on the open panel
    int pollPasses_ = 0;
    std::array<int, 4> sliderShown_{};  // the position each slider shows for the module
    std::array<bool, 4> rangeKnown_{};  // the panel's opening read the output's range
    std::array<bool, 4> valueTold_{};   // a read of the output's setting brought its value field
};

}  // namespace zr
