#pragma once
// The frame that every module dialog shares.
//
// A module dialog shows how the module was found (status panel), lets the user
// give it a new name, address, baud rate and checksum setting (configuration
// panel, Setting and Exit), keeps a few hidden fields with what it read from
// the module, and carries the two host-watchdog marks.  The basic settings
// dialog is this frame alone; every other module dialog derives from it and
// adds its own panels, reads and writes through the hooks below.
//
// Life of a dialog:
//  - Construction builds the controls and fills the lists (LoadDialogLists).
//  - Each show (zr::showModal) queues ActivateDialog; so does the closing of
//    every modal window the dialog opens through runModalChild (the watchdog
//    question, the host watchdog dialog).  Activation is never tied to Qt's
//    WindowActivate, which also fires after message boxes.
//  - Exit and a failed activation close the dialog with closeDialog(): the
//    "closing" flag ends every loop and pending activation, and the opener
//    destroys the object after showModal has returned.  A handler never
//    deletes its own window.  A successful Setting calls settingAccepted()
//    (the frame only hides; dialogs that unload call closeDialog()).
//  - A dialog that was only hidden (hideDialog) stays loaded: its opener
//    keeps the object and shows the same one at the next opening, where only
//    the activation runs; whatever the activation does not set keeps its
//    value.  staysLoaded() tells the opener which way the dialog ended.
//    That next opening may be for another module: shownAgain() lets a
//    dialog forget what it read of the module it showed before, so that no
//    write of its carries that module's values to this one.  Every
//    activation starts without a configuration: it judges only what it
//    reads itself.
//  - Esc does nothing; Enter reaches only the control that has the focus (the
//    name box turns it into the Setting).  The title-bar close box does what
//    Exit does (ExitDialog): loops end, the Modbus post-send goes out where
//    Exit sends it, and the dialog closes.
//
// One exchange at a time: every handler that talks to the module takes an
// ExchangeScope first.  While one is held, a second scope is refused and
// activations wait until it is released; the user's own clicks never meet
// a held scope: they wait their turn (inTurn) and run once it is released.
#include "link/Reply.h"
#include "platform/Clock.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QHash>
#include <QSet>
#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace zr {

class Host;
class WindowTurn;

// Thrown inside an activation step when the module cannot be read; the
// activation catches it (and zr::PortError) and takes its failure path.
class ActivationFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ModuleDialog : public QDialog {
    Q_OBJECT
public:
    // The caption of the configuration panel's baud list: most dialogs write
    // "Module's Baudrate:"; the basic settings dialog and the digital I/O
    // dialogs keep the status panel's "Module's Baudrate", without the colon.
    enum class BaudCaption { Colon, NoColon };

    explicit ModuleDialog(Host& host, QWidget* parent = nullptr, BaudCaption baudCaption = BaudCaption::Colon);
    ~ModuleDialog() override;

    // How commands are framed for a module's checksum text (the SelectedModule's
    // tosetupchecksum, tested as two texts): "Disable" plain, "Enable" with
    // the checksum, any other text: nothing is sent.
    enum class Framing { Plain, Checksum, None };
    static Framing framingOf(const QString& checksumText);
    // Whether `checksumText` frames a command; otherwise tells the user why
    // nothing is sent (`whose`: "module's", "converter's").
    static bool framingKnownOrTell(QWidget* parent, const QString& checksumText, const QString& whose);

    // ---- Replies.
    // The protocol digit of a ReadProtocol reply (checksum and CR removed):
    // its last character; "" unless the reply is "!AA" and at least one more
    // character.
    static QString protocolDigit(const QString& reply);
    // The refusal text of SetProtocol.
    static QString protocolRefusedText();

    // Whether the dialog gives the host watchdog dialog its model name.
    enum class GivesModelName { No, Yes };

    // ---- Host-watchdog marks (written by the watchdog question and the host
    // watchdog dialog through WatchdogOwnerTable; only "enable" counts as set).
    // `WDT`: time-out mark, initial "WDT/O".  `lblWDTstatus`: pending request
    // to open the host watchdog dialog, initial "WDT status".
    QString wdtMark() const;
    void setWdtMark(const QString& text);
    QString wdtRequest() const;
    void setWdtRequest(const QString& text);

    // The name under which this dialog owns watchdog marks ("AIOsetup",
    // "DIOsetup"); empty for dialogs without a host watchdog.
    QString watchdogOwnerName() const { return watchdogOwner_; }

    // ---- For tests and openers.
    // Number of activations that have run to their end (success or failure).
    int activationCount() const { return activationCount_; }
    // True once closeDialog() ran (Exit, failed activation, a Setting that
    // unloads the dialog, title-bar close); every loop of the dialog ends at
    // its next test.
    bool isClosing() const { return closing_; }
    // True while an ExchangeScope is held.
    bool isBusy() const { return busy_; }
    // True when the dialog's last showing ended by hideDialog() (only hidden,
    // not closing): the opener keeps it loaded for the next opening.  False
    // again once it is shown or closed.
    bool staysLoaded() const { return onlyHidden_; }
    // Whether the present activation (or the last one) read and decoded the
    // configuration (the Setting is refused until then).
    bool configurationRead() const { return configRead_; }

    // Runs ActivateDialog now (or as soon as the current exchange ends).
    void requestActivation();

