#pragma once
// The frame a window manager will draw around a window, asked before the
// window is on the screen.
//
// On X11 a window's frame is known only once the window manager has framed
// it, after the window is shown: a window placed by its frame (centred on
// the screen, kept inside it) would be placed with no frame and moved once
// the frame is told, a hop the user sees.  A window manager that follows the
// desktop's common rules (openbox, metacity and icewm among them) tells the
// frame it will give a window before the window is shown when it is asked
// (_NET_REQUEST_FRAME_EXTENTS): it sets the window's _NET_FRAME_EXTENTS.
#include <QMargins>
#include <QtGlobal>

#include <functional>
#include <optional>

class QObject;
class QWindow;

namespace zr {

// The frame the window manager has told for `window` (on X11 its
// _NET_FRAME_EXTENTS, set when it frames the window or answers the request
// below), also before the window is on the screen; nothing where it has
// told none or the platform is not X11.
std::optional<QMargins> FrameTold(QWindow* window);

// Calls `told` from the program's event loop, while `context` lives,
// whenever the window manager tells `window`'s frame anew (on X11 a change
// of its _NET_FRAME_EXTENTS), also before the window is on the screen: the
// toolkit has no event for it.  Nothing where the platform is not X11.
void WatchFrameTold(QWindow* window, QObject* context, std::function<void()> told);

// The frame the window manager will give `window` (created, not yet on
// the screen), in the window's own pixels; nothing where the platform is
// not X11, no window manager runs (one that has ended may have left its
// lists behind), the one that runs does not offer the request, or it gives
// no answer within a guard of half a second.  Waits for the answer on a
// connection of its own: no event of the program's is handled meanwhile.
// `late`, when given, is set to whether the request went out and its answer
// did not come within the guard (a busy window manager may still answer the
// next one in time), as against a request that was not sent at all.
std::optional<QMargins> AskFrameBeforeShow(QWindow* window, bool* late = nullptr);

// Whether the window manager has put `window` on the screen once it has
// dealt with everything that reached it before this call (the program's
// request to show the window among it): on X11 it is asked for the frame of
// a window of the program's own that nothing else touches, which it answers
// in turn, and the window's state is looked at once the answer has come.
// Nothing where the platform is not X11, no window manager runs, the one
// that runs does not offer the request, or it gives no answer within the
// guard of half a second (the wait as AskFrameBeforeShow's).
std::optional<bool> ShownByManager(QWindow* window);

// The window that has the keyboard as the window system sees it (on X11 the
// server's input focus): its id, 0 where none has it; nothing where the
// platform does not tell.
std::optional<quintptr> KeyboardFocusWindow();

// Tells the toolkit that `window` has the keyboard, as the window system
// tells it when the keyboard comes to a window (on X11 a FocusIn event of
// the server's form, sent to the program itself): for a window that has it
// when the toolkit missed the telling.  False where the platform has no
// such event.
bool TellKeyboardFocus(QWindow* window);

}  // namespace zr
