#include "tests/support/WindowInput.h"

#include <QRectF>
#include <QWidget>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

namespace wintest {

namespace {

using Queued = QWindowSystemInterface::AsynchronousDelivery;

// The top-level window of a widget (null, and the test fails, when it has
// none: it was never shown).
QWindow* windowOf(QWidget* w)
{
    QWindow* window = w ? w->window()->windowHandle() : nullptr;
    EXPECT_NE(window, nullptr) << "the widget's window is not shown";
    return window;
}

ulong nextMouseTime()
{
    static ulong t = 0;
    t += 1000;
    return t;
}

void mouse(QWidget* control, std::optional<QPointF> at, QEvent::Type type)
{
    QWindow* window = windowOf(control);
    if (!window)
        return;
    const QPointF inControl = at.value_or(QRectF(control->rect()).center());
    const QPointF local = control->mapTo(control->window(), inControl);
    const QPointF global = control->mapToGlobal(inControl);
    // The platform speaks in its own pixels.
    const bool pressing = type == QEvent::MouseButtonPress;
    QWindowSystemInterface::handleMouseEvent<Queued>(window, nextMouseTime(),
                                                     QHighDpi::toNativeLocalPosition(local, window),
                                                     QHighDpi::toNativeGlobalPosition(global, window),
                                                     pressing ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type);
}

void key(QWidget* anyInWindow, QEvent::Type type, Qt::Key k, const QString& text)
{
    if (QWindow* window = windowOf(anyInWindow))
        QWindowSystemInterface::handleKeyEvent<Queued>(window, type, k, Qt::NoModifier, text);
}

}  // namespace

void press(QWidget* control, std::optional<QPointF> at) { mouse(control, at, QEvent::MouseButtonPress); }

void release(QWidget* control, std::optional<QPointF> at) { mouse(control, at, QEvent::MouseButtonRelease); }

void click(QWidget* control)
{
    press(control);
    release(control);
}

void keyPress(QWidget* anyInWindow, Qt::Key k, const QString& text) { key(anyInWindow, QEvent::KeyPress, k, text); }

void keyRelease(QWidget* anyInWindow, Qt::Key k, const QString& text)
{
    key(anyInWindow, QEvent::KeyRelease, k, text);
}

void closeRequest(QWidget* anyInWindow)
{
    if (QWindow* window = windowOf(anyInWindow))
        QWindowSystemInterface::handleCloseEvent<Queued>(window);
}

void takeNow() { QWindowSystemInterface::flushWindowSystemEvents(); }

}  // namespace wintest