    // A new reading of the bus began (a search, a result file opened,
    // another COM port): the module this form read may no longer be the one
    // a row names.  Whatever it read counts as unread, and its next showing
    // is one for another module (shownAgain), whichever row it is for.
    void forgetModule();

signals:
    // Emitted at the end of every activation (also a failed one).
    void activationFinished();

protected:
    // ---------------------------------------------------------------
    // Exchange guard (one exchange at a time).  Usage:
    //     ExchangeScope scope(*this);
    //     if (!scope) return;          // another exchange runs: ignore the click
    // Releasing the last scope runs an activation that was requested meanwhile.
    class ExchangeScope {
    public:
        explicit ExchangeScope(ModuleDialog& d);
        ~ExchangeScope();
        ExchangeScope(const ExchangeScope&) = delete;
        ExchangeScope& operator=(const ExchangeScope&) = delete;
        explicit operator bool() const { return owned_; }

    private:
        ModuleDialog& d_;
        bool owned_;
    };

    // ---------------------------------------------------------------
    // The user's turn.  The window takes the user's input as the window
    // system delivers it, also while it waits for the line in the middle of
    // a handler (its text, selection, focus, lists and sliders change then
    // and there).  A handler that sends on the line, opens a modal window,
    // or closes or hides the window is connected through inTurn: raised by
    // the user in the middle of an exchange, it waits its turn and runs
    // right after the exchange (or the pass) under way, in the order the
    // user asked for it, once, with what the window shows then; otherwise
    // it runs at once.  What waits for a window that closes or hides goes
    // with it.
    //     connect(cmdSet, &QPushButton::clicked, this, inTurn([this] { SetButton(); }));
    // A control that ends the status loop (Exit, Close extend, Stop Detect)
    // is connected through stopInTurn: the loop stops at once, and the
    // handler runs in its turn.
    void takeTurn(std::function<void()> work);
    void takeStopTurn(std::function<void()> work);
    template <class Fn>
    auto inTurn(Fn fn)
    {
        return [this, fn] { takeTurn(fn); };
    }
    template <class Fn>
    auto stopInTurn(Fn fn)
    {
        return [this, fn] { takeStopTurn(fn); };
    }

    // ---------------------------------------------------------------
    // Framing.  The module's present checksum setting (lblstatus(3), a copy of
    // the SelectedModule's tosetupchecksum) decides: "Disable" plain, "Enable"
    // with the checksum, any other text sends nothing.
    Framing framing() const;
    bool canSend() const { return framing() != Framing::None; }

    // Sends text [+ checksum] + CR by the framing; false (nothing sent) when
    // the framing is None.  After an earlier command of the module that went
    // unanswered the line goes quiet first; stale input is discarded.  Throws
    // PortError.
    bool sendFramed(const QString& text);

    // One exchange with the module (link/Reply.h): sends text by the
    // framing, then reads until this module's reply of `form` to it has come
    // (its checksum right when on, its address, exactly its form) or its
    // refusal "?AA", for at most limitMs; frames of any other kind are
    // passed over.  Returns the reply without checksum and CR, "" when none
    // came or when it could not be told from another command's late reply,
    // also when asked once more (`again`; never for a form whose reply is
    // not examined): then answerUnclear() says so.  With framing None:
    // nothing sent or read, "" returned.
    QString exchangeUntilCr(const QString& text, const ReplyForm& form, int limitMs = 500,
                            AskAgain again = AskAgain::Yes);
    // The same after the fixed wait: WaitMs(ms), then this module's reply
    // among what has arrived.
    QString exchangeAfterWait(const QString& text, const ReplyForm& form, int ms, AskAgain again = AskAgain::Yes);
    // A value read once in an opening (a setting the window shows and
    // writes from: a configuration, a protocol, a company code, the DI
    // logic, an output's setting): as exchangeUntilCr and exchangeAfterWait,
    // but a reply that a command of the module left silent may have sent
    // late is not taken; the command is asked once more and that answer
    // counts (ExchangeRead::once).
    QString readOnceUntilCr(const QString& text, const ReplyForm& form, int limitMs = 500);
    QString readOnceAfterWait(const QString& text, const ReplyForm& form, int ms);
    // One exchange framed as told (`checksum`), not by the window's framing
    // (a command that follows the row's checksum text): it waits as the
    // window's other exchanges do.  Throws PortError.
    ExchangeOutcome exchangeFramed(const QString& text, bool checksum, const ReplyForm& form, ExchangeRead read);
    // Whether the last exchange's frames could not be told from other
    // commands' replies (its "" is no silence: the module may have taken a
    // write).
    bool answerUnclear() const { return noAnswer_ == NoAnswer::Unclear; }
    // For a Setting that settles a write's answer by reads of its own: what
    // tellNoAnswer() says.
    void setAnswerUnclear(bool unclear) { noAnswer_ = unclear ? NoAnswer::Unclear : NoAnswer::Silent; }
    // Tells why a write has no answer: "Can't find this module, please
    // research again!", that its answer was unclear (answerUnclear()), or
    // that the module did not take the setting (settleNewAddress found it
    // where it was).
    void tellNoAnswer();
    // Sends text + CR without checksum whatever the framing (the Modbus
    // post-send), then reads until CR (500 ms); the reply is not examined.
    void exchangePlainUntilCr(const QString& text, int limitMs = 500);
    // A reader that shows a value of a live state (a reading, a digital
    // state, lamps) tells right after the exchange how the window forgets
    // it: should a frame that no ask explains show later that the reply may
    // have been another device's or another command's (see
    // ExchangeRead::doubted), `forget` runs at once (the box without its
    // value, the lamps unlit, the value unknown for writes) until the next
    // read.
    void forgetWhenDoubted(std::function<void()> forget);
    // The value the last exchange took is shown (`show`) only once the line
    // has been looked at until a frame right behind it could no longer come:
    // by the next exchange, which reads its own reply later than that (so
    // the reads pay no wait of their own), or by lookAtLine.  Where such a
    // frame makes the value unknown, the forget that forgetWhenDoubted set
    // runs and `show` never does; nor does it where the line can no longer
    // tell (another exchange took a value of its kind first).
    void showWhenLookedBehind(std::function<void()> show);
    // The held value is never shown (a user's change of a control it would
    // set: the user acted on what the window showed).
    void forgetHeldValue() { held_ = {}; }
    // What came on the line since the last exchange, looked at before a
    // write starts from a value the window shows; a value held by
    // showWhenLookedBehind is shown then.
    void lookAtLine();

