#include "tests/support/DesktopInput.h"

#include <QWidget>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qwindowsysteminterface.h>

namespace deskinput {

namespace {

using Delivery = QWindowSystemInterface::AsynchronousDelivery;

QWindow* windowOf(QWidget* w)
{
    QWidget* top = w->window();
    top->winId();  // its QWindow exists once it is shown; made here otherwise
    return top->windowHandle();
}

// Each press a second later than the last by the events' own clock, so
// that two tests' clicks at one place are never taken for a double click.
ulong nextMouseTime()
{
    static ulong t = 0;
    t += 1000;
    return t;
}

void mouse(QWidget* w, QEvent::Type type, std::optional<QPointF> at)
{
    const QPointF local = at.value_or(QRectF(w->rect()).center());
    QWindow* window = windowOf(w);
    const QPointF inWindow = w->mapTo(w->window(), local);
    const QPointF global = w->mapToGlobal(local);
    const bool down = type == QEvent::MouseButtonPress;
    QWindowSystemInterface::handleMouseEvent<Delivery>(
        window, nextMouseTime(), QHighDpi::toNativeLocalPosition(inWindow, window),
        QHighDpi::toNativeGlobalPosition(global, window), down ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type);
}

}  // namespace

void press(QWidget* w, std::optional<QPointF> at) { mouse(w, QEvent::MouseButtonPress, at); }

void release(QWidget* w, std::optional<QPointF> at) { mouse(w, QEvent::MouseButtonRelease, at); }

void click(QWidget* w)
{
    press(w);
    release(w);
}

void key(QWidget* window, QEvent::Type type, Qt::Key key, const QString& text)
{
    QWindowSystemInterface::handleKeyEvent<Delivery>(windowOf(window), type, key, Qt::NoModifier, text);
}

void closeRequest(QWidget* window) { QWindowSystemInterface::handleCloseEvent<Delivery>(windowOf(window)); }

}  // namespace deskinput
