#pragma once
// Showing a window modally.  In the program this is QDialog::exec(); a test
// installs a hook that drives the window while it is "open" and then closes it.
#include <functional>

class QDialog;
class QWidget;

namespace zr {

using ModalHook = std::function<void(QDialog&)>;

// Shows the dialog modally and returns exec()'s result.  With a hook
// installed, the dialog is shown (not exec'd), the hook runs, and the result
// is the dialog's result() after the hook.
int showModal(QDialog& dialog);

// Whether showModal of this dialog is on the stack: it is open, or it was
// closed while one of its handlers still waits (the window is then hidden
// but its exec() has not returned yet).  Such a window must not be shown
// again nor deleted; showModal refuses it (returns -1).
bool isShowingModal(const QDialog& dialog);

// Hides a window from its own show handling (its showEvent), before it is
// on the screen: the window system is never asked to show it this time, and
// a modal showing of it ends.  (The toolkit puts a window on the screen once
// its show handling has returned, whatever that did; one hidden only then
// may stay on the screen: a busy window manager maps a window that the
// program took back in the same instant.)  Shown again, it shows as usual.
void hideAsItOpens(QWidget& window);

// Brings a window to the front when it is visible; a hidden one stays hidden.
void bringToFront(QWidget& window);

// Tests: the hook receives every dialog that showModal opens.
void setModalHook(ModalHook hook);
bool hasModalHook();

// Installs a hook for its lifetime and restores the previous one afterwards.
class ScopedModalHook {
public:
    explicit ScopedModalHook(ModalHook hook);
    ~ScopedModalHook();
    ScopedModalHook(const ScopedModalHook&) = delete;
    ScopedModalHook& operator=(const ScopedModalHook&) = delete;

private:
    ModalHook previous_;
};

}  // namespace zr
