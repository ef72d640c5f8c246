#include "platform/WindowTurn.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace zr {

namespace {

// How long waiting work looks again for a modal window over its window to go.
constexpr int kBlockedRetryMs = 20;

int& handlings()
{
    static int n = 0;
    return n;
}

}  // namespace

WindowTurn::WindowTurn(QWidget& window, std::function<bool()> busy) : window_(&window), busy_(std::move(busy)) {}

WindowTurn::~WindowTurn() = default;

bool WindowTurn::handlingAny() { return handlings() > 0; }

bool WindowTurn::take(std::function<void()> work)
{
    if (!work)
        return false;
    if (waits_ > 0 && busy()) {
        waiting_.push_back(std::move(work));
        return true;
    }
    // What the user asked for before goes first.
    if (working_ <= between_ && !waiting_.empty())
        runQueue(false);
    run(work);
    return false;
}

void WindowTurn::freed() { schedule(); }

void WindowTurn::run(const std::function<void()>& work)
{
    const QPointer<WindowTurn> self(this);
    ++working_;
    work();
    if (!self)
        return;
    // What came meanwhile and found the work's exchange over runs once the
    // work is done, not in the middle of its steps after the exchange.
    if (--working_ <= between_ && !waiting_.empty())
        runQueue(false);
}

void WindowTurn::schedule()
{
    if (posted_ || waiting_.empty())
        return;
    posted_ = true;
    // A queued call, not a timer: the next event processing runs it, also a
    // loop's between its passes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            posted_ = false;
            runQueue(false);
        },
        Qt::QueuedConnection);
}

bool WindowTurn::blocked() const
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    for (const QWidget* w = window_; w; w = w->parentWidget())
        if (w == modal)
            return false;
    return true;
}

void WindowTurn::runWaiting() { runQueue(true); }

void WindowTurn::runQueue(bool betweenPasses)
{
    // Outside a loop's passes, work runs one after the other, never in the
    // middle of another work's steps (a loop's wait between passes is no
    // such middle).
    if (!betweenPasses && working_ > between_)
        return;
    const QPointer<WindowTurn> self(this);
    while (self && !waiting_.empty()) {
        if (!window_ || !window_->isVisible()) {
            waiting_.clear();
            break;
        }
        if (busy())
            break;  // the exchange's end runs the rest
        if (blocked()) {
            if (!retryPosted_) {
                retryPosted_ = true;
                QTimer::singleShot(kBlockedRetryMs, this, [this] {
                    retryPosted_ = false;
                    schedule();
                });
            }
            break;
        }
        const std::function<void()> work = std::move(waiting_.front());
        waiting_.pop_front();
        run(work);
    }
}

void WindowTurn::drop() { waiting_.clear(); }

void WindowTurn::handleEvents(bool timers)
{
    if (!QCoreApplication::instance())
        return;
    ++waits_;
    ++handlings();
    QCoreApplication::processEvents(timers ? QEventLoop::AllEvents
                                           : QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers);
    --handlings();
    --waits_;
    if (timers)
        NoteWindowTimersRan();
}

}  // namespace zr
