#pragma once
// Windows on the screen: where a window opens, its size for its design, and
// keeping it inside its screen's available area (its controls scroll where
// the design does not fit).
#include <QSize>

class QWidget;

namespace zr {

// ---- Windows on the screen.
//
// A window's client is the area inside its frame that holds its controls:
// the window itself, or a main window's central widget.  A window whose
// controls are placed in twips fixes its client's size (its design, in
// pixels) with the calls below, never with QWidget::setFixedSize.
//
// Such a window opens inside its screen's available area and stays inside
// it: a window that grows moves left or up as far as it needs.  When its
// design is larger than the room the screen leaves it (the available area
// less the window's frame and menu bar), its controls scroll inside a
// window that fits: they move, unchanged, into a scroll area that fills
// the client.  Where the design fits, no scroll bar shows and every
// control keeps its place in the window; each window is sized again when
// its design changes, its screen changes or its frame becomes known.
void fixClientSize(QWidget* window, QSize size);
// Fixes one of the two; the other stays as it is.
void fixClientWidth(QWidget* window, int width);
void fixClientHeight(QWidget* window, int height);

// Keeps a window (any window: one sized by its layout too) inside its
// screen's available area whenever it is shown or grows.  The calls above,
// placeWindow, showModal and the message boxes do this for theirs; calling
// it again does nothing more.
void keepOnScreen(QWidget* window);

// Where a window opens.  From that place it moves only as far as it must to
// have its frame inside its screen's available area; the frame is the one
// the window manager tells, and until it tells it (late, on X11) the frame
// a window of its kind got, or the last window got (the first window of
// each kind asks the window manager for its frame before it shows, see
// WindowFrame.h), and the window is checked again once it is told.  A late
// answer of the window manager to an earlier move or resize of the program's
// does not move the window: it stays where the program last put it.
enum class WindowPlace {
    // Where the toolkit puts it at each showing: a dialog centred over its
    // owner as Qt centres one, another window where the platform puts a new
    // window; a window the program moved stays where it was moved.
    Toolkit,
    // Centred over its owner's window when it is first shown; shown again,
    // it opens where it was.
    CentredOnOwner,
    // Centred in its screen's available area when it is first shown; shown
    // again, it opens where it was.
    CentredOnScreen,
};
// Sets where a window opens (Toolkit unless set) and keeps it on its screen.
void placeWindow(QWidget* window, WindowPlace place);

// Tests: no window's frame is known, as when the program starts (the
// first window of each kind shown then asks the window manager for its
// frame).
void ForgetWindowFrames();

}  // namespace zr