    // WaitMs that returns false when the dialog started closing meanwhile.
    bool waitMs(int ms);

    // ---------------------------------------------------------------
    // Activation.  ActivateDialog runs activationSteps() under the failure
    // path: an ActivationFailure or PortError shows "Can't find this module,
    // please research again!" (Note!, warning) and closes the dialog.
    // While it runs, the buttons of activationButtons() and the Setting
    // are disabled; afterwards they are enabled again (the Setting only when
    // the configuration was read and decoded).  Before its steps the
    // configuration of an earlier activation is forgotten (config, the
    // data-format bits, configurationRead()): a module that is not read this
    // time (no reply, or a checksum text that frames nothing) takes the
    // failure path, whatever an earlier activation read.
    void ActivateDialog();

    // The default sequence:
    //   copySelectedModule()       caption, status labels, oldID, name box,
    //                              address/baud/checksum lists, port settings
    //   openPort()                 open when closed, then waitAfterOpenMs()
    //   readModule()               default: readConfiguration(configWaitMs())
    //   decodeConfiguration()      lblDataformat from config (throws), fixID
    //   readAfterDecode()          default: nothing (protocol, company code...)
    //   consumeWatchdogRequest()   opens Watchdogform for a pending request
    //   finishActivation()         default: nothing (protocol list...)
    // A dialog whose order differs overrides activationSteps() and calls the
    // pieces itself.
    virtual void activationSteps();
    void copySelectedModule();
    void openPort();
    virtual void readModule();
    void readConfiguration(int waitMs);
    void decodeConfiguration();
    virtual void readAfterDecode() {}
    virtual void finishActivation() {}
    // For dialogs that read no configuration (the converter): lets the
    // Setting run once the activation has reached the module.
    void setConfigurationRead(bool read) { configRead_ = read; }

    // A dialog that was only hidden is shown again by its opener, which may
    // show it for another module: runs before the activation.  The window
    // keeps showing what it showed, but what the dialog read of the module
    // it showed before must no longer count as known for a write (outputs,
    // stored values): until this module's reads tell them again, a write
    // that needs them sends nothing, as on a fresh form.  Default: nothing.
    virtual void shownAgain() {}

    // Buttons disabled during the activation and enabled at its end (Exit;
    // the dialogs with an Extend panel add Extend Control and Watchdog).
    virtual QList<QPushButton*> activationButtons() const;
    // Wait after opening a closed port (0 for the basic settings dialog).
    virtual int waitAfterOpenMs() const { return 250; }
    // Wait between ReadConfiguration and taking its reply.
    virtual int configWaitMs() const { return 500; }
    // Line settings for a known baud rate (default "<baud>,n,8,1"; the
    // per-channel RTD dialogs take the parity letter from the data format).
    virtual QString lineSettingsFor(const QString& baud) const;

    // ---------------------------------------------------------------
    // Setting (the Click of cmdset, and Enter in the name box).  The frame's
    // version writes SetModuleName, then WriteConfiguration, framed by the
    // module's present checksum setting.  The name's reply never stops the
    // Setting (writeModuleName).  The configuration counts only when the
    // module acknowledges it ("!"); otherwise judgeWriteReply's message (the
    // INIT-to-GND text for a "?") and settingRefused().  When it is
    // acknowledged: showSettingSuccess, the row rewrite and
    // settingAccepted().  Ignored while the configuration is not read or
    // another exchange runs; refused with a message when the name box holds
    // other than printable ASCII (an empty name is a name: it clears it).
    virtual void BasicSetting();
    // What a successful Setting does to the dialog after the row rewrite
    // (the frame: hideDialog, so that the basic settings dialog stays loaded;
    // dialogs that unload call closeDialog).
    virtual void settingAccepted();
    // What a refused or unanswered Setting does (the frame: stays open).
    virtual void settingRefused() {}
    // The writes between the name and the configuration (default: none; the
    // dialogs with a protocol list: writeProtocolStep).  False stops the
    // Setting (the step has shown why) and settingRefused() follows.
    virtual bool writeBeforeConfiguration() { return true; }
    // TT of the Setting's WriteConfiguration (default: the type code read at
    // activation).
    virtual QString settingTypeField() const { return typeCode(); }
    // Whether Enter in the name box runs the Setting (default yes).
    void setNameEnterRunsSetting(bool on) { enterRunsSetting_ = on; }

