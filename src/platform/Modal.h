#pragma once
// Showing a window modally.  In the program this is QDialog::exec(); a test
// installs a hook that drives the window while it is "open" and then closes it.
#include <functional>

class QDialog;

namespace zr {

using ModalHook = std::function<void(QDialog&)>;

// Shows the dialog modally and returns exec()'s result.  With a hook
// installed, the dialog is shown (not exec'd), the hook runs, and the result
// is the dialog's result() after the hook.
int showModal(QDialog& dialog);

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
