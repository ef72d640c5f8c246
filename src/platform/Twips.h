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

}  // namespace zr

// A window whose controls are placed in twips fixes its client's size, and
// where it opens, with the calls of WindowPlace.h.
#include "platform/WindowPlace.h"
