#pragma once
// The turn of a window's work: what the user asks for that cannot run in the
// middle of the window's exchange with the line.
//
// While a window waits for the line in the middle of a handler, each slice
// of the wait handles the window events (handleEvents): keys, clicks, the
// wheel, the focus and text act on the widgets the moment the window system
// delivers them, as on any desktop.  A handler that the user's input raises
// then and that sends on the line, opens a modal window, or closes or hides
// the window, is handed to take(): it does not run in the middle of the
// exchange but waits its turn, and runs right after the exchange under way
// (the window's own code tells when it is over: freed(), or runWaiting()
// between two passes of a loop), in the order the user asked for it, once.
// A handler raised while the window is free, or by the window's own code,
// runs at once.  Nothing waits for a window that is hidden or gone: drop().
//
//     WindowTurn turn(window, [&] { return exchangeRuns; });
//     connect(button, &QPushButton::clicked, &window, [&] { turn.take([&] { handler(); }); });
//
// A window whose exchanges are few marks each with an Exchange instead of
// telling `busy`.
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>

class QWidget;

namespace zr {

class WindowTurn : public QObject {
public:
    // `busy`: whether the window is in the middle of an exchange now (also
    // while an Exchange lasts).
    explicit WindowTurn(QWidget& window, std::function<bool()> busy = {});
    ~WindowTurn() override;
    WindowTurn(const WindowTurn&) = delete;
    WindowTurn& operator=(const WindowTurn&) = delete;

    // Runs `work` now, or, when the user's input raised it in the middle of
    // an exchange (in a wait of this window's), keeps it to run after the
    // exchange.  True when it waits.  Work raised while some waits, but
    // outside an exchange, runs after what waits.
    bool take(std::function<void()> work);
    // The exchange is over: what waits runs at the next event processing
    // (once no modal window of another's keeps the window's input from it).
    void freed();
    // What waits runs now, in its order: between two passes of a loop, also
    // when the loop is itself a work's (Extend Control's); work that a modal
    // window keeps waiting stays for a later run.
    void runWaiting();
    // What waits runs now if no work is in the middle of its steps (a loop
    // between its passes does not count): what the window's own code does
    // next (a slider's step write) comes after it.
    void runWaitingFirst() { runQueue(false); }
    // The window hides or closes: what waits goes with it.
    void drop();
    bool anyWaiting() const { return !waiting_.empty(); }
    // Whether the window waits for the line now (its events are handled in
    // the middle of a wait).
    bool inWait() const { return waits_ > 0; }

    // One slice of a wait for the line: the window events (input included)
    // are handled; the timers only when `timers` (they wait a while:
    // WindowTimersOnLine).
    void handleEvents(bool timers);
    // A wait of the window's own in the middle of its work (a pause of an
    // exchange) counts as a wait for the line while it lasts.
    class Waiting;
    // A work's own point where other work may have its turn while it lasts:
    // a loop's wait between two passes.
    class Between;
    // An exchange of the window's under way while it lasts; its end frees
    // the turn.
    class Exchange;
    // Whether some window handles its events in the middle of a wait for the
    // line now: what runs then (a timer) runs in the middle of its work.
    static bool handlingAny();

private:
    bool busy() const { return exchanges_ > 0 || (busy_ && busy_()); }
    bool blocked() const;
    void schedule();
    void run(const std::function<void()>& work);
    void runQueue(bool betweenPasses);

    QPointer<QWidget> window_;
    std::function<bool()> busy_;
    std::deque<std::function<void()>> waiting_;
    int waits_ = 0;
    int exchanges_ = 0;
    int working_ = 0;  // work taken and running now (nested)
    int between_ = 0;  // of which loops between two passes
    bool posted_ = false;
    bool retryPosted_ = false;
};

// Counts itself in one of a turn's counts while it lasts.
class WindowTurnCount {
public:
    WindowTurnCount(const WindowTurnCount&) = delete;
    WindowTurnCount& operator=(const WindowTurnCount&) = delete;

protected:
    explicit WindowTurnCount(int& count) : count_(count) { ++count_; }
    ~WindowTurnCount() { --count_; }

private:
    int& count_;
};

class WindowTurn::Waiting : WindowTurnCount {
public:
    explicit Waiting(WindowTurn& turn) : WindowTurnCount(turn.waits_) {}
};

class WindowTurn::Between : WindowTurnCount {
public:
    explicit Between(WindowTurn& turn) : WindowTurnCount(turn.between_) {}
};

class WindowTurn::Exchange : WindowTurnCount {
public:
    explicit Exchange(WindowTurn& turn) : WindowTurnCount(turn.exchanges_), turn_(&turn) {}
    ~Exchange()
    {
        if (turn_)
            turn_->freed();
    }

private:
    QPointer<WindowTurn> turn_;
};

}  // namespace zr
