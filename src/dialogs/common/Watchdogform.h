#pragma once
// The host watchdog dialog: shows the module's host-watchdog time-out status
// and time, switches the host watchdog on or off with a time in seconds, and
// clears the time-out status (and the marks of the dialog that owns the
// model).  Created for each showing; each of its buttons ends it, after
// telling a write the module did not acknowledge.  A port that has gone is
// reported ("Can't find this module...") and otherwise taken as a module
// that does not answer; a port found closed is opened again first, as the
// opener's own exchanges open it.
#include "link/Reply.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zr {

class Host;
class WindowTurn;

class Watchdogform : public QDialog {
    Q_OBJECT
public:
    explicit Watchdogform(Host& host, QWidget* parent = nullptr);
    ~Watchdogform() override;

    // Set by the opener before showing: the address (two hex digits) and,
    // when the opener gives one, the model name (untrimmed).
    void setLblID(const QString& aa);
    void setMsgName(const QString& name);
    // Written by some output handlers; never read.
    void setMsgID(const QString& name) { msgID_ = name; }
    // How the opener opens a port found closed before an exchange (its
    // device went while the windows stood open, and may be back): the
    // form's exchanges open it so too.  Unset: opened without a wait.  The
    // opener throws PortError when it cannot be opened.
    void setPortOpener(std::function<void()> open) { openPort_ = std::move(open); }

    // Position of the time in the ReadHostWatchdog reply for a model name:
    // 4 when the model number ends in "412", else 5.
    static int timePosition(const QString& modelName);
    // The time field as seconds text: "FF" -> "25.5", "64" -> "10"; no
    // field -> "0".
    static QString timeText(const std::optional<QString>& hexField);
    // VV for a typed time, or empty with the message to show when the time
    // is refused.
    struct TimeCheck {
        QString vv;
        QString message;
    };
    static TimeCheck checkTime(const QString& typed);

    bool activated() const { return activated_; }
    // Whether the port was found gone (the user has been told).
    bool lostPort() const { return lostPort_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the port when it is closed (setPortOpener), then one exchange.
    // Throws PortError.
    QString exchange(const QString& text, const ReplyForm& form);
    void activate();
    void switchWatchdog(const QString& e);
    void reset();
    // Sends a write of on, off or reset, tells a refusal ("?") or silence
    // (also a vanished port), and ends the dialog.  Returns whether the
    // module acknowledged the write ("!").
    bool writeAndClose(const QString& command);
    // Whether the module's checksum text frames a command ("Enable" or
    // "Disable"); otherwise tells the user that nothing can be sent.
    bool framingKnown();
    // Escape and the title bar's close: the dialog ends in its turn.
    void closeInTurn();

    Host& host_;
    // The buttons and the closing wait for an exchange under way.
    std::unique_ptr<WindowTurn> turn_;
    std::function<void()> openPort_;
    QString msgName_;
    QString msgID_;
    bool activated_ = false;
    bool busy_ = false;
    bool closeWaits_ = false;  // a close waits for the exchange under way
    bool lostPort_ = false;
    bool unclear_ = false;  // the last exchange's answer could not be told from another's

    QLabel* lblID = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblTime = nullptr;
    QLineEdit* txtTime = nullptr;
    QPushButton* cmdReset = nullptr;
    QPushButton* cmdOn = nullptr;
    QPushButton* cmdOff = nullptr;
};

}  // namespace zr
