#include "platform/HeldInput.h"

#include "platform/Clock.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace zr {

namespace {

// How long a give-back waits for a modal window over its window to go.
constexpr int kBlockedRetryMs = 20;

int& takings()
{
    static int n = 0;
    return n;
}

bool isKey(const QEvent& e) { return e.type() == QEvent::KeyPress || e.type() == QEvent::KeyRelease; }

bool isPress(const QEvent& e)
{
    return e.type() == QEvent::MouseButtonPress || e.type() == QEvent::MouseButtonDblClick;
}

// The top-level widget of a receiver: a widget's window, or the widget
// whose window a QWindow is.
QWidget* windowOf(QObject* receiver)
{
    if (receiver->isWidgetType())
        return static_cast<QWidget*>(receiver)->window();
    if (auto* handle = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle)
                return w;
    }
    return nullptr;
}

// The widget a key given to `window` reaches now.
QWidget* focusIn(QWidget* window)
{
    QWidget* f = QApplication::focusWidget();
    if (f && f->window() == window)
        return f;
    return window->focusWidget() ? window->focusWidget() : window;
}

// Whether a modal window other than `window` (or one of its own) keeps the
// user's input from it.
bool blocked(const QWidget* window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == modal)
            return false;
    return true;
}

// Qt gives the focus for a press, and for a turn of the wheel, as the
// window system hands it over.
bool movesFocusOnArrival(const QEvent& e) { return isPress(e) || e.type() == QEvent::Wheel; }

// A press or a turn of the wheel reaches the widget under the pointer;
// handed on by the application rather than the window system, it would not
// move the focus as it does then.  The focus goes where Qt gives it: the
// first widget from the one under the pointer outwards that takes the focus
// by `policy` (a click, the wheel), unless one on the way has it already.
void focusAsDelivered(QWidget* pointed, QPoint at, Qt::FocusPolicy policy)
{
    for (QWidget* w = pointed; w; w = w->parentWidget()) {
        QWidget* proxy = w->focusProxy() ? w->focusProxy() : w;
        const bool takes = (w->focusPolicy() & policy) == policy && (proxy->focusPolicy() & policy) == policy;
        if (w->isEnabled() && w->rect().contains(at) && takes) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow() || proxy->hasFocus())
            return;
        at += w->pos();
    }
}

// A turn of the wheel given back: the focus moves as for the window
// system's own, and a widget that leaves it (the text box inside a spin
// box) hands it on to its parent, as Qt does only for the window system's.
void giveWheel(QWidget* pointed, const QWheelEvent& wheel)
{
    focusAsDelivered(pointed, wheel.position().toPoint(), Qt::WheelFocus);
    QPointF at = wheel.position();
    for (QPointer<QWidget> w = pointed; w;) {
        QWheelEvent e(at, wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(),
                      wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source(), wheel.pointingDevice());
        e.setTimestamp(wheel.timestamp());
        QCoreApplication::sendEvent(w, &e);
        if (e.isAccepted() || !w || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation))
            return;
        at += w->pos();
        w = w->parentWidget();
    }
}

}  // namespace

HeldInput::HeldInput(QWidget& window, Look look) : window_(window), look_(std::move(look)) {}

HeldInput::~HeldInput()
{
    kept_.clear();
    due_.clear();
    if (filtering_)
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
}

bool HeldInput::takingAny() { return takings() > 0; }

void HeldInput::filterWhileNeeded()
{
    QCoreApplication* app = QCoreApplication::instance();
    const bool needed = app && (taking_ || holdsAny());
    if (needed == filtering_)
        return;
    filtering_ = needed;
    if (needed)
        app->installEventFilter(this);
    else if (app)
        app->removeEventFilter(this);
}

void HeldInput::takeWindowEvents(bool timers)
{
    if (!QCoreApplication::instance() || taking_)
        return;
    taking_ = true;
    ++takings();
    filterWhileNeeded();
    QCoreApplication::processEvents(timers ? QEventLoop::AllEvents
                                           : QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers);
    --takings();
    taking_ = false;
    filterWhileNeeded();
    if (timers)
        NoteWindowTimersRan();
    // A give-back that came while the events were taken comes again.
    if (std::exchange(giveBackMissed_, false))
        scheduleGiveBack();
}

void HeldInput::release()
{
    for (Kept& k : kept_)
        due_.push_back(std::move(k));
    kept_.clear();
    scheduleGiveBack();
}

void HeldInput::drop()
{
    kept_.clear();
    due_.clear();
    filterWhileNeeded();
}

void HeldInput::scheduleGiveBack()
{
    if (giveBackPosted_ || due_.empty())
        return;
    giveBackPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            giveBackPosted_ = false;
            giveBack();
        },
        Qt::QueuedConnection);
}

