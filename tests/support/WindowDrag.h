#pragma once
// A drag as a desktop delivers it: the pointer moved with the left button
// held, over the top-level window of a control, through the window system
// (QWindowSystemInterface) and taken at the program's next processing of
// window events, as the press and release of tests/support/WindowInput.h.
#include <QPointF>

class QWidget;

namespace wintest {

// The pointer moved, the left button held, to a point of `control` (in the
// control's coordinates; the widget that took the press gets it).
void dragTo(QWidget* control, QPointF at);

}  // namespace wintest
