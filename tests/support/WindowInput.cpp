/*
 * Turns test input into window-system events on the top-level window of a given widget. Mouse
 * presses and releases meet in one helper, and key events in another; both look the window up
 * first and queue nothing when there is none. Mouse and wheel events take their times from one
 * shared clock, so their order and spacing do not depend on how fast the test runs. Queued input
 * reaches the widgets when window events are next processed, or at once through takeNow.
 */
#include "tests/support/WindowInput.h"

#include <QRectF>
#include <QWidget>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace wintest {

namespace {

using Queued = QWindowSystemInterface::AsynchronousDelivery;

// The top-level window of a widget (null, and the test fails, when it has
// none: it was never shown).
QWindow* windowOf(QWidget* w)
{
    QWindow* window = w ? w->window()->windowHandle() : nullptr;
    // EXPECT records the failure but does not leave the function, so each caller still checks for
    // null before using the window.
    EXPECT_NE(window, nullptr) << "the widget's window is not shown";
    return window;
}

// The events' own clock: each press or release a second after the last
// unless told otherwise.
ulong nextMouseTime(ulong afterMs = 1000)
{
    // Static, so the time runs on across calls and tests in the process and never starts again at
    // zero.
    static ulong t = 0;
    t += afterMs;
    return t;
}

void mouse(QWidget* control, std::optional<QPointF> at, QEvent::Type type, ulong afterMs = 1000)
{
    QWindow* window = windowOf(control);
    if (!window)
        return;
    // QRectF gives the true middle: a control of 100x20 yields (50, 10), where the integer QRect
    // would give (49, 9).
    const QPointF inControl = at.value_or(QRectF(control->rect()).center());
    const QPointF local = control->mapTo(control->window(), inControl);
    const QPointF global = control->mapToGlobal(inControl);
    // The platform speaks in its own pixels.
    const bool pressing = type == QEvent::MouseButtonPress;
    // The held buttons are those after the event: left for a press, none for a release. The
    // changed button is the left one in both.
    QWindowSystemInterface::handleMouseEvent<Queued>(window, nextMouseTime(afterMs),
                                                     QHighDpi::toNativeLocalPosition(local, window),
                                                     QHighDpi::toNativeGlobalPosition(global, window),
                                                     pressing ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type);
}

void key(QWidget* anyInWindow, QEvent::Type type, Qt::Key k, const QString& text, Qt::KeyboardModifiers modifiers)
{
    if (QWindow* window = windowOf(anyInWindow))
        QWindowSystemInterface::handleKeyEvent<Queued>(window, type, k, modifiers, text);
}

}  // namespace

void press(QWidget* control, std::optional<QPointF> at) { mouse(control, at, QEvent::MouseButtonPress); }

void release(QWidget* control, std::optional<QPointF> at) { mouse(control, at, QEvent::MouseButtonRelease); }

void click(QWidget* control)
{
    press(control);
    release(control);
}

void clicks(QWidget* control, int count, int apartMs)
{
    // Each release 10 ms after its press.
    const int held = std::min(10, apartMs / 2);
    // With apartMs 200, held is 10: the first press comes 1000 ms after the last event, its
    // release 10 ms later, the next press 190 ms after that, so presses stand 200 ms apart. With
    // apartMs 10, held shrinks to 5.
    for (int i = 0; i < count; ++i) {
        mouse(control, std::nullopt, QEvent::MouseButtonPress, i == 0 ? 1000 : ulong(apartMs - held));
        mouse(control, std::nullopt, QEvent::MouseButtonRelease, ulong(held));
    }
}

bool inputQueued() { return QWindowSystemInterface::windowSystemEventsQueued() > 0; }

void wheel(QWidget* control, int angle)
{
    QWindow* window = windowOf(control);
    if (!window)
        return;
    const QPointF inControl = QRectF(control->rect()).center();
    const QPointF local = control->mapTo(control->window(), inControl);
    const QPointF global = control->mapToGlobal(inControl);
    // The pixel delta is left empty, so the turn is told by the vertical angle alone.
    QWindowSystemInterface::handleWheelEvent(window, nextMouseTime(), QHighDpi::toNativeLocalPosition(local, window),
                                             QHighDpi::toNativeGlobalPosition(global, window), QPoint(),
                                             QPoint(0, angle));
}

void keyPress(QWidget* anyInWindow, Qt::Key k, const QString& text, Qt::KeyboardModifiers modifiers)
{
    key(anyInWindow, QEvent::KeyPress, k, text, modifiers);
}

void keyRelease(QWidget* anyInWindow, Qt::Key k, const QString& text, Qt::KeyboardModifiers modifiers)
{
    key(anyInWindow, QEvent::KeyRelease, k, text, modifiers);
}

void type(QWidget* anyInWindow, Qt::Key k, const QString& text, Qt::KeyboardModifiers modifiers)
{
    keyPress(anyInWindow, k, text, modifiers);
    keyRelease(anyInWindow, k, text, modifiers);
}

std::vector<Key> keysOf(const QString& line)
{
    std::vector<Key> keys;
    for (const QString& word : line.split(' ', Qt::SkipEmptyParts)) {
        if (word == "Tab") {
            keys.push_back({Qt::Key_Tab, "\t"});
        } else if (word == "S-Tab") {
            keys.push_back({Qt::Key_Backtab, {}, Qt::ShiftModifier});
        } else if (word == "Space") {
            keys.push_back({Qt::Key_Space, " "});
        } else {
            // "+0.25" gives Plus, 0, Period, 2, 5. For Latin letters and digits the Qt key code
            // equals the capital's character code, so "m" becomes Key_M while its text stays "m".
            for (const QChar c : word) {
                const Qt::Key k = c == '+'   ? Qt::Key_Plus
                                  : c == '-' ? Qt::Key_Minus
                                  : c == '.' ? Qt::Key_Period
                                             : Qt::Key(c.toUpper().unicode());
                keys.push_back({k, QString(c)});
            }
        }
    }
    return keys;
}

void type(QWidget* anyInWindow, const Key& key) { type(anyInWindow, key.key, key.text, key.modifiers); }

void closeRequest(QWidget* anyInWindow)
{
    if (QWindow* window = windowOf(anyInWindow))
        QWindowSystemInterface::handleCloseEvent<Queued>(window);
}

void takeNow() { QWindowSystemInterface::flushWindowSystemEvents(); }

}  // namespace wintest
