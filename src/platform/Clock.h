#pragma once
// Monotonic time and the two waits of the program.
#include <cstdint>
#include <functional>

namespace zr {

// Milliseconds from a monotonic clock (never goes back, does not wrap in practice).
std::int64_t tickMs();
// The same clock in microseconds.
std::int64_t tickUs();

// Waits `ms` milliseconds by the monotonic clock, counted to the nanosecond
// from the call, while processing window events; processes them at least
// once, also for 0 or a negative value.  Never returns before its time.
// Sleeps in the event loop between events: no busy loop.
void WaitMs(int ms);

// Tests: `observer` sees the length of every WaitMs before it waits; an
// empty function removes it.
void SetWaitObserver(std::function<void(int ms)> observer);
// Whether an observer is installed: then the program's waits may be what
// moves the time of the devices it talks to (the simulator's manual clock),
// and the wall's time says nothing about when they answered.
bool WaitsAreObserved();

// `steps` timed waits of 1 ms, processing window events after each; none for
// 0 or a negative count.
void WaitSteps(int steps);

// The window's timers (a clock, a window's own timers) have their turn in
// every WaitMs; a wait for the line lets them run once they have waited this
// long, so that no wait for the line holds them still for a read's limit.
constexpr std::int64_t WindowTimersMayWaitMs = 250;
// The longest slice of a wait for the line (a read, a quiet line, the
// search) between two looks at the windows: their repaint and their timers.
constexpr std::int64_t WaitSliceMs = 40;
// Whether they have waited that long, by the monotonic clock.
bool WindowTimersDue();
// They have just had their turn.
void NoteWindowTimersRan();

// The window's timers as a wait for the line sees them: due once they have
// waited WindowTimersMayWaitMs by the machine's clock or by the line's (a
// simulated line's own clock may run ahead of the machine's).
class WindowTimersOnLine {
public:
    // Whether they are to run in this slice of the wait at the line's time
    // `lineMs`; noted as run when they are.
    bool due(std::int64_t lineMs);
    // They have just had their turn, at the line's time `lineMs`.
    void ran(std::int64_t lineMs) { ranAtLineMs_ = lineMs; }

private:
    std::int64_t ranAtLineMs_ = 0;
};

// Lets the windows repaint what changed, and nothing else: only the pending
// update requests are handled, so no click, key, timer or queued call runs
// a handler; they wait for the next full event processing.  Called while the
// program waits for the bus.
void PaintWindows();

}  // namespace zr
