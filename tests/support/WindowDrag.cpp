/*
 * Turns a point of a control into a queued mouse move on its top-level window, leaving Qt to pick
 * the widget that receives it.
 */
#include "tests/support/WindowDrag.h"

#include <QWidget>
#include <QWindow>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

namespace wintest {

void dragTo(QWidget* control, QPointF at)
{
    QWindow* window = control ? control->window()->windowHandle() : nullptr;
    EXPECT_NE(window, nullptr) << "the widget's window is not shown";
    if (!window)
        return;
    // The moves' own clock, 20 ms a move.
    static ulong t = 0;
    t += 20;
    const QPointF local = control->mapTo(control->window(), at);
    const QPointF global = control->mapToGlobal(at);
    // No button changes in a move, so the changed button is NoButton; LeftButton in the held state
    // makes it a drag.
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, t, QHighDpi::toNativeLocalPosition(local, window), QHighDpi::toNativeGlobalPosition(global, window),
        Qt::LeftButton, Qt::NoButton, QEvent::MouseMove);
}

}  // namespace wintest
