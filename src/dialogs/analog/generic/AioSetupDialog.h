#pragma once
// The analog input dialog design: the module dialog frame with the Extend
// panel of the analog input modules (input range, data format, rejection and
// mode lists with their Setting, the channel reading and enable boxes, the
// LED display group) and the AI status loop that reads the channels live.
//
// The window opens narrow (configuration panel only); Extend Control widens
// it, builds the panel for the model line, reads the module's configuration
// back into the lists and the channel enables (or the LED source) into the
// boxes, and runs the status loop until Stop Detect, Close extend, the
// panel's Setting or Exit ends it.  Filling the panel from the module never
// writes to the module: only the user's own clicks on the channel boxes and
// LED options send.
#include "dialogs/analog/generic/AnalogTables.h"
#include "dialogs/common/ModuleDialog.h"

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QRadioButton;
class QWidget;

namespace zr {

namespace analog {
class LedBoxFilter;
}

class AioSetupDialog : public ModuleDialog {
    Q_OBJECT
public:
    // What differs between the windows built on the design.
    struct Options {
        QString ownerName;          // watchdog owner name, "AIOsetup"
        int clientHeightTwips = 4920;
        bool ledGroup = true;       // the LED display group exists
        bool protocolRow = false;   // the protocol list shows on the configuration panel
    };

    AioSetupDialog(Host& host, const Options& options, QWidget* parent = nullptr);
    ~AioSetupDialog() override;

    // ---- Channel readers: one pass each, one command per channel.
    void GetAIOFrom6417F();   // channels 0..7, unticked boxes emptied, disables Extend Control
    void GetAIOFrom6418P();   // channels 0..7, unticked boxes emptied
    void GetAIOFrom6413();    // the one input into AI(0)
    void GetAIOFrom6433();    // channels 0..2, every reading shown
    void GetAIOFrom6436();    // channels 0..5, every reading shown

    // ---- For tests.
    int readerPasses() const { return readerPasses_; }
    bool extendOpen() const { return extendOpen_; }

    // Window widths in twips.
    static constexpr int kNarrowWidth = 4065;
    static constexpr int kWideWidth = 7770;
    static constexpr int kClosedWidth = 4020;

protected:
    // ---- Handlers.
    void ExtendControl();
    // Stops the loop ("Detect") or opens the panel again ("Stop"); a click
    // while the window holds its exchange (the opening's reads) is not taken.
    void StopDetect();
    void CloseExtend();
    // A loop the port's loss ended: Stop Detect reads "Detect".
    void loopEndedByLostPort() override;
    virtual void ExtendedSetting();
    // A user's tick or untick of a channel box: writes the mask of all eight
    // boxes as the click left them (`enabled`); the box keeps its new state
    // once the module has acknowledged it.  Until a read of this opening has
    // shown the module's mask, the box goes back with
    // channelMaskUnknownText() and nothing is sent.
    void ChannelEnableClick(int channel, bool on, const std::array<bool, 8>& enabled);
    static QString channelMaskUnknownText();
    // A user's choice of the LED source: the option and the value box show
    // it once the module has acknowledged it.
    void LedSourceClick(int index);
    void LedSetButton();

    // ---- Hooks for the windows built on the design.
    // Extend Control is the frame: it disables Setting, Extend Control and
    // the name box, raises the loop flag and the read permission, asks the
    // watchdog question when the module reports its time-out, then runs
    // openExtendPanel() and, when that built a panel, the status loop with
    // statusPass(); at the end it gives the name box back.  When the port
    // is lost on the way, the dialog is left as Close extend leaves it
    // (closeExtendPanel) and the user is told; when Detect ran it on the open
    // panel, the panel stays open and Close extend ends it.
    //
    // Builds, widens, fills and reads back the panel; false for a model
    // without a panel (the window stays narrow and no loop runs).  The
    // design's version serves the model lines of extendLine().
    virtual bool openExtendPanel();
    // One pass of the status loop (the design's: the reader of the line).
    virtual void statusPass();
    // Empties the panel's lists (Close extend, Stop Detect).
    virtual void clearExtendLists();
    // Narrows the window so that the panel no longer shows, as Close extend
    // does (the design's: kClosedWidth).  An Extend Control that could not
    // reach the module ends with it too.
    virtual void closeExtendPanel();
    // The model line whose panel the design builds (default: by fixID).
    virtual analog::ModelLine extendLine() const;
    // Runs after the lists were read back from the configuration (the
    // Modbus dialog fixes the mode of one model here).
    virtual void afterReadBack(analog::ModelLine) {}
    // Runs in Extend Control before the host-watchdog check (the reads a
    // panel makes ahead of it).
    virtual void beforeWatchdogCheck() {}
    // Whether the activation that the watchdog question's closing asks for
    // runs before the panel is filled (it reads the configuration again and
    // opens the watchdog dialog after a Yes), or once the panel is open.
    virtual bool activatesBeforePanel() const { return false; }
    // The TT and FF fields of the extended Setting from the panel's lists;
    // empty, after a message, when a choice is missing (nothing is sent).
    virtual std::optional<analog::TypeAndFormat> extendedFields();
    // The writes of the extended Setting after its acknowledged
    // WriteConfiguration; false (after its message) stops it before the
    // success notice.
    virtual bool afterExtendedWrite() { return true; }

