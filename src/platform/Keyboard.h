#pragma once
// The keyboard after a box or a modal window: the window that had it before
// has it again once the box closes.
//
// On X11 the window manager gives the keyboard back (the server's input
// focus) as a box goes, but the toolkit may miss it: a window that is told
// it has the keyboard while a modal window of the program's is still up
// passes it on to that modal window, and when that window goes before the
// window manager has given it the keyboard (a window that hides itself as
// it opens), nothing tells the window that has it.  Its keys reach it, but
// its menu keys and shortcuts (which work only in the active window) do
// nothing until a mouse click.  The toolkit may also be told, late, that
// the keyboard came to such a window after it had gone; from the first box
// on, a window that has gone is never left holding the keyboard.
#include <QPointer>

class QWidget;

namespace zr {

// Makes `window` (visible, and blocked by no modal window) the one that has
// the keyboard: where the window system gives it the keyboard already, the
// toolkit is told so; otherwise it is asked for the window.
void giveKeyboardBack(QWidget* window);

// Remembers the window that has the keyboard (where none has, the window
// of `owner`, the box's owner) and gives it back when it goes out of scope
// (around a box's or a modal window's exec()).
class KeyboardReturn {
public:
    explicit KeyboardReturn(QWidget* owner);
    ~KeyboardReturn();
    KeyboardReturn(const KeyboardReturn&) = delete;
    KeyboardReturn& operator=(const KeyboardReturn&) = delete;

private:
    QPointer<QWidget> had_;
};

}  // namespace zr
