#include "dialogs/common/Controls.h"

#include "platform/Clock.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zr::controls {

namespace {
void place(QWidget* w, const QString& name, int l, int t, int wd, int h)
{
    w->setObjectName(name);
    w->setGeometry(twips(l), twips(t), twips(wd), twips(h));
}
}  // namespace

QLabel* label(QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h)
{
    auto* lbl = new QLabel(text, parent);
    place(lbl, name, l, t, w, h);
    return lbl;
}

QLabel* hiddenLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* lbl = new QLabel(text, parent);
    lbl->setObjectName(name);
    lbl->hide();
    return lbl;
}

QComboBox* list(QWidget* parent, const QString& name, int l, int t, int w, int h)
{
    auto* cmb = new QComboBox(parent);
    cmb->setEditable(false);
    place(cmb, name, l, t, w, h);
    return cmb;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->setDefault(false);
    place(b, name, l, t, w, h);
    return b;
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QString& text, int l, int t, int w, int h)
{
    auto* e = new QLineEdit(text, parent);
    place(e, name, l, t, w, h);
    return e;
}

}  // namespace zr::controls