    // ---- Frame hooks.
    void readModule() override;
    void finishActivation() override;
    QList<QPushButton*> activationButtons() const override;
    int configWaitMs() const override { return 650; }
    // The configuration panel's Setting closes the dialog after its message,
    // whether the module took the setting or not.
    void settingAccepted() override;
    void settingRefused() override;

    // Sets the window width and shows the Extend panel when it is wide.
    void setPanelWidth(int twipsWidth);
    // Sends a command of a user's action by the module's framing and reads
    // its acknowledgement (not examined); a vanished port is reported.
    // False when the port failed.
    bool sendUserCommand(const QString& command);
    // Puts the design's channel rows out of sight and reach and takes their
    // names away, for panels that lay out controls of their own.
    void retireChannelRows();
    // Shows the mask of a ReadChannelEnable reply (checksum and CR removed)
    // in boxes 0..channels-1, writing nothing back, and notes that the
    // module reported it.  Only a reply of its whole form counts
    // (protocol::ChannelEnableReply: "!AA" and two hex digits); any other
    // ("?", cut short, one character too many, none) leaves the boxes as
    // they are and the mask unknown.
    void showChannelMask(const QString& reply, int channels);
    // What stands for the channel boxes' mask in the record of what the
    // module reported: the mask is one value, read and written whole.
    const QObject* channelEnables() const;
    // The channel enables the opening could not read (a reply lost or
    // doubtful), read again once a pass of the status loop until they are
    // known (`channels` boxes): which readings show depends on them.
    void readUnknownChannelEnables(int channels);

    // Extend panel controls.
    QWidget* extendPanel = nullptr;
    QPushButton* cmdControl = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* cmdExtSet = nullptr;
    QPushButton* cmdStopDetect = nullptr;
    QPushButton* cmdextralexit = nullptr;
    QPushButton* AIstatus = nullptr;
    QComboBox* cmbRANGE = nullptr;
    QComboBox* cmbDATAFORMAT = nullptr;
    QComboBox* cmbRejection = nullptr;
    QComboBox* cmbMode = nullptr;
    std::array<QLabel*, 14> Label1x{};    // Label1(8) .. Label1(13); lower elements unused
    QLabel* Label5x = nullptr;            // Label5(2)
    std::array<QLabel*, 8> Label19{};
    std::array<QCheckBox*, 8> checkAI{};
    std::array<QLineEdit*, 8> AI{};
    QLabel* lblType = nullptr;
    QLabel* lblProtocol = nullptr;
    QLabel* lblProtocolCaption = nullptr;  // "Protocol:" beside the protocol list

    // LED display group (absent when the options say so).
    std::array<QRadioButton*, 4> optLed{};
    QLineEdit* txtLED1 = nullptr;
    QPushButton* cmdLEDSET = nullptr;
    QFrame* Shape1 = nullptr;

private:
    void buildExtendPanel(const Options& options);
    void layoutForLine(analog::ModelLine line);
    void fillLists(analog::ModelLine line);
    void readBackLists(analog::ModelLine line);
    void readLedSource();
    void readChannelEnables();
    void readChannels(int count, bool singleInput, bool emptyUnticked);
    void showLedValueBox(int index);

    Options options_;
    bool extendOpen_ = false;  // the window is wide: the Extend panel shows
    bool filling_ = false;     // the panel is being filled from the module
    int ledSource_ = -1;       // the LED option last chosen
    int readerPasses_ = 0;
    bool redetecting_ = false;  // Detect runs Extend Control on the open panel
};

}  // namespace zr
