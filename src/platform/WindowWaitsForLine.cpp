#include "platform/WindowWaitsForLine.h"

#include "platform/SerialPort.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QWidget>

namespace zr {

WindowWaitsForLine::WindowWaitsForLine(QWidget& window, const SerialPort& port) : window_(&window), port_(port)
{
    timers_.ran(port_.lineTimeMs());
}

WindowWaitsForLine::~WindowWaitsForLine()
{
    if (closeAsked_ && window_)
        QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
}

bool WindowWaitsForLine::slice()
{
    if (!timers_.due(port_.lineTimeMs()) || !window_) {
        PaintWindows();
        return false;
    }
    window_->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::ExcludeUserInputEvents);
    if (window_)
        window_->removeEventFilter(this);
    NoteWindowTimersRan();
    return false;
}

bool WindowWaitsForLine::eventFilter(QObject* watched, QEvent* event)
{
    // A close would end the window in the middle of its handler.
    if (event->type() == QEvent::Close && watched == window_ && event->spontaneous()) {
        event->ignore();
        closeAsked_ = true;
        return true;
    }
    return false;
}

}  // namespace zr
