#pragma once
// Monotonic time and the two waits of the program.
#include <QRect>

#include <cstdint>
#include <functional>

class QWidget;

namespace zr {

// Milliseconds from a monotonic clock (never goes back, does not wrap in practice).
std::int64_t tickMs();

// Waits `ms` milliseconds by the monotonic clock, counted to the nanosecond
// from the call, while processing window events; processes them at least
// once, also for 0 or a negative value.  Never returns before its time.
// Sleeps in the event loop between events: no busy loop.
void WaitMs(int ms);

// Tests: `observer` sees the length of every WaitMs before it waits; an
// empty function removes it.
void SetWaitObserver(std::function<void(int ms)> observer);

// `steps` timed waits of 1 ms, processing window events after each; none for
// 0 or a negative count.
void WaitSteps(int steps);

// Lets the windows repaint what changed, and nothing else: only the pending
// update requests are handled, so no click, key, timer or queued call runs
// a handler; they wait for the next full event processing.  Called while the
// program waits for the bus.
void PaintWindows();

// Twips to pixels.  The windows' places and sizes are given in twips for the
// fonts they were designed with, 15 twips a pixel at 96 dpi.  Where this
// system's fonts are wider or taller, every place and size grows by one
// factor (twipScale(), at least 1), so that texts keep fitting in their boxes
// and controls keep their order.  The factor is measured on the fonts the
// windows draw with as this system resolves them (the desktop's, and Arial 9
// pt for the module dialogs), on the kinds of text the windows show (words,
// digits and signs) and on the height of a line.  It is fixed at its first
// use once the application exists.
int twips(int t);
double twipScale();

// Tests: fixes the factor that twips() scales by (0 takes it from the
// fonts again).  Windows built afterwards are placed at the new factor.
void SetTwipScale(double scale);

// A rectangle given in twips, in pixels.  Its edges are rounded, not its
// size (left = twips(l), right = twips(l + w)), so that rectangles that meet
// in twips meet in pixels, and those that stand apart never cover each other,
// at any factor.
QRect twipRect(int l, int t, int w, int h);

// Places a control at a rectangle of its parent given in twips, and keeps
// that rectangle for the moves and resizes below.  Its edges are rounded as
// twipRect() rounds them where they lie in the window (or tab page): a
// parent placed in twips adds its own place, so that controls in a panel or
// frame meet the controls beside it as their twips meet.  Controls placed in
// it in twips move with it.
void placeTwips(QWidget* w, int l, int t, int wd, int h);
// Whether a control was placed in twips.
bool hasTwipsPlace(const QWidget* w);
// The rectangle a control was last placed at, in twips; for a control never
// placed in twips, its geometry taken back to twips.
QRect placedTwips(const QWidget* w);
// Moves a control to a place given in twips; it keeps its size in twips.
void moveTwips(QWidget* w, int l, int t);
// Resizes a control to a size given in twips; it keeps its place in twips.
void resizeTwips(QWidget* w, int wd, int h);

}  // namespace zr
