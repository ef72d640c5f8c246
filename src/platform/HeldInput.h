#pragma once
// The user's input held back while a window waits for the line in the middle
// of its work.
//
// takeWindowEvents() handles the window events that are waiting (a repaint,
// a queued call, what the serial port brought; timers wait unless told to
// run), except the user's: every input event (mouse, key, wheel, touch, a
// context menu) and a close of `window` is kept, in its order, instead of
// reaching its receiver.
//
// Input is kept where it reaches a widget.  The window system delivers a
// press, a key or a close first to a top-level window (its QWindow), which
// hands it on to the widget Qt picks for it: the child under the pointer,
// the widget that took the press for its release, the focus widget for a
// key, the window's widget for a close.  That first step is let through, so
// that Qt itself finds the receiver, and the widget's event is the one kept.
// A kept close is refused for now, so that the window stays; it is given
// back as the window system gives it.
//
// `look` sees each kept event first, so that a click may be acted on at once
// in some other way.  release() posts the kept events again, in their order,
// to their receivers still there (a close to the window, which hands it on):
// they are taken at the next event processing as if they had just come.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QEvent;
class QWidget;

namespace zr {

class HeldInput : public QObject {
public:
    using Look = std::function<void(QObject* receiver, const QEvent& event)>;
    HeldInput(QWidget& window, Look look);
    // Releases what is still kept.
    ~HeldInput() override;
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

    void takeWindowEvents(bool timers = false);
    void release();
    // Forgets what is kept (the window is about to tell of a lost port, and
    // its message box would take no click on it either).
    void drop() { kept_.clear(); }
    bool holdsAny() const { return !kept_.empty(); }
    // Whether some window's events are being taken so now: what runs then
    // (a timer) runs in the middle of that window's work.
    static bool takingAny();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QWidget& window_;
    Look look_;
    bool taking_ = false;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> kept_;
};

}  // namespace zr
