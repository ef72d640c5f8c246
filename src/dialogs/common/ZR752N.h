#pragma once
// The dialog of the addressable RS-232 to RS-485 converters (7521, 7522,
// 7523, 7527 and their D variants).  Built on the module dialog frame, but
// it speaks the converter's own commands: its Setting gives the converter a
// new address, checksum setting and bus baud rate; its Extend panel reads and
// writes the identification string and the device port's settings and
// delimiter, sends a test text and reads the converter's buffer.  It reads
// nothing at activation and has no status loop and no host watchdog.
#include "dialogs/common/ModuleDialog.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QWidget;

namespace zr {

class ZR752N : public ModuleDialog {
    Q_OBJECT
public:
    explicit ZR752N(Host& host, QWidget* parent = nullptr);

protected:
    QList<QPushButton*> activationButtons() const override;
    void activationSteps() override;
    void BasicSetting() override;
    // The converter's Setting sends no name and no type code: only its baud
    // rate must be one of the eight.
    bool settingInputAccepted() override { return checkBaudChoice(); }
    QString protocolText() const override { return QStringLiteral("ASCII"); }

private:
    enum class Ack { Acknowledged, Refused, NoReply };
    static Ack ackOf(const QString& reply);
    void reportFailure(Ack ack);
    // When the answer to its new address NN was lost, late or unclear,
    // where the converter is, from one read of its identification at NN and
    // one at the old address: "!NN" when it answers at NN and no longer at
    // the old address, else "" (settleNewAddress: tellNoAnswer() then says
    // why).
    QString readBackConverterAddress(const QString& nn);
    // The same for the address command that keeps the address (`text`):
    // its late answer within the line's bound, else "!AA" where the
    // converter answers a read of its identification there, else "".
    QString confirmAddressKept(const QString& text);
    // A write that changes how the converter hears (its checksum, its
    // rate), whose answer was lost, late or unclear: a read of its
    // identification at NN as the write made it hear (`checksumOn`, the
    // line `settings`) tells it was taken ("!NN"); else `askAgain` writes it
    // once more as it heard before, and that answer counts.
    QString confirmHeard(const QString& nn, bool checksumOn, const QString& settings,
                         const std::function<QString()>& askAgain);
    // The checksum write `text` that keeps the converter's checksum, whose
    // answer was lost, late or unclear: its late answer within the line's
    // bound; else the write once more (the same setting twice changes
    // nothing further), and that answer counts.
    QString confirmChecksumKept(const QString& text);
    // The Setting's row when the converter took its new address: `taken`
    // writes were acknowledged (1 the address, 2 also the checksum, 3 all);
    // what it did not take keeps the row's old text.
    void rewriteTakenRow(int taken);
    // A sequence of writes that stopped after `taken` acknowledged ones (at
    // least one): says which the converter took and which not, `ack` being
    // the answer to writes[taken].  The first `unnamed` writes changed
    // nothing (an address kept): they are not named as taken.
    static QString partialText(const QStringList& writes, int taken, Ack ack, int unnamed = 0);
    void reportPartial(const QStringList& writes, int taken, Ack ack, int unnamed = 0);
    // Whether the module's checksum status frames a command ("Enable" or
    // "Disable"); otherwise tells the user that nothing can be sent.
    bool framingKnown();
    // A read of the panel: the converter's reply of `form` (checksum and CR
    // removed), or "" when none came or nothing was sent.
    QString readPanel(const QString& text, const ReplyForm& form);
    // The panel's checks of the typed fields; true when all can be sent.
    bool checkDelimiter(const QString& d);
    bool checkExtendedFields();

    void ExtendControl();
    void ExtendedSetting();
    void SendData();
    void ReadBuffer();
    void ClearReadBuffer();
    void CloseExtend();
    void fillPanelLists();
    void setExtended(bool on);

    QPushButton* cmdControl = nullptr;
    QWidget* extendPanel = nullptr;
    QLabel* Label5_2 = nullptr;  // "ID: AA's configurate:"
    QLineEdit* txtIDstring = nullptr;
    QComboBox* cmbBaudrateset = nullptr;
    QComboBox* cmbDatabitset = nullptr;
    QComboBox* cmbParityset = nullptr;
    QComboBox* cmbStopbitset = nullptr;
    QLineEdit* txtDelimiter = nullptr;
    QPushButton* cmdExtSet = nullptr;
    QLineEdit* txtSenddata = nullptr;
    QPushButton* cmdSenddata = nullptr;
    QLabel* lblReceivedata = nullptr;
    QPushButton* cmdextralexit = nullptr;
    QPushButton* cmdReadBuffer = nullptr;
    QPushButton* cmdClearReadbuffer = nullptr;
    QTextEdit* txtReceiveBuffer = nullptr;
};

}  // namespace zr