    // Pieces of the Setting, for the dialogs that extend it.
    // The start of every Setting; the caller takes the exchange first:
    //     ExchangeScope scope(*this);
    //     if (!beginSetting(scope)) return;
    // False, and nothing sent, while the configuration is not read, the
    // dialog closes or `scope` did not get the exchange (all silently), when
    // settingInputAccepted() refuses (with its message), or when the framing
    // sends nothing.  True: Exit is disabled for the Setting (the caller
    // enables it again or closes) and no protocol is acknowledged yet.
    bool beginSetting(const ExchangeScope& scope);
    // The checks of the user's input in beginSetting (default:
    // checkSettingInput); a dialog with more to choose adds its own.
    virtual bool settingInputAccepted() { return checkSettingInput(); }
    // Validates the name box (printable ASCII, else a message; empty is
    // allowed); true when ok.
    bool checkNameText();
    // checkNameText, the type code read at activation (two hex digits,
    // else "Can't find this module...") and checkBaudChoice: what the
    // Setting needs before it may send anything.
    bool checkSettingInput();
    // Whether the baud list holds one of the eight rates (the row's, the
    // one the module reported, or the user's choice); otherwise says so and
    // returns false: no rate is written on a guess.
    bool checkBaudChoice();
    // SetModuleName with the name box's text (fixed wait 500 ms), its reply
    // kept in Label4.  The reply is never judged and shows nothing: the
    // Setting goes on whatever it is.  Returns (and notes, see noteNameReply)
    // whether the module acknowledged it; an answer lost, late or unclear is
    // settled once the configuration was taken (writeConfiguration: a late
    // acknowledgement, or the name read back as written, takes it).
    // Throws PortError.
    bool writeModuleName();
    // SetModuleName in the long sequences: read until CR (500 ms), kept in
    // Label4, then a pause of 200 ms.  Examined as writeModuleName's (a
    // doubtful answer is asked once more), and likewise never stops the
    // Setting.  Throws PortError.
    bool writeModuleNameUntilCr();
    // For Settings that read the name's reply their own way: notes whether
    // the reply (checksum removed) acknowledges the name.
    void noteNameReply(const QString& bareReply);
    // The answer of a write of the Setting (`text`) that went unanswered
    // within its limit, or whose answer was unclear: its late answer where
    // one came within the line's bound that only it can have sent (a late
    // acknowledgement is the acknowledgement), else "".  The line is let go
    // quiet first, as before the next send.
    QString lateAnswer(const QString& text);
    // A write of the long sequences whose reply is never examined: read until
    // CR (500 ms), kept in Label4, then a pause of 200 ms.  Returns the reply
    // without its checksum.  Throws PortError.
    QString writeUnexamined(const QString& text);
    bool nameAcknowledged() const { return nameAnswer_ == NameAnswer::Acknowledged; }
    // The success notice of a Setting ("Note!", information icon), followed,
    // when the module refused the name's write, by "The module did not
    // accept the new name.", and when it did not acknowledge it otherwise
    // (no answer, or one in doubt, and the name not read back as written),
    // by a note that the name was not acknowledged; then, when the user
    // chose another protocol and the module neither acknowledged it nor
    // reported it (writeProtocol), by "The module did not confirm the new
    // protocol." (each "Note!", warning icon).
    void showSettingSuccess(const QString& text);
    // The tail of the sequences with the soft INIT and the RB step: SendT20
    // and SendI, SetProtocol with `protocolDigit` (each read until CR;
    // writeProtocol: a refused protocol is reported and passed, an
    // unanswered one settled and passed; an empty digit, a protocol the
    // module did not report, leaves it out),
    // 200 ms, WriteConfiguration with TT `tt` (read until CR, or after the
    // fixed 500 ms wait), `pauseMs`, and ~NNRB to the new address only when
    // the module acknowledged the configuration.  Every reply but RB's lands
    // in Label4, the command in ggg.  Returns whether the configuration was
    // acknowledged; a refusal or silence is shown (nothing when the dialog
    // closed meanwhile).  Throws PortError.
    enum class ConfigReading { UntilCr, AfterWait };
    struct SettingFields {
        QString nn, tt, cc, ff;
    };
    bool softInitTail(const QString& protocolDigit, const SettingFields& fields, ConfigReading reading,
                      int pauseMs);
    // WriteConfiguration with the new address NN, baud code CC and FF and the
    // type code read at activation (fixed wait 500 ms); the command is kept
    // in ggg and the reply in Label4.  Returns the reply, not judged.  An
    // answer lost, late or unclear is settled from the module (see
    // settleConfiguration): the reply is then "!" and the address where the
    // module holds what was written, or "" (tellNoAnswer() says why).  Once
    // it was taken, the name and protocol writes before it that went
    // without an answer are settled at the new address
    // (confirmEarlierWrites).  Throws PortError.
    QString writeConfiguration(const QString& nn, const QString& cc, const QString& ff);
    // The same with a TT of the dialog's own; `untilCr`: the reply is read
    // until CR (500 ms) instead of after the fixed wait.
    QString writeConfiguration(const QString& nn, const QString& tt, const QString& cc, const QString& ff,
                               bool untilCr);
    // When the answer to a WriteConfiguration with the new address NN was
    // lost, late or unclear, where the module is, from its own answers to
    // one ReadConfiguration at NN and one at the old address
    // (settleNewAddress): moved when NN answers with the type and format
    // written (`written`: TT, CC and FF) and a baud rate and checksum each
    // as written or as read at the activation (a module may report the
    // ones in force until its reset or power-up), and the old address no
    // longer answers; not taken when the old address still answers with
    // the configuration read at the activation.  Another module at NN,
    // holding anything else, is never taken for this one.
    QString readBackAddress(const QString& nn, const QString& written);
    // After a WriteConfiguration (`text`, its fields `written`: TT, CC and
    // FF) whose answer was lost, late or unclear: its late answer within the
    // line's bound; else, with a new address, readBackAddress; else one
    // ReadConfiguration at the address: done where the module holds what
    // was written (a rate and checksum each as written, or as they were
    // where the rest tells the write was taken: a module may report the
    // ones in force until its reset or power-up), not taken where it holds
    // the old configuration and the write changed what it reports at once.
    // Where only a new rate or checksum was written and it reports the old
    // ones, nothing tells whether it took them: the same write, harmless
    // twice, goes once more (`writeAgain`, only after a write that went
    // unanswered once) and its answer counts; left unanswered again, not
    // taken; answered in doubt, unclear (never a success).
    QString settleConfiguration(const QString& text, const QString& nn, const QString& written,
                                const std::function<QString()>& writeAgain);
    // What one read at an address found of a module whose write may have
    // moved it: nothing, this module (at the new address as moved there, at
    // the old one as it was), or something that does not tell.
    enum class FoundAt { Nothing, ThisModule, Something };
    // Where a module is after a write with the new address NN whose answer
    // was lost, late or unclear, from `readAt` at NN and then at oldID: "!NN"
    // when this module is at NN and nothing answers at the old address (the
    // write was taken); otherwise "", and tellNoAnswer() then tells that the
    // module did not take the setting when it is still at the old address
    // as it was, else that the answer was unclear when anything came, else
    // that the module was not found.  Nothing more is read once the dialog
    // closes.
    QString settleNewAddress(const QString& nn, const std::function<FoundAt(const QString& address)>& readAt);
    QString composeNN() const;          // selected address, two hex digits
    QString composeCC() const;          // baud code of the selected rate
    QString composeFF() const;          // FF from lblDataformat, bit 6 = checksum choice
    QString typeCode() const;           // characters 4 and 5 of config
    // Whether the Setting gives the module a new baud rate or checksum,
    // which it takes at its next power-up: the reboot note.
    bool lineSettingsChanged() const;
    // The success text: with " Please reboot the module" when the Setting
    // gave the module a new baud rate or checksum (lineSettingsChanged), or
    // when `pendingChange` (another change the module takes at its next
    // power-up, such as a new protocol no reset of the Setting put in
    // force).
    QString successText(bool pendingChange = false) const;
    // Judges a write's reply: "!..." accepted; "?..." refused (shows
    // refusedText under "Error message!", error icon); anything else (no
    // reply, garbled) shows "Can't find this module, please research again!".
    // Returns true only for an acknowledgement.
    bool judgeWriteReply(const QString& reply, const QString& refusedText);
    static QString initToGndText();     // the WriteConfiguration refusal text

