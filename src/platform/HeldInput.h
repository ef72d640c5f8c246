#pragma once
// The user's input held back while a window waits for the line in the middle
// of its work, and given back as a desktop would have delivered it.
//
// takeWindowEvents() handles the window events that are waiting (a repaint,
// a queued call, what the serial port brought; timers wait unless told to
// run), except the user's: every input event (mouse, key, wheel, touch, a
// context menu) and a close of `window` is kept, in its order, instead of
// reaching its receiver.
//
// Each event is kept where a desktop's delivery decides its receiver.  The
// window system hands a press, a key or a close first to a top-level window
// (its QWindow).  A key is kept there: the widget it reaches is the one that
// has the focus when it acts, which the keys before it may move (a Tab, then
// Space on the control the Tab reached).  A press or a close is handed on to
// the widget Qt picks for it (the child under the pointer, the widget that
// took the press for its release, the window's widget for a close), and is
// kept there.  A kept close is refused for now, so that the window stays; it
// is given back as the window system gives it.
//
// `look` sees each kept event first, with the widget it reaches (for a key,
// the focus widget, but only while nothing kept before it may have moved the
// focus), so that a click may be acted on at once in some other way.
//
// release() gives the kept events back, in their order, at the next event
// processing: each is handled whole (its handler run, the focus moved) before
// the next is handed on, a key to the window's focus widget of that moment.
// Input that comes meanwhile for that window waits behind them.  What was
// kept for a window that is hidden (closing) or gone is dropped; what was
// kept for a window that a modal window blocks waits until it is free.
//
// Qt moves the focus for a press or a turn of the wheel before any filter
// sees it at the widget; one that is kept puts the focus back where the
// window had it, so that the keys kept before it act where they would have,
// and it moves the focus only when it is given back.
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

class QEvent;
class QWidget;

namespace zr {

class HeldInput : public QObject {
public:
    using Look = std::function<void(QObject* receiver, const QEvent& event)>;
    HeldInput(QWidget& window, Look look);
    // Forgets what is kept: its window goes with it.
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    void takeWindowEvents(bool timers = false);
    void release();
    // Forgets what is kept (the window is about to tell of a lost port, and
    // its message box would take no click on it either).
    void drop();
    bool holdsAny() const { return !kept_.empty() || !due_.empty(); }
    // Whether some window's events are being taken so now: what runs then
    // (a timer) runs in the middle of that window's work.
    static bool takingAny();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    struct Kept {
        QPointer<QObject> receiver;  // the QWindow of a key, else the widget
        QPointer<QWidget> window;    // the top-level window it came to
        std::unique_ptr<QEvent> event;
    };
    void keep(std::deque<Kept>& into, QObject* receiver, QWidget* window, QEvent* event, bool look);
    void noteArrivalFocus(QObject* receiver, const QEvent& event);
    void putBackArrivalFocus(const QEvent& event, QWidget* window);
    bool focusMayHaveMoved(const QWidget* window) const;
    void scheduleGiveBack();
    void giveBack();
    void filterWhileNeeded();

    QWidget& window_;
    Look look_;
    bool taking_ = false;
    bool filtering_ = false;
    bool giveBackPosted_ = false;
    bool giveBackMissed_ = false;  // a give-back came while events were taken
    bool retryPosted_ = false;
    std::deque<Kept> kept_;  // held until release()
    std::deque<Kept> due_;   // released, given back next
    // The focus a window had when the window system handed it a press or a
    // turn of the wheel, before Qt moved it to the widget under the pointer.
    struct ArrivalFocus {
        QPointer<QWidget> window;
        QPointer<QWidget> focus;
    } arrivalFocus_;
};

}  // namespace zr
