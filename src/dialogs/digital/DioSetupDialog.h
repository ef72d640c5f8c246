#pragma once
// The digital input/output dialog design: the module dialog frame with a
// protocol choice, the company-code Setting (soft INIT), the Exit with the
// Modbus post-send, and an Extend panel that shows the model's inputs and
// outputs as lamps, the latched inputs, one counter per input, and the
// output's power-on and safe values, polled by the DI status loop.
//
// The model code (fixID, "41" for the 6441D) picks the channel layout
// (DioLayout.h).  Later digital dialogs derive from this class and change
// only what differs: the layouts they accept, the readers, the handlers.
#include "dialogs/common/ModuleDialog.h"
#include "dialogs/digital/DioLayout.h"
#include "dialogs/digital/LampRow.h"

#include <array>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zr {

class DioSetupDialog : public ModuleDialog {
    Q_OBJECT
public:
    explicit DioSetupDialog(Host& host, QWidget* parent = nullptr);

    // Where the Extend panel starts (twips from the window's left edge).
    static constexpr int kPanelLeft = 3960;

    // ---- Readers: one polling pass each (state command by the input tab,
    // lamps, counters, latch-tab copies).  Each returns at once while the
    // loop's read permission (the hidden button "DI") is off.
    void GetDIOFrom6441D();
    void GetDIOFrom6442D();
    void GetDIOFrom6443D();
    void GetDIOFrom6444D();
    void GetDIOFrom6450D();
    void GetDIOFrom6451D();
    void GetDIOFrom6452D();
    void GetDIOFrom6453D();
    void GetDIOFrom6455D();
    void GetDIOFrom6460D();
    void GetDIOFrom6463D();
    void GetDIOFrom6465D();
    void GetDIOFrom6466D();
    void GetDIOFrom6467D();
    void GetDIOFrom6468();

    // ---- Lamp decoders (LampRow::paintHex) of the DI and DO rows.
    void CheckDIStatus(const QString& text);
    void CheckDOStatus(const QString& text);


protected:
    // ---- Activation: ReadProtocol and ReadCompanyCode after the configuration.
    // Each value comes only from its reply's whole form (protocol::
    // ProtocolReply, CompanyCodeReply); without one the protocol list is
    // disabled and the company code is "" (no soft INIT).
    void readAfterDecode() override;
    // ReadProtocol into lblProtocol and the protocol list.
    void readProtocolDigit();
    QList<QPushButton*> activationButtons() const override;

    // ---- Setting: name, soft INIT (company code "80"), protocol,
    // configuration, SendRS; the dialog closes afterwards.
    void BasicSetting() override;
    QString protocolText() const override { return settingProtocolText(); }
    // Hooks of the Setting for the dialogs built on the design:
    // FF of the configuration write (default: the module's bits, bit 6 from
    // the checksum list).
    virtual QString settingFF() const { return composeFF(); }
    // Whether $AARS follows the configuration write (default: in the soft
    // INIT, company code "80").
    virtual bool sendsRsAfterConfiguration(bool softInit) const { return softInit; }
    // The pause between the configuration's reply and $AARS (default 200 ms).
    virtual int pauseAfterConfigurationMs() const { return 200; }

    // ---- Extend panel and DI status loop.
    void ExtendControl();
    // Reads what the panel shows besides the channels, after the watchdog
    // check and before the loop (under the exchange; default nothing).
    virtual void readOnExtend() {}
    void CloseExtend();
    // The window's width with the Extend panel closed and open (twips);
    // Extend Control and Close extend set them through setPanelWidth.
    virtual int narrowWidthTwips() const;
    virtual int wideWidthTwips() const;
    // Sets the window's width; the panel shows only when the window is wider
    // than narrowWidthTwips().  While it is narrow, no control of the panel
    // is seen, takes the focus or a key: a hidden "Set Power on value" or DI
    // logic option must not write.
    void setPanelWidth(int twipsWidth);
    // Places a control of the panel by the window's own twips.
    static void placeOnPanel(QWidget* w, int l, int t, int wd, int h);
    void LoopStopButton();
    // The layout the dialog shows for a model code; nullptr when it shows none.
    virtual const DioLayout* channelLayout(const QString& code) const;
    void showLayout(const DioLayout& layout);
    // One reader pass for a layout (what every GetDIOFrom... does).
    void readerPass(const DioLayout& layout);
    // Runs the named reader of the layout (the loop's body).
    virtual void runReader(const DioLayout& layout);

