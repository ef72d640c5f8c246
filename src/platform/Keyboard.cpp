#include "platform/Keyboard.h"

#include "platform/WindowFrame.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace zr {

namespace {

// The window that had the keyboard when a box or modal window last opened.
QPointer<QWidget>& lastActive()
{
    static QPointer<QWidget> w;
    return w;
}

// Whether the window with this id is one of the program's (shown or not).
bool ours(quintptr id)
{
    const QWindowList all = QGuiApplication::allWindows();
    return std::any_of(all.cbegin(), all.cend(), [id](const QWindow* w) { return w->handle() && w->winId() == id; });
}

void takeBack(QWidget* window, bool ask)
{
    if (!window || !window->isVisible())
        return;
    QWindow* handle = window->windowHandle();
    if (!handle || QGuiApplication::focusWindow() == handle)
        return;
    // A modal window still up has the keyboard; when it closes, it gives
    // the keyboard back itself.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
        return;
    const std::optional<quintptr> focus = KeyboardFocusWindow();
    if (focus && *focus == handle->winId()) {
        // The window system gives the window the keyboard and the toolkit
        // was not told (or was told of another window since).
        TellKeyboardFocus(handle);
    } else if (ask && (!focus || *focus == 0 || ours(*focus))) {
        // No window has it, or a window of the program's that has gone:
        // the window is asked for.  One of another program's (the user
        // went there meanwhile) keeps it.
        window->activateWindow();
    }
}

// The window the toolkit takes for the one with the keyboard may be a
// window that has gone: the window system told it the keyboard came to a
// window that was hidden meanwhile (a modal window that closed as it
// opened), and nothing told of the window the keyboard went to next.  Then
// the window that has the keyboard is told (or, where none has, the one
// that had it last is asked for).
void watchGoneFocus()
{
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* now) {
        if (now && !now->isVisible())
            QTimer::singleShot(0, qApp, [] {
                QWindow* stale = QGuiApplication::focusWindow();
                if (!stale || stale->isVisible())
                    return;
                const std::optional<quintptr> focus = KeyboardFocusWindow();
                const QWindowList all = QGuiApplication::allWindows();
                for (QWindow* w : all)
                    if (focus && *focus != 0 && w->isVisible() && w->handle() && w->winId() == *focus) {
                        TellKeyboardFocus(w);
                        return;
                    }
                if (focus && *focus != 0 && !ours(*focus))
                    return;  // another program's window has it
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->activateWindow();
                else if (QWidget* last = lastActive())
                    last->activateWindow();
            });
    });
}

}  // namespace

void giveKeyboardBack(QWidget* window)
{
    if (!window)
        return;
    takeBack(window, true);
    // Once what the closing queued has run (the toolkit's own hiding of the
    // box, the window manager's answers that came meanwhile), once more.
    QTimer::singleShot(0, window, [w = QPointer<QWidget>(window)] { takeBack(w, false); });
}

KeyboardReturn::KeyboardReturn(QWidget* owner)
    : had_(QApplication::activeWindow() ? QApplication::activeWindow() : owner ? owner->window() : nullptr)
{
    watchGoneFocus();
    if (had_)
        lastActive() = had_;
}

KeyboardReturn::~KeyboardReturn() { giveKeyboardBack(had_); }

}  // namespace zr
