#include "platform/HeldInput.h"

#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QScopedValueRollback>
#include <QWidget>
#include <QWindow>

namespace zr {

HeldInput::HeldInput(QWidget& window, Look look) : window_(window), look_(std::move(look)) {}

HeldInput::~HeldInput() { release(); }

namespace {
int& takings()
{
    static int n = 0;
    return n;
}
}  // namespace

bool HeldInput::takingAny() { return takings() > 0; }

void HeldInput::takeWindowEvents(bool timers)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || taking_)
        return;
    const QScopedValueRollback taking(taking_, true);
    const QScopedValueRollback counted(takings(), takings() + 1);
    app->installEventFilter(this);
    QCoreApplication::processEvents(timers ? QEventLoop::AllEvents
                                           : QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers);
    app->removeEventFilter(this);
    if (timers)
        NoteWindowTimersRan();
}

void HeldInput::release()
{
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> kept;
    kept.swap(kept_);
    for (auto& [receiver, event] : kept) {
        if (!receiver)
            continue;
        QObject* to = receiver;
        // A close goes back the way the window system sends it: to the
        // window, which asks the widget and hides it only when it agrees.
        if (event->type() == QEvent::Close && receiver->isWidgetType()) {
            if (QWindow* handle = static_cast<QWidget*>(to)->windowHandle())
                to = handle;
        }
        QCoreApplication::postEvent(to, event.release());
    }
}

bool HeldInput::eventFilter(QObject* receiver, QEvent* event)
{
    if (!taking_ || !receiver || !event)
        return false;
    // A shortcut's query is no input: the key press that follows it is.
    const bool input = event->isInputEvent() && event->type() != QEvent::ShortcutOverride;
    const bool close = event->type() == QEvent::Close && receiver == &window_;
    if (!input && !close)
        return false;
    // The window's own step hands the event on to its widget, where it is
    // kept.
    if (!receiver->isWidgetType())
        return false;
    // Kept input is taken: no parent gets it now.  A close let through as
    // kept would hide the window at once: it is refused.
    event->setAccepted(!close);
    if (look_)
        look_(receiver, *event);
    kept_.emplace_back(receiver, std::unique_ptr<QEvent>(event->clone()));
    return true;
}

}  // namespace zr
