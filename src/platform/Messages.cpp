/*
 * Builds a message box and runs it until it is closed or, while a responder is installed, hands
 * that a record of the box and returns its answer without making a window. The shared texts take
 * the same path, so a responder sees them too. The recorder is such a responder: it installs
 * itself when constructed and brings real boxes back when destroyed.
 */
#include "platform/Messages.h"

#include "platform/Keyboard.h"
#include "platform/WindowPlace.h"

#include <QStringList>

namespace zr {

namespace {
Messages::Responder& responder()
{
    static Messages::Responder r;
    return r;
}
}  // namespace

QMessageBox::StandardButton Messages::show(QWidget* parent, const QString& title, const QString& text, Icon icon,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    // The record carries neither the parent nor the default button, so a responder can't tell what
    // was passed for them.
    if (responder())
        return responder()(MessageBoxRecord{title, text, icon, buttons});
    // Declared before the box: gives the keyboard back once the box has gone.
    KeyboardReturn back(parent);
    QMessageBox box(parent);
    keepOnScreen(&box);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    box.setStandardButtons(buttons);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void Messages::cantFindModule(QWidget* parent)
{
    show(parent, "Note!", "Can't find this module, please research again!", Icon::Warning);
}

void Messages::moduleRefused(QWidget* parent)
{
    show(parent, "Error message!", "The module refused the setting!", Icon::Error);
}

void Messages::replyUnclear(QWidget* parent)
{
    show(parent, "Note!", "The module's answer was unclear, please try again!", Icon::Warning);
}

void Messages::settingNotTaken(QWidget* parent)
{
    show(parent, "Note!", "The module did not take the setting, please try again!", Icon::Warning);
}

void Messages::setResponder(Responder r) { responder() = std::move(r); }
bool Messages::hasResponder() { return static_cast<bool>(responder()); }

MessageRecorder::MessageRecorder()
{
    Messages::setResponder([this](const MessageBoxRecord& rec) {
        // Recorded before `decide` runs, so the override finds this box as boxes.back().
        boxes.push_back(rec);
        if (decide)
            return decide(rec);
        // Yes|No gets `answer`, Ok|Cancel gets Ok. Retry|Cancel would get Ok as well, a button it
        // does not offer, so such a box needs `decide`.
        if (rec.buttons.testFlag(QMessageBox::Yes))
            return answer;
        return QMessageBox::Ok;
    });
}

// The installed lambda holds `this`, so it must go with the recorder. A responder set earlier is
// not restored.
MessageRecorder::~MessageRecorder() { Messages::setResponder(nullptr); }

QStringList MessageRecorder::texts() const
{
    QStringList out;
    for (const auto& b : boxes)
        out << b.text;
    return out;
}

}  // namespace zr
