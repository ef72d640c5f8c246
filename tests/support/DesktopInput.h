#pragma once
// The user's input handed to a window as a desktop hands it: the window
// system's event goes to the top-level window (its QWindow), queued, and is
// taken at the next event processing, where Qt hands it on to the widget it
// picks (the child under the pointer, the widget that took the press, the
// focus widget).  Never sent to a widget directly.
#include <QEvent>
#include <QPointF>
#include <QString>

#include <optional>

class QWidget;

namespace deskinput {

// The left button pressed, or let go, at `at` in `w`'s coordinates (its
// centre by default), in w's window.
void press(QWidget* w, std::optional<QPointF> at = std::nullopt);
void release(QWidget* w, std::optional<QPointF> at = std::nullopt);
// Pressed and let go at w's centre.
void click(QWidget* w);

// A key pressed or let go in `window`'s window (its focus widget takes it).
void key(QWidget* window, QEvent::Type type, Qt::Key key, const QString& text = {});

// The title bar's close of `window` (the close button, Alt+F4: the window
// manager's request to close it).
void closeRequest(QWidget* window);

}  // namespace deskinput
