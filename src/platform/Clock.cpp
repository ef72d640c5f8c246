#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace zr {

std::int64_t tickMs()
{
    static QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return origin.elapsed();
}

void WaitMs(int ms)
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const std::int64_t end = tickMs() + ms;
    while (true) {
        const std::int64_t left = end - tickMs();
        if (left <= 0)
            break;
        // Block in the event loop until an event arrives or the time is up.
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(static_cast<int>(left));
        loop.exec(QEventLoop::AllEvents);
        // A loop that returns before its timer fired was refused because the
        // application is ending: sleep out the rest instead of spinning.
        if (timer.isActive())
            QThread::msleep(static_cast<unsigned long>(std::max<std::int64_t>(0, end - tickMs())));
    }
}

void PaintWindows()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void WaitSteps(int steps)
{
    for (int i = 0; i < steps; ++i) {
        QThread::usleep(1000);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace zr
