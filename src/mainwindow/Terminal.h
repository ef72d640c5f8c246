#pragma once
// The command terminal: the user types one raw request (an ASCII command,
// with or without its checksum, or a Modbus RTU frame as hex byte pairs, to
// which the CRC-16 is appended) and sees the module's reply.  Every exchange
// first sets the chosen baud rate and parity on the host's port, and is added
// to the log.
//
// The main window owns it and shows it with showModal.  Showing it opens the
// port when it is closed; when that fails the terminal reports it and only
// hides: it keeps its log and choices for the next opening.  Exit and the
// title bar unload it: unloaded() then reads true and the owner discards it,
// so that the next opening starts afresh.
#include "settings/Host.h"

#include <QDialog>
#include <QString>
#include <array>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class Terminal : public QDialog {
    Q_OBJECT
public:
    explicit Terminal(zr::Host& host, QWidget* parent = nullptr);

    // True once Exit or the title bar closed the terminal.
    bool unloaded() const { return unloaded_; }

    // Opens the port when it is closed.  On failure shows the reason under
    // "Error!!", hides the terminal (keeping it loaded) and returns false.
    bool activate();
    // Whether the last activation could not open the port (and told so).
    bool activationFailed() const { return activationFailed_; }

    // Runs one exchange with the text of txtSend (Run, or Enter in txtSend),
    // opening the port first when it finds it closed.
    void run();

    // The log exactly as written: per exchange "--> ", the command as typed,
    // CR LF, the reply box's text, CR LF.
    QString log() const { return log_; }

    // The port settings text of the choices ("9600,n,8,1"); empty when the
    // baud box shows no entry of its list.
    QString lineSettings() const;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void exchangeAscii(const QString& typed);
    void exchangeModbus(const QString& frameText);
    void appendLog(const QString& typed, const QString& reply);
    void toCapitals(const QString& text);

    zr::Host& host_;
    bool unloaded_ = false;
    bool busy_ = false;
    bool activationFailed_ = false;
    QString log_;

    QLineEdit* txtSend_ = nullptr;
    QLineEdit* txtReceive_ = nullptr;
    QPlainTextEdit* txtMsg_ = nullptr;
    QComboBox* cmbBaudrate_ = nullptr;
    QRadioButton* optModbusOff_ = nullptr;
    QRadioButton* optModbusOn_ = nullptr;
    QRadioButton* optNone_ = nullptr;
    QRadioButton* optEven_ = nullptr;
    QRadioButton* optOdd_ = nullptr;
    QRadioButton* optCheckyes_ = nullptr;
    QRadioButton* optCheckno_ = nullptr;
    QPushButton* Command1_ = nullptr;
    QPushButton* Command2_ = nullptr;
    // The Modbus send panel's own copy, never shown.
    QLineEdit* txtTimeOut_ = nullptr;
    std::array<QLineEdit*, 2> txtSendMCRC_{};
    QLineEdit* ok_ = nullptr;
    QLineEdit* Error_ = nullptr;
};
