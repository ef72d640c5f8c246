#pragma once
// The windows' layout in twips: places and sizes given for the fonts the
// windows were designed with, scaled to the fonts this system draws with.
#include <QRect>
#include <QSize>

class QWidget;

namespace zr {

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
// the last window got, and the window is checked again once it is told.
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

}  // namespace zr