    // The protocol step of a Setting: judges the reply to SetProtocol.
    // "!..." acknowledged; "?..." refused (shows protocolRefusedText() under
    // "Error message!", error icon); anything else unanswered, nothing shown.
    // The Setting goes on in every case.
    enum class ProtocolReply { Acknowledged, Refused, Unanswered };
    ProtocolReply judgeProtocolReply(const QString& reply);
    // SetProtocol with `digit` (read until CR, or after the fixed wait of
    // 500 ms), its reply in Label4, judged by judgeProtocolReply.  An answer
    // lost, late or unclear is settled once the configuration was taken
    // (writeConfiguration): its late answer within the line's bound, else
    // ReadProtocol: the digit written reads as acknowledged.  Throws
    // PortError.
    ProtocolReply writeProtocol(const QString& digit, bool untilCr);
    // After the Setting's own reset ($AARS, ~NNRB) sent to `aa`: a
    // SetProtocol still unconfirmed (its answers lost, the module reporting
    // another protocol) is read where the module now is: ReadProtocol, and
    // where Modbus was written and nothing answers in ASCII, the Modbus
    // switch frame first (then the ASCII window is closed again).  The
    // protocol written, reported: in force, taken (the row names it).
    // Throws PortError.
    void readProtocolAfterReset(const QString& aa);
    // After the Setting's own reset sent to the old address: a configuration
    // that kept the address and whose answer left it not taken or unclear
    // (`reply` ""), with a new rate or checksum the reset may have put in
    // force, is read where the module now is: still answering at the line
    // settings it had, `reply` stands; silent there and answering at the
    // rate and checksum written with what was written, it took it: "!AA".
    // Throws PortError.
    QString readConfigurationAfterReset(const QString& reply);
    // Its reads: "!AA" where the module answers, at the rate and checksum
    // written only, with what was written; else "".
    QString configurationWhereTheResetLeftIt();
    // The protocol step of the Settings with a protocol list: when the list
    // is enabled, writeProtocol with its index (fixed wait 500 ms).  False
    // only when the dialog closed meanwhile: whatever the module answered,
    // the configuration follows.  Throws PortError.
    bool writeProtocolStep();
    // Shows a protocol digit read at activation in the protocol list: "0"
    // selects "ASCII", "1" "Modbus"; no digit disables the list (the Setting
    // then leaves the protocol alone); any other text leaves the list as it is.
    void showProtocolDigit(const QString& digit);
    // Whether the module took SetProtocol in the present Setting: it
    // acknowledged it, or reported the protocol written (writeProtocol).
    bool protocolAcknowledged() const { return protocolAnswer_ == ProtocolReply::Acknowledged; }
    // The Protocol column's text for the dialogs whose Setting has a
    // protocol step: the protocol list's text once the module acknowledged
    // SetProtocol, else the text the row shows (the module kept its protocol).
    QString settingProtocolText() const;

    // The Protocol column's text: the protocol list's entry; while no entry
    // is selected (the basic settings dialog never fills the list, a module
    // that did not report its protocol) the text the row shows: a Setting
    // that leaves the protocol alone leaves the column alone.
    virtual QString protocolText() const;

    // Rewrites the result row that the SelectedModule's lblRow points to with
    // the panel's values (address, name, protocol list text, baud, checksum,
    // "n,8,1", catalogue description).  When the module did not acknowledge
    // the name in this Setting (nameAcknowledged), the row keeps its Name and
    // Description: they still say what the module holds.
    void rewriteResultRow();

    // ---------------------------------------------------------------
    // Exit (and the title-bar close): ends the status loop (disables the
    // loop-stop control), hides the dialog, sends the Modbus post-send when
    // enabled and the row is "Modbus" (at once, or as soon as a running
    // exchange ends), and closes the dialog.  Once per closing: a click, key
    // or close request that reaches a dialog already exiting does nothing.
    virtual void ExitDialog();
    // Exit of the dialogs with the post-send (digital family and later).
    void setModbusPostSendOnExit(bool on) { postSendOnExit_ = on; }
    // Sends "~" + oldID + "2X041" + CR (never with checksum) when the
    // SelectedModule's protocol reads "Modbus", at the row's own line
    // settings (set before the frame is written); the reply is dropped.
    void modbusPostSend();

