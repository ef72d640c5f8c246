#pragma once
// Where a window stands on its screen: the checks of the placement tests.
//
// A window opens at a place (centred over its owner, centred on the screen,
// where the toolkit puts a dialog over its owner) and from there moves only
// as far as it must to have its frame inside its screen's available area.
// The checks take the frame the window manager gave the window, so they hold
// offscreen (where the frame is 2 px all round) and under a window manager
// (run the tests with QT_QPA_PLATFORM=xcb on a display with one, see
// scripts/wm-run).
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QWidget;

namespace placetest {

// The frame around a window's client (0 until the window manager tells it).
QMargins frameOf(const QWidget& window);
// The window's frame on the screen.
QRect frameRectOf(const QWidget& window);
// The available area of the screen a window is on.
QRect availableOf(const QWidget& window);
// A client rectangle moved as little as it must to have its frame inside
// `avail`.
QRect movedInside(const QRect& client, const QMargins& frame, const QRect& avail);
// The client rectangle of a window of `size` whose centre is its owner's.
QRect centredOver(const QWidget& owner, QSize size);
// The client rectangle of a window of `size` whose frame is centred in
// the available area.
QRect centredOn(const QRect& avail, QSize size, const QMargins& frame);

// Whether the platform is a real window system (not offscreen).
bool underWindowManager();
// How far from where it centres a dialog the toolkit may put it: by the
// frame it takes for the dialog, which is the frame of a window shown where
// it can read one (offscreen: exactly), else 10 by 40 px (QDialog's
// adjustPosition), and on X11 a window the toolkit moves before the window
// manager has framed it is placed by its client, not its frame.
QPoint toolkitSlack(const QWidget& window);

// Waits until the window is on the screen with its frame told.
bool waitShown(QWidget& window);
// Moves a shown window's frame to a place (a user dragging it there, even
// partly off the screen) and waits until it stands there, or, under a
// window manager that keeps windows inside the screen (icewm, metacity),
// until the window manager has answered where it put it: the window stands
// there then, and a test takes its place from the window.  False when
// neither came within a guard of some seconds.
bool moveFrameTo(QWidget& window, QPoint topLeft);

// Tells the window, as its window manager tells it on X11 (a synthetic
// ConfigureNotify), that it stands at `geometry` (its client): a late answer
// to an earlier request of the program's, or a place the window manager
// chose.  Waits until the toolkit has taken it.  False where the platform is
// not X11 (the test has nothing to look at there).
bool tellGeometry(QWidget& window, const QRect& geometry);

// Asks the window manager, as a pager or the user does, to move the window's
// client to `topLeft` (_NET_MOVERESIZE_WINDOW on X11), and waits until it
// has told the window that place.  False where the platform is not X11, or
// the window does not stand there then.
bool managerMoves(QWidget& window, QPoint topLeft);

// "" when the window's client stands where `wanted` stands once moved inside
// the screen (each way within `slack` px) and its frame is inside the
// available area; else what is wrong.
QString placeProblem(const QWidget& window, const QRect& wanted, QPoint slack = {});
// The same once the window has settled: offscreen at once; under a window
// manager, which tells frames and places late, once it stands there (or a
// guard of some seconds has passed).
QString waitPlaced(const QWidget& window, const QRect& wanted, QPoint slack = {});

// Waits until `holds` is true: offscreen once what is queued has run; under
// a window manager, which answers late, until it holds (or a guard of some
// seconds has passed).  Returns whether it holds.
bool waitFor(const std::function<bool()>& holds);

// How a rectangle prints in a message.
QString text(const QRect& r);

}  // namespace placetest
