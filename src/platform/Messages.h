#pragma once
// Message boxes.  Every box the program shows goes through here, so that tests
// can answer them without a real modal box: a test installs a responder that
// records each box and returns the button to press.
#include <QMessageBox>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace zr {

enum class Icon { None, Information, Warning, Error, Question };

struct MessageBoxRecord {
    QString title;
    QString text;
    Icon icon = Icon::None;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

class Messages {
public:
    using Responder = std::function<QMessageBox::StandardButton(const MessageBoxRecord&)>;

    // Shows a box and returns the button pressed.
    static QMessageBox::StandardButton show(QWidget* parent, const QString& title, const QString& text,
                                            Icon icon = Icon::None,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // Convenience: an OK box.
    static void info(QWidget* parent, const QString& title, const QString& text) { show(parent, title, text, Icon::Information); }
    static void warning(QWidget* parent, const QString& title, const QString& text) { show(parent, title, text, Icon::Warning); }
    static void error(QWidget* parent, const QString& title, const QString& text) { show(parent, title, text, Icon::Error); }

    // The standard texts that several windows share.
    static void cantFindModule(QWidget* parent);  // "Can't find this module, please research again!" under "Note!"
    static void moduleRefused(QWidget* parent);   // "The module refused the setting!" under "Error message!"
    // "The module's answer was unclear, please try again!" under "Note!": frames
    // came that could not be told from other commands' replies.
    static void replyUnclear(QWidget* parent);
    // "The module did not take the setting, please try again!" under "Note!":
    // after a write whose answer was lost, late or unclear, the module still
    // answers where it was with what it held.
    static void settingNotTaken(QWidget* parent);

    // Tests: install a responder (nullptr restores real boxes).
    static void setResponder(Responder r);
    static bool hasResponder();
};

// Records every box and answers with a fixed button (Ok, or Yes for questions
// unless told otherwise).  Installs itself for its lifetime.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<MessageBoxRecord> boxes;
    // Button answered to a box that offers Yes/No; Ok otherwise.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // Optional per-box override; when set it decides the answer.
    std::function<QMessageBox::StandardButton(const MessageBoxRecord&)> decide;

    QStringList texts() const;
    void clear() { boxes.clear(); }
};

}  // namespace zr
