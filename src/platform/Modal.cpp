/*
 * Runs a dialog through exec(), or shows it and lets an installed hook drive it instead. Either
 * way the dialog stays listed until its call returns, and a nested call for it only raises the
 * window.
 */
#include "platform/Modal.h"

#include "platform/Keyboard.h"
#include "platform/WindowPlace.h"

#include <QDialog>
#include <QSet>

namespace zr {

namespace {
ModalHook& hook()
{
    static ModalHook h;
    return h;
}

// The dialogs whose showModal is on the stack.
QSet<const QDialog*>& showing()
{
    static QSet<const QDialog*> s;
    return s;
}

}  // namespace

bool isShowingModal(const QDialog& dialog) { return showing().contains(&dialog); }

void hideAsItOpens(QWidget& window)
{
    window.setAttribute(Qt::WA_DontShowOnScreen, true);
    // Queued, so that it runs after the show handling has returned. The window is also the context
    // object: if it is destroyed first, the call is dropped and the captured reference is never
    // used.
    QMetaObject::invokeMethod(
        &window,
        [&window] {
            window.hide();
            window.setAttribute(Qt::WA_DontShowOnScreen, false);
        },
        Qt::QueuedConnection);
}

void bringToFront(QWidget& window)
{
    if (!window.isVisible())
        return;
    window.raise();
    window.activateWindow();
}

int showModal(QDialog& dialog)
{
    if (isShowingModal(dialog)) {
        bringToFront(dialog);
        // Neither QDialog::Rejected (0) nor Accepted (1), so a caller can tell the refusal apart.
        return -1;
    }
    showing().insert(&dialog);
    keepOnScreen(&dialog);
    // Unlists the dialog on both ways out, after `back` has returned the keyboard.
    struct Release {
        const QDialog* d;
        ~Release() { showing().remove(d); }
    } release{&dialog};
    if (!hook()) {
        KeyboardReturn back(dialog.parentWidget());
        return dialog.exec();
    }
    // Copy: the hook may install another hook for nested dialogs.
    ModalHook h = hook();
    dialog.setModal(true);
    dialog.show();
    h(dialog);
    if (dialog.isVisible())
        dialog.hide();
    return dialog.result();
}

void setModalHook(ModalHook h) { hook() = std::move(h); }
bool hasModalHook() { return static_cast<bool>(hook()); }

// The old hook is saved before the body replaces it; nested scopes must end in reverse order.
ScopedModalHook::ScopedModalHook(ModalHook h) : previous_(hook()) { hook() = std::move(h); }
ScopedModalHook::~ScopedModalHook() { hook() = std::move(previous_); }

}  // namespace zr