    // ---- Extend panel handlers.
    // A click on output lamp i: the watchdog question while WDT reads
    // "enable" and the activation it asks for, then the output write with
    // lamp i switched; the lamp shows the new output once the module has
    // acknowledged the write.  A click while an exchange runs (a write under
    // way) takes its turn (inTurn): it is written once that has ended, after
    // the clicks before it, in their order; none is dropped.
    void DoLampClick(int i);
    void writeLampClick(int i);
    void DoTabClick(int tab);
    void DiTabClick(int tab);
    // Sends one fixed command by the checksum rule and reads its
    // acknowledgement "!AA" (not looked at further): the shape of the "del", "Clear Latch" and "Set ... value" buttons.
    // A lost port, here and in the stored-value tabs' reads, is told once and
    // ends the DI status loop (portLost).
    void FixedCommandButton(const QString& command);
    void CounterDelButton(int i);
    void ClearLatchButton();
    void PowerOnValueButton();
    void SafeValueButton();
    // The output value text of the DO lamps for the model code, with the
    // lamp `switched` (when one of 0..15) counted as switched; "" when the
    // model has no outputs.
    QString outputValueText(int switched = -1) const;
    int storedValueDigits() const;

    // What the module reported in this opening, one object for each read:
    // the live outputs (the state reads of the DI status loop) and the
    // power-on and safe values (the reads of their tabs).  The live row
    // shows only what a state read reported, each stored value its own row.
    const QObject* liveOutputs() const;
    const QObject* storedValue(int tab) const;
    // Before a write that starts from the live outputs (a lamp click, the
    // power-on and safe-value buttons, which store the outputs as they are):
    // true once a state read has reported them, else the user is told and
    // nothing is sent.
    bool requireOutputsReported();


    // ---- Controls.
    QWidget* extendPanel = nullptr;       // holds the Extend panel's controls
    QLabel* Label3 = nullptr;             // "Protocol:"
    QPushButton* cmdControl = nullptr;    // "Extend Control"
    QPushButton* Command1 = nullptr;      // "Watchdog"
    QPushButton* cmdextralexit = nullptr; // "Close extend"
    QPushButton* DI = nullptr;            // readers' permission (hidden)
    QLabel* lblProtocol = nullptr;        // protocol digit (hidden)
    QLabel* lblName = nullptr;            // company code (hidden)
    QLabel* imgOn = nullptr;              // the lit lamp picture (hidden)
    QLabel* imgOff = nullptr;             // the unlit lamp picture (hidden)

    QLabel* lblDICaption = nullptr;       // "Label1(8)"
    QTabWidget* tabDIStatus = nullptr;
    QLabel* Label6 = nullptr;             // caption of the output tabs
    QTabWidget* tabDOStatus = nullptr;
    QFrame* counterFrame = nullptr;
    QLabel* Label20 = nullptr;            // "Counter"

    LampRow imgDIled, imgDIled1, imgDIled2;
    LampRow imgDOled, imgDOled1, imgDOled2;
    std::array<QLabel*, 16> Label7{}, Label71{}, Label72{};
    std::array<QLabel*, 16> Label8{}, Label81{}, Label82{};
    std::array<QLineEdit*, 16> txtCounter{};
    std::array<QPushButton*, 16> cmdDel{};
    QPushButton* Command4 = nullptr;      // "Clear Latch" (Latch High Status)
    QPushButton* Command5 = nullptr;      // "Clear Latch" (Latch Low Status)
    QPushButton* cmdPoweron = nullptr;    // "Set Power on value"
    QPushButton* cmdSafe = nullptr;       // "Set Safe value"

private:
    void buildPanel();
    void buildExtendPanel();
    bool tabReadQueued_ = false;
};

}  // namespace zr