    // Closes the dialog: sets the closing flag, disables the loop-stop
    // control, and ends the modal display.  Safe to call from any handler;
    // the object stays valid until its opener destroys it.
    void closeDialog();
    // Ends the modal display without the closing flag: the dialog stays
    // loaded (staysLoaded) and its next show runs the activation again.  A
    // running status loop ends: a hidden dialog does not poll.
    void hideDialog();

    // ---------------------------------------------------------------
    // Status loop.  The loop-stop control's enabled state is the run flag
    // (its objectName is cmdDILOOPstop by default; the analog dialogs name it
    // cmdAILOOPstop through setLoopStopName).  The handler that opens the
    // panel enables it (startLoopFlag) before its first exchange; a stop
    // pressed from then on ends the loop, also one pressed before the loop
    // begins.  runStatusLoop only reads the flag: it calls `pass` under an
    // ExchangeScope, then processes window events, while the control is
    // enabled and the dialog stays open.  A second call while the loop runs
    // returns at once.
    //
    // While a pass waits for the line (a quiet line after an unanswered
    // command, a read whose reply has not begun), the window takes the
    // user's input as it comes (takeTurn).  A click that ends the loop
    // (Exit, the title bar's close, Close extend, Stop Detect, the loop-stop
    // control; with the mouse or by Space) stops the loop at once: the pass
    // sends nothing more and ends (LoopStopped, caught by the loop), and the
    // click's own handler then runs in its turn, before the loop ends (the
    // title bar's close: ExitDialog, once).
    void setLoopStopName(const QString& objectName);
    void runStatusLoop(const std::function<void()>& pass);
    // Thrown by an exchange of a pass once the loop was stopped; the loop
    // (runStatusLoop, or a loop of the dialog's own under a PassScope)
    // catches it.
    class LoopStopped {};
    // A pass of a loop of the dialog's own, as runStatusLoop holds one.
    class PassScope {
    public:
        explicit PassScope(ModuleDialog& d);
        ~PassScope();
        PassScope(const PassScope&) = delete;
        PassScope& operator=(const PassScope&) = delete;

    private:
        ModuleDialog& d_;
        bool outer_;
    };
    // The end of a pass that found the port gone: what the user asked for
    // during it goes with the loop (he is told that the module is gone).
    void passLostThePort();
    // After a pass of a loop of the dialog's own: what the user asked for
    // during it takes its turn, then the window events (runStatusLoop does
    // it after every pass).
    void betweenPasses();
    bool loopRunning() const { return loopActive_; }
    void stopLoop();                    // disables the loop-stop control
    void startLoopFlag();               // enables the loop-stop control
    // A handler's exchange found the port gone: the status loop ends (its
    // next pass would only find the same) and the user is told, once.  Call
    // it from the handler's catch of PortError.
    void portLost();
    // A loop (or the opening of its panel) that the port's loss ended with
    // the panel open: the loop's own button reads as after a stop, so that
    // one press reads the module again.
    virtual void loopEndedByLostPort() {}

    // The start and end of an Extend Control that runs a status loop.  The
    // start disables the Setting and `extendControl`, raises the loop flag
    // (startLoopFlag) and the reader flag (the hidden button whose enabled
    // state lets the panel's reader poll: AIstatus, DI), and disables the
    // name box.  The end, once the loop is over, gives the name box back and
    // lowers the reader flag; the Setting and Extend Control stay disabled
    // until Close extend.
    void beginExtendControl(QPushButton* extendControl, QWidget* readerFlag);
    void endExtendControl(QWidget* readerFlag);
    // The end of an Extend Control that the port's loss cut short (the
    // panel's opening could not reach the module): the loop and reader flags
    // go down and the name box comes back.  With `closePanel` (the design's
    // own narrowing) the dialog is left as Close extend leaves it: the
    // Setting (once the configuration was read) and Extend Control enabled,
    // the panel hidden.  Without it (Detect on a panel already open) the
    // panel stays, and Close extend ends it.  Then the user is told ("Can't
    // find this module...").  Call it with the exchange given back.
    void endExtendControlLost(QWidget* readerFlag, const std::function<void()>& closePanel);

    // ---------------------------------------------------------------
    // Modal windows opened from the dialog: shown through zr::showModal; the
    // dialog's activation runs again once it has closed (unless closing).
    int runModalChild(QDialog& child);

    // ---------------------------------------------------------------
    // Host watchdog.  A dialog with a host watchdog calls enableHostWatchdog
    // in its constructor: it then joins the live owners under `ownerName`
    // (and leaves on destruction), so that the question's Yes and the reset
    // reach it only while it exists.
    void enableHostWatchdog(const QString& ownerName, GivesModelName gives);
    bool hasHostWatchdog() const { return !watchdogOwner_.isEmpty(); }
    // Sends ReadModuleStatus (framing as above), reads until CR (500 ms); when
    // character 5 is one of `timeoutChars` ("4"; "4C" for the 6424H output
    // dialog) sets WDT to "enable" and asks the question.  Returns whether
    // the time-out was reported.  Call it under the caller's ExchangeScope;
    // the question is asked after the exchange.
    bool checkWatchdogTimeout(const QString& timeoutChars = QStringLiteral("4"));
    // The output handlers' test: when WDT reads "enable", asks the question
    // and returns true.
    bool askIfWatchdogTimedOut();
    // Shows the watchdog question (msgForm) with the model name lblstatus(0).
    void askWatchdogQuestion();
    // The Watchdog button: Watchdogform with lblID = oldID (and msgName =
    // tosetupname, untrimmed, when the dialog gives its model name).
    void OpenWatchdog();
    // When lblWDTstatus reads "enable": OpenWatchdog, then lblWDTstatus "".
    void consumeWatchdogRequest();

