/*
 * Creates the dialogs' widgets with their object name, position and size in one call. Every
 * builder hands the new widget to the given parent, which deletes it under Qt's ownership rules,
 * so callers keep plain pointers. Visible controls all go through placeNamed.
 */
#include "dialogs/common/Controls.h"

#include "platform/Twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zr::controls {

// "lblDataformat" with 3 gives "lblDataformat(3)".
QString indexed(const QString& name, int i) { return QStringLiteral("%1(%2)").arg(name).arg(i); }

void place(QWidget* w, int l, int t, int wd, int h) { placeTwips(w, l, t, wd, h); }

namespace {
void placeNamed(QWidget* w, const QString& name, int l, int t, int wd, int h)
{
    w->setObjectName(name);
    place(w, l, t, wd, h);
}
}  // namespace

QLabel* label(QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h)
{
    auto* lbl = new QLabel(text, parent);
    placeNamed(lbl, name, l, t, w, h);
    return lbl;
}

QLabel* hiddenLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* lbl = new QLabel(text, parent);
    lbl->setObjectName(name);
    // No place is set, since the label serves only as storage for its text.
    lbl->hide();
    return lbl;
}

QComboBox* list(QWidget* parent, const QString& name, int l, int t, int w, int h)
{
    auto* cmb = new QComboBox(parent);
    cmb->setEditable(false);
    placeNamed(cmb, name, l, t, w, h);
    return cmb;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h)
{
    auto* b = new QPushButton(text, parent);
    // Qt makes push buttons inside a dialog auto-default, so without this Enter in a text box
    // could press one.
    b->setAutoDefault(false);
    b->setDefault(false);
    placeNamed(b, name, l, t, w, h);
    return b;
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h)
{
    auto* e = new QLineEdit(text, parent);
    placeNamed(e, name, l, t, w, h);
    return e;
}

}  // namespace zr::controls
