#pragma once
// Building the controls of a window: each gets its objectName and its place
// and size in twips (left, top, width, height).
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace zr::controls {

// The objectName of a control array's element: "name(i)".
QString indexed(const QString& name, int i);
// Places an existing control.
void place(QWidget* control, int l, int t, int w, int h);

QLabel* label(QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h);
// A label that only holds a value (outside the visible area: hidden, so it
// cannot be reached by the keyboard either).
QLabel* hiddenLabel(QWidget* parent, const QString& name, const QString& text);
// A pick-only drop-down list.
QComboBox* list(QWidget* parent, const QString& name, int l, int t, int w, int h);
// A button that Enter never presses by default.
QPushButton* button(QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h);
QLineEdit* textBox(QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h);

}  // namespace zr::controls
