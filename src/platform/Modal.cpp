#include "platform/Modal.h"

#include <QDialog>

namespace zr {

namespace {
ModalHook& hook()
{
    static ModalHook h;
    return h;
}
}  // namespace

int showModal(QDialog& dialog)
{
    if (!hook())
        return dialog.exec();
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

ScopedModalHook::ScopedModalHook(ModalHook h) : previous_(hook()) { hook() = std::move(h); }
ScopedModalHook::~ScopedModalHook() { hook() = std::move(previous_); }

}  // namespace zr
