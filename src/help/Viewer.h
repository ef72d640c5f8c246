#pragma once
// What the two help viewers share: a topic tree, the grey text box beside it
// and the Exit button, placed in twips; a click in the tree puts the text of
// the selected node into the box.
#include <QRect>
#include <QString>

class QKeyEvent;
class QPushButton;
class QTextEdit;
class QWidget;

namespace zr {
class HelpTree;
}

namespace zr::viewer {

struct Layout {
    QRect tree;  // left, top, width, height in twips
    const char* treeFont;
    double treeFontPoints;
    QRect box;
    double boxFontPoints;  // "Times New Roman"
    QRect exit;
};

struct Controls {
    HelpTree* TreeView1 = nullptr;
    QTextEdit* txtSpec = nullptr;  // read-only, plain text, no wrapping, light grey
    QPushButton* cmdexit = nullptr;
};

// Gives the window a white background and its controls; the tree is empty.
Controls build(QWidget& window, const Layout& layout);

// The click in the tree: the text of the selected node replaces the box's
// whole content; a node without a text (textOf gives "") changes nothing.
void showOnClick(const Controls& controls, QString (*textOf)(int index));

bool isEscape(const QKeyEvent* event);

}  // namespace zr::viewer