    // ---------------------------------------------------------------
    // The user's own writes to the outputs and the settings the window shows.
    //
    // The start of an output handler (a lamp click, a slider press): under
    // the exchange it asks the watchdog question when WDT reads "enable";
    // then, with the exchange given back, it lets the activation that the
    // question's closing asked for run (after a Yes it opens the watchdog
    // dialog), so that whatever the handler writes next reaches a module the
    // user has dealt with.  The caller takes the exchange again for its
    // write.  False, with nothing asked, while another exchange runs; false
    // too once the dialog closes.
    bool askWatchdogBeforeWrite();
    // A write whose effect the window shows (a lamp, an option, a box, a
    // slider, a label): true only when the module acknowledged it (its reply
    // of `form`, by default "!AA").  Otherwise `undo` puts the
    // window back as it was, then a refusal ("?") or silence is told
    // (judgeWriteReply's messages), and a vanished port is reported and ends
    // the status loop; with a framing that sends nothing, the window goes
    // back without a message.  Call it under the caller's ExchangeScope;
    // `undo` must send nothing.
    bool writeShown(const QString& command, const std::function<void()>& undo,
                    const ReplyForm& form = ReplyForm::ack());
    // writeShown for a handler whose one write it is: takes the exchange
    // for it.  While another exchange runs (the window's own code raised the
    // handler; the user's click waits its turn), or once the dialog closes,
    // the write is not made: `undo` puts the window back and nothing is sent.
    bool writeShownAlone(const QString& command, const std::function<void()>& undo,
                         const ReplyForm& form = ReplyForm::ack());
    // The same for a command framed by `framing` rather than by the
    // dialog's checksum label (the commands that follow the row's own
    // checksum text).
    bool writeShown(Framing framing, const QString& command, const std::function<void()>& undo,
                    const ReplyForm& form = ReplyForm::ack());
    bool writeShownAlone(Framing framing, const QString& command, const std::function<void()>& undo,
                         const ReplyForm& form = ReplyForm::ack());

    // ---------------------------------------------------------------
    // What this module reported in this opening.  Each value the window
    // shows and may write (a list, a box, a slider, a group of boxes that
    // one read fills) is known once a read's reply set it (markReported) and
    // unknown again when a read of it went unanswered, was refused or could
    // not be used (markUnknown), at every fresh opening, and when a kept
    // form is shown for another module.  A value the user typed or picked
    // himself counts as known (knownWhenUserSets).  An unknown value may
    // stay on screen, but no write carries it and no step starts from it:
    // every write and step asks isReported (or requireReported) first.
    void markReported(const QObject* value, bool reported = true);
    void markUnknown(const QObject* value) { markReported(value, false); }
    bool isReported(const QObject* value) const;
    // True when every one of `values` is known; otherwise tells `message`
    // (title "Error message!", error icon) and returns false.
    bool requireReported(std::initializer_list<const QObject*> values, const QString& message);
    // The user's own text or choice makes the value known.
    void knownWhenUserSets(QLineEdit* box);
    void knownWhenUserSets(QComboBox* list);
    // Everything unknown (the frame calls it at each opening; a dialog may
    // call it when it starts reading afresh).
    void forgetReported();
    // The module the values were reported by: the opening's model name, COM
    // port number, address, baud rate, checksum text, protocol and row.  A
    // kept form shown again for the same module keeps what it read; for
    // another module (or after forgetModule) it forgets it.
    QString selectedModuleKey() const;

    // ---------------------------------------------------------------
    // Writes made per step of a slider (keyboard steps, wheel notches, a
    // click on the track).  A step moves the slider and its box at once;
    // the write follows when no exchange runs, and steps made meanwhile (or
    // queued behind the running write, as a held key's repeats are) are
    // merged: once the reply is in, one write of the value shown follows.
    // So writing ends within one exchange of the user letting the key go,
    // and the window takes input between the writes.  `write` is called
    // without an exchange held, with the value the slider shows then.
    //
    // A `positioned` write carries the position of its own step instead: the
    // steps made while another exchange waits for the line (a loop's read)
    // each keep their write, and these go out after it, in order; steps made
    // while the window is free or the slider's write is under way merge as
    // above.
    void requestStepWrite(const QObject* slider, const std::function<void()>& write, bool positioned = false);
    // Whether a step write of `slider` waits to go out.
    bool stepWritePending(const QObject* slider) const;
    // Drops the pending step writes (a panel that closes, a loading that
    // sets the slider by code), or those of one slider (its write failed).
    void dropStepWrites() { stepWrites_.clear(); }
    void dropStepWrites(const QObject* slider);

    // ---------------------------------------------------------------
    // A fifth row of the status panel: `caption` (the label `captionName`)
    // and the boxed label "lblstatus(4)" beside it, which it returns.  The
    // configuration panel and its rows move one row (kStatusRowTwips) down;
    // what stands below the panel is the caller's to move.
    QLabel* addStatusRow(const QString& captionName, const QString& caption, int captionWidth);
    static constexpr int kStatusRowTwips = 360;

    // ---------------------------------------------------------------
    // Window width in twips (the outer width, as the Extend panel uses it).
    void setWindowWidthTwips(int outerTwips);
    int windowWidthTwips() const { return widthTwips_; }

    // ---------------------------------------------------------------
    // Qt events.
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    // Hidden-field accessors.
    QString config() const;
    void setConfig(const QString& text);
    QString fixID() const;
    QString dataFormatBit(int i) const;

    Host& host_;
    QString oldID;                      // current address, two hex digits

