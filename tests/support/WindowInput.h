#pragma once
// The user's input as a desktop delivers it: the window system hands each
// mouse press, key and close request to the top-level window (its QWindow),
// at a point of that window, and the application passes it on to the widget
// Qt picks there (the child under the pointer, the widget that took the
// press for its release, the one with the focus for a key).  Here each event
// goes the platform's own way (QWindowSystemInterface), queued as the
// platform's event reader queues what the X server sends, and is taken at
// the program's next processing of window events.  Nothing is sent straight
// to a widget.
#include <QPointF>
#include <QString>
#include <Qt>

#include <optional>
#include <vector>

class QWidget;

namespace wintest {

// A left press at a point of `control` (its centre unless given), in
// coordinates of the control.  Each press comes a second after the last by
// the events' own clock, so that two clicks at one place are never taken
// for a double click.
void press(QWidget* control, std::optional<QPointF> at = std::nullopt);
// The left button let go at a point of `control` (its centre unless given;
// a point outside it is a release off the control).
void release(QWidget* control, std::optional<QPointF> at = std::nullopt);
// A press and a release at the control's centre.
void click(QWidget* control);
// `count` clicks at the control's centre, each pressed `apartMs` after the
// last by the events' own clock: within the desktop's double-click interval
// the second is a double click (and the third a press again), as a user's
// quick clicks come.
void clicks(QWidget* control, int count, int apartMs);

// Whether input made here still waits for the window system to hand it
// over (it is handed over at the next event processing, after any timer
// already due).
bool inputQueued();

// The wheel turned over the control's centre by `angle` eighths of a degree
// (120 a notch; positive away from the user).
void wheel(QWidget* control, int angle);

// A key pressed or let go on the window of `anyInWindow`; it reaches the
// widget that has the window's focus.  Shift+Tab is Qt::Key_Backtab with
// the Shift modifier, as the platform reports it.
void keyPress(QWidget* anyInWindow, Qt::Key key, const QString& text = {},
              Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void keyRelease(QWidget* anyInWindow, Qt::Key key, const QString& text = {},
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A key pressed and let go.
void type(QWidget* anyInWindow, Qt::Key key, const QString& text = {},
          Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A key of a typed line.
struct Key {
    Qt::Key key;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
// The keys of a typed line: "Tab", "S-Tab" (Shift+Tab), "Space", and any
// other word typed character by character ("+0.25").
std::vector<Key> keysOf(const QString& line);
void type(QWidget* anyInWindow, const Key& key);

// The input queued so far taken at once, in the middle of whatever runs now
// (as the event processing that met it takes it), and nothing else: what it
// posts waits for the next processing.
void takeNow();

// The title bar's close (the window manager's close button, Alt+F4) on the
// window of `anyInWindow`.
void closeRequest(QWidget* anyInWindow);

}  // namespace wintest
