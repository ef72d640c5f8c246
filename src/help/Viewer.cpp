/*
 * Builds the controls of a help window and links its tree to its text box. build() makes them
 * children of the window, which deletes them with itself, and returns plain pointers.
 * showOnClick() takes these pointers and, at each click, passes the selected index to the given
 * text function.
 */
#include "help/Viewer.h"

#include "help/HelpTree.h"
#include "platform/Twips.h"

#include <QFont>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QTextEdit>

namespace zr::viewer {

namespace {

void place(QWidget* control, const QRect& t)
{
    placeTwips(control, t.x(), t.y(), t.width(), t.height());
}

// Qt substitutes a font the system has where the family is missing.
QFont font(const QString& family, double points)
{
    QFont f(family);
    f.setPointSizeF(points);
    return f;
}

}  // namespace

Controls build(QWidget& window, const Layout& layout)
{
    QPalette white = window.palette();
    white.setColor(QPalette::Window, Qt::white);
    window.setPalette(white);
    window.setAutoFillBackground(true);

    Controls c;
    c.TreeView1 = new HelpTree(&window);
    c.TreeView1->setObjectName("TreeView1");
    c.TreeView1->setFont(font(layout.treeFont, layout.treeFontPoints));
    place(c.TreeView1, layout.tree);

    c.txtSpec = new QTextEdit(&window);
    c.txtSpec->setObjectName("txtSpec");
    c.txtSpec->setAcceptRichText(false);
    c.txtSpec->setReadOnly(true);
    c.txtSpec->setLineWrapMode(QTextEdit::NoWrap);
    c.txtSpec->setFont(font("Times New Roman", layout.boxFontPoints));
    QPalette grey = c.txtSpec->palette();
    // Base is the colour role behind the text; Window would not change it.
    grey.setColor(QPalette::Base, QColor(224, 224, 224));
    c.txtSpec->setPalette(grey);
    place(c.txtSpec, layout.box);

    c.cmdexit = new QPushButton("&Exit", &window);
    c.cmdexit->setObjectName("cmdexit");
    c.cmdexit->setFont(font("BankGothic Md BT", 9));
    // In a dialog a push button is auto-default, and Enter could press Exit.
    c.cmdexit->setAutoDefault(false);
    place(c.cmdexit, layout.exit);
    return c;
}

void showOnClick(const Controls& controls, QString (*textOf)(int index))
{
    HelpTree* tree = controls.TreeView1;
    QTextEdit* box = controls.txtSpec;
    // With the box as context the connection ends when the box is destroyed, so the lambda does
    // not use a dead pointer.
    QObject::connect(tree, &HelpTree::clickedAnywhere, box, [tree, box, textOf] {
        const QString text = textOf(tree->selectedIndex());
        if (!text.isEmpty())
            box->setPlainText(text);
    });
}

bool isEscape(const QKeyEvent* event) { return event->key() == Qt::Key_Escape; }

}  // namespace zr::viewer
