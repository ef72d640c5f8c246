#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace zr {

namespace {
const QElapsedTimer& clockOrigin()
{
    static QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return origin;
}
}  // namespace

std::int64_t tickMs() { return clockOrigin().elapsed(); }

std::int64_t tickUs() { return clockOrigin().nsecsElapsed() / 1000; }

namespace {
std::function<void(int)>& waitObserver()
{
    static std::function<void(int)> observer;
    return observer;
}
}  // namespace

namespace {
std::int64_t& timersRanAtMs()
{
    static std::int64_t at = tickMs();
    return at;
}
}  // namespace

bool WindowTimersDue() { return tickMs() - timersRanAtMs() >= WindowTimersMayWaitMs; }

void NoteWindowTimersRan() { timersRanAtMs() = tickMs(); }

bool WindowTimersOnLine::due(std::int64_t lineMs)
{
    // By the line's time they run in the last slice of a wait that begins
    // before they have waited that long: the slice would take them past it.
    if (!WindowTimersDue() && lineMs - ranAtLineMs_ + WaitSliceMs < WindowTimersMayWaitMs && lineMs >= ranAtLineMs_)
        return false;
    ranAtLineMs_ = lineMs;
    return true;
}

void SetWaitObserver(std::function<void(int ms)> observer) { waitObserver() = std::move(observer); }

bool WaitsAreObserved() { return bool(waitObserver()); }

namespace {

// Runs a nested event loop for `ns` nanoseconds: it handles the pending
// events, then sleeps until an event arrives or the time is up.  Returns false
// when the loop ended early, refused because the application is ending.
bool runEventLoopFor(std::int64_t ns)
{
    QEventLoop loop;
    bool timeUp = false;
#ifdef Q_OS_LINUX
    // Qt's timers count whole milliseconds, and the event loop rounds what is
    // left of one up to the next millisecond each time another event woke it;
    // a timer file wakes the loop to the nanosecond.
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd >= 0) {
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        at.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        const bool armed = timerfd_settime(fd, 0, &at, nullptr) == 0;
        if (armed) {
            QSocketNotifier notifier(static_cast<qintptr>(fd), QSocketNotifier::Read);
            QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
                // Once only: a file left readable would wake every loop
                // nested in this one at once, again and again.
                notifier.setEnabled(false);
                std::uint64_t expirations = 0;
                [[maybe_unused]] const auto n = ::read(fd, &expirations, sizeof expirations);
                timeUp = true;
                loop.quit();
            });
            loop.exec(QEventLoop::AllEvents);
        }
        ::close(fd);
        if (armed)
            return timeUp;
    }
#endif
    // Elsewhere a precise timer, rounded up so that it never fires early.
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timeUp = true;
        loop.quit();
    });
    timer.start(static_cast<int>(std::min<std::int64_t>((ns + 999'999) / 1'000'000, INT_MAX)));
    loop.exec(QEventLoop::AllEvents);
    return timeUp;
}

}  // namespace

void WaitMs(int ms)
{
    if (waitObserver())
        waitObserver()(ms);
    NoteWindowTimersRan();
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        NoteWindowTimersRan();
        return;
    }
    // The wait counts from here, to the nanosecond, and its event loop
    // handles what is pending first: those events are part of the wait, not
    // added to it.
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    for (std::int64_t leftNs = deadline.remainingTimeNSecs(); leftNs > 0; leftNs = deadline.remainingTimeNSecs()) {
        if (!runEventLoopFor(leftNs)) {
            // Refused because the application is ending: the pending events
            // are handled once, and the rest is slept out instead of spun.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            std::this_thread::sleep_for(std::chrono::nanoseconds(deadline.remainingTimeNSecs()));
        }
    }
    NoteWindowTimersRan();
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