void HeldInput::giveBack()
{
    if (taking_) {
        giveBackMissed_ = true;
        return;
    }
    const QPointer<HeldInput> self(this);
    // One event at a time, each handled whole before the next: a handler
    // that waits for the line again, or takes the next ones in its own
    // event processing, leaves the rest in their order.
    while (self && !due_.empty()) {
        Kept& next = due_.front();
        if (!next.receiver || !next.window || !next.window->isVisible()) {
            due_.pop_front();
            continue;
        }
        if (blocked(next.window)) {
            if (!retryPosted_) {
                retryPosted_ = true;
                QTimer::singleShot(kBlockedRetryMs, this, [this] {
                    retryPosted_ = false;
                    scheduleGiveBack();
                });
            }
            break;
        }
        const Kept k = std::move(next);
        due_.pop_front();
        QObject* to = k.receiver;
        QEvent* event = k.event.get();
        // A close goes back the way the window system sends it: to the
        // window, which asks the widget and hides it only when it agrees.
        if (event->type() == QEvent::Close && to->isWidgetType()) {
            if (QWindow* handle = static_cast<QWidget*>(to)->windowHandle())
                to = handle;
        }
        if (isPress(*event) && to->isWidgetType()) {
            auto* pressed = static_cast<QWidget*>(to);
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // What the events before it did may have taken the control
            // away from under the pointer (a panel closed): the press falls
            // where no control of the window is, as on a desktop.
            if (!pressed->isVisible() || !pressed->window()->rect().contains(pressed->mapTo(pressed->window(), at)))
                continue;
            focusAsDelivered(pressed, at, Qt::ClickFocus);
        }
        if (event->type() == QEvent::Wheel && to->isWidgetType()) {
            giveWheel(static_cast<QWidget*>(to), *static_cast<QWheelEvent*>(event));
            continue;
        }
        QCoreApplication::sendEvent(to, event);
    }
    if (self)
        filterWhileNeeded();
}

bool HeldInput::focusMayHaveMoved(const QWidget* window) const
{
    // A press, a turn of the wheel, or a key other than Space, may move the
    // focus (a Tab, an arrow among buttons, a handler); Space presses where
    // the focus is.
    const auto moves = [window](const Kept& k) {
        if (k.window != window)
            return false;
        const QEvent& e = *k.event;
        return movesFocusOnArrival(e) ||
               (e.type() == QEvent::KeyPress && static_cast<const QKeyEvent&>(e).key() != Qt::Key_Space);
    };
    return std::any_of(due_.begin(), due_.end(), moves) || std::any_of(kept_.begin(), kept_.end(), moves);
}

void HeldInput::keep(std::deque<Kept>& into, QObject* receiver, QWidget* window, QEvent* event, bool look)
{
    if (look && look_) {
        // A key kept at its window reaches the focus widget, unless what is
        // kept before it may move the focus first.
        QObject* reaches = receiver;
        if (isKey(*event) && !receiver->isWidgetType())
            reaches = focusMayHaveMoved(window) ? nullptr : focusIn(window);
        if (reaches)
            look_(reaches, *event);
    }
    into.push_back({receiver, window, std::unique_ptr<QEvent>(event->clone())});
    putBackArrivalFocus(*event, window);
}

void HeldInput::noteArrivalFocus(QObject* receiver, const QEvent& event)
{
    // The event reaches the window first; its widget, with the focus moved,
    // only after.
    if (!movesFocusOnArrival(event) || receiver->isWidgetType() || !event.spontaneous())
        return;
    QWidget* window = windowOf(receiver);
    arrivalFocus_ = {window, window ? window->focusWidget() : nullptr};
}

void HeldInput::putBackArrivalFocus(const QEvent& event, QWidget* window)
{
    // Only the window system's own event had the focus moved for it.
    const ArrivalFocus noted = std::exchange(arrivalFocus_, {});
    if (!movesFocusOnArrival(event) || !event.spontaneous() || !noted.window || noted.window != window)
        return;
    QWidget* now = window->focusWidget();
    if (now == noted.focus)
        return;
    if (noted.focus)
        noted.focus->setFocus(Qt::OtherFocusReason);
    else if (now)
        now->clearFocus();
}

bool HeldInput::eventFilter(QObject* receiver, QEvent* event)
{
    if (!receiver || !event)
        return false;
    // A shortcut's query is no input: the key press that follows it is.
    const bool input = event->isInputEvent() && event->type() != QEvent::ShortcutOverride;
    const bool close = event->type() == QEvent::Close && receiver == &window_;
    if (!input && !close)
        return false;
    // A key is kept at its window; the window's own step hands anything
    // else on to its widget, where it is kept.
    if (!receiver->isWidgetType() && !isKey(*event)) {
        noteArrivalFocus(receiver, *event);
        return false;
    }
    QWidget* window = windowOf(receiver);
    if (!window)
        return false;
    if (taking_) {
        // Kept input is taken: no parent gets it now.  A close let through
        // as kept would hide the window at once: it is refused.
        event->setAccepted(!close);
        keep(kept_, receiver, window, event, true);
        return true;
    }
    // Between two waits, or while the kept input is given back: the window
    // system's newer input for a window whose older input waits goes behind
    // it.  What the give-back hands on, and what the program sends itself,
    // is not the window system's.
    if (close || !event->spontaneous())
        return false;
    const auto waits = [window](const std::deque<Kept>& list) {
        return std::any_of(list.begin(), list.end(), [window](const Kept& k) { return k.window == window; });
    };
    if (waits(kept_)) {
        event->setAccepted(true);
        keep(kept_, receiver, window, event, true);
        return true;
    }
    if (waits(due_)) {
        event->setAccepted(true);
        keep(due_, receiver, window, event, false);
        scheduleGiveBack();
        return true;
    }
    return false;
}

}  // namespace zr
