#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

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

namespace {
std::function<void(int)>& waitObserver()
{
    static std::function<void(int)> observer;
    return observer;
}
}  // namespace

void SetWaitObserver(std::function<void(int ms)> observer) { waitObserver() = std::move(observer); }

void WaitMs(int ms)
{
    if (waitObserver())
        waitObserver()(ms);
    // The wait counts from here, to the nanosecond: the events handled first
    // are part of it, not added to it.
    const QDeadlineTimer deadline(std::max(ms, 0), Qt::PreciseTimer);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    for (std::int64_t leftNs = deadline.remainingTimeNSecs(); leftNs > 0; leftNs = deadline.remainingTimeNSecs()) {
        // The event loop's timer counts whole milliseconds and may fire up to
        // one late, so it is set to fire at least a millisecond before the
        // deadline; the last one or two milliseconds are slept out exactly.
        const std::int64_t loopMs = leftNs / 1'000'000 - 1;
        if (loopMs > 0) {
            // Block in the event loop until an event arrives or the time is up.
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(static_cast<int>(loopMs));
            loop.exec(QEventLoop::AllEvents);
            // A loop that returns before its timer fired was refused because
            // the application is ending: the rest is slept out instead of spun.
            if (!timer.isActive())
                continue;
            leftNs = deadline.remainingTimeNSecs();
        }
        std::this_thread::sleep_for(std::chrono::nanoseconds(leftNs));
    }
}

void PaintWindows()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

namespace {

// What the design's fonts measure at 96 dpi: the mean width of the 52 letters.
// Windows without a font of their own use the system's font, designed as an
// 8.25 pt sans serif; the module dialogs set Arial 9 pt.
struct DesignFont {
    const char* family;  // nullptr: the application's font
    double points;
    double letterWidthPx;
};
constexpr DesignFont DesignFonts[] = {
    {nullptr, 0, 5.75},
    {"Arial", 9, 7.0},
};

double letterWidth(const QFont& font)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
}

}  // namespace

double twipScale()
{
    static double scale = 0;
    if (scale > 0)
        return scale;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 1.0;  // no fonts yet
    double s = 1.0;
    for (const DesignFont& d : DesignFonts) {
        QFont font = QGuiApplication::font();
        if (d.family) {
            font = QFont(QString::fromLatin1(d.family));
            font.setPointSizeF(d.points);
        }
        s = std::max(s, letterWidth(font) / d.letterWidthPx);
    }
    scale = s;
    return scale;
}

int twips(int t) { return static_cast<int>(std::lround(t * twipScale() / 15.0)); }

void WaitSteps(int steps)
{
    for (int i = 0; i < steps; ++i) {
        QThread::usleep(1000);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace zr