    // Status panel.
    std::array<QLabel*, 4> lblstatus{};
    std::array<QLabel*, 2> Label5{};
    std::array<QLabel*, 8> Label1{};
    QFrame* statusPanel = nullptr;
    QFrame* configPanel = nullptr;

    // Configuration panel.
    QLineEdit* txtname = nullptr;       // "txtname(0)"
    QComboBox* cmbID = nullptr;
    QComboBox* cmbBaudrate = nullptr;
    QComboBox* cmbChecksum = nullptr;
    QPushButton* cmdset = nullptr;
    QPushButton* cmdexit = nullptr;

    // Hidden fields.
    QComboBox* cmbProtocol = nullptr;   // text "ASCII" until a dialog fills it
    QPushButton* cmdLoopStop = nullptr; // cmdDILOOPstop / cmdAILOOPstop
    QLabel* lblConfig = nullptr;        // "config"
    std::array<QLabel*, 8> lblDataformat{};
    QLabel* lblFixID = nullptr;         // "fixID"
    QLabel* ggg = nullptr;              // last WriteConfiguration text
    QLabel* Label4 = nullptr;           // last reply kept by the Setting
    QLabel* WDT = nullptr;
    QLabel* lblWDTstatus = nullptr;

    // Fills the address, baud and checksum lists (and the protocol list when
    // withProtocol); sets the narrow width.  Called by the constructor with
    // the frame's defaults; dialogs may call it again with their own width.
    void LoadDialogLists(int widthTwips = 4020, bool withProtocol = false);

    // The result row the SelectedModule's lblRow points to; -1 when it
    // points to none.
    int resultRow() const;

private:
    // Once the module took the configuration and is at `aa`: the name's
    // write and SetProtocol whose answers were lost, late or unclear are
    // settled by their late answers within the line's bound, else by what
    // the module reports there (ReadModuleName, ReadProtocol): as written,
    // acknowledged.  A Setting that failed reads nothing more.
    void confirmEarlierWrites(const QString& aa);
    // The one exchange behind exchangeUntilCr and exchangeAfterWait.
    QString exchangeRead(const QString& text, const ReplyForm& form, ExchangeRead read);
    // An exchange through the line's record, noting the value it took
    // without an address.
    ExchangeOutcome exchangeOnLine(const QString& text, bool checksum, const ReplyForm& form, ExchangeRead read);
    // The record says the value numbered `taken` may have been another's.
    void valueDoubted(std::uint64_t taken);
    // Shows the held value where the line has been looked behind it.
    void showHeldValue();
    void buildFrame(BaudCaption baudCaption);
    void runQueuedActivation();
    void NameEnterKey();
    void sendPendingPostSend();
    void runStepWrites();
    void scheduleStepWrites();
    // The interrupt of a pass's exchanges: the window events are handled;
    // true once the loop was stopped or the window closes.
    bool waitInPass();
    // The interrupt of every other exchange: the window events are handled
    // (the window's timers once they have waited a while).  Never stops the
    // exchange.
    bool waitInExchange();
    // Whether the window's timers are to run in this wait (noted as run).
    bool windowTimersDue();
    bool loopStopped() const;

    bool closing_ = false;
    bool exiting_ = false;  // Exit's steps run
    bool busy_ = false;
    bool activationPending_ = false;
    bool configRead_ = false;
    bool loopActive_ = false;
    bool inPass_ = false;
    std::unique_ptr<WindowTurn> turn_;     // what the user asked for that waits for the exchange
    bool postSendOnExit_ = false;
    bool enterRunsSetting_ = true;
    // What the module answered to SetProtocol in this Setting, and the
    // digit written ("" when the Setting wrote none).
    ProtocolReply protocolAnswer_ = ProtocolReply::Unanswered;
    QString protocolWritten_;
    // TT, CC and FF of the Setting's WriteConfiguration that kept the
    // address ("" otherwise).
    QString configWritten_;
    // Why the last examined exchange (or a Setting's read-back) has no answer.
    enum class NoAnswer { Silent, Unclear, NotTaken };
    NoAnswer noAnswer_ = NoAnswer::Silent;
    // What the module answered to the name's write in this Setting.
    enum class NameAnswer { Acknowledged, Refused, None };
    NameAnswer nameAnswer_ = NameAnswer::Acknowledged;
    QString nameCommand_;  // the name's write in this Setting
    bool onlyHidden_ = false;
    bool postSendPending_ = false;
    int activationCount_ = 0;
    int widthTwips_ = 4020;
    QString watchdogOwner_;
    GivesModelName givesName_ = GivesModelName::No;
    QPointer<QPushButton> extendControl_;  // the Extend Control of beginExtendControl
    QSet<const QObject*> reported_;
    WindowTimersOnLine timersOnLine_;      // when the window's timers last ran, by the line's time
    // The values last taken without an address and with one: the record's
    // number of each, and how the window forgets it.
    struct TakenValue {
        std::uint64_t id = 0;
        std::function<void()> forget;
    };
    TakenValue addressless_;
    TakenValue addressed_;
    TakenValue* lastTaken_ = nullptr;      // the one the last exchange took
    // The value showWhenLookedBehind holds: the record's number, and how it
    // is shown once the line was looked behind it.
    struct HeldValue {
        std::uint64_t id = 0;
        std::function<void()> show;
    };
    HeldValue held_;
    QString reportedFor_;                  // selectedModuleKey() of the opening the values belong to
    struct StepWrite {
        const QObject* slider = nullptr;
        std::function<void()> write;
    };
    QList<StepWrite> stepWrites_;          // in the order asked
    bool stepWriting_ = false;             // a step write is under way
    bool stepWritesScheduled_ = false;
};

}  // namespace zr
