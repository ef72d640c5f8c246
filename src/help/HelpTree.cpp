/*
 * Numbers the items of a tree in the order they are added and reports clicks on it. addNode()
 * files each item in a list by number and in a hash by key, and stores the number in the item, so
 * that a selection leads back to it. A parent must therefore be added before its children. The
 * mouse handlers keep the selection on a press beside the nodes, and drawBranches() draws the
 * connecting lines itself.
 */
#include "help/HelpTree.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

namespace zr {

namespace {
constexpr int kIndexRole = Qt::UserRole + 1;
}

HelpTree::HelpTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

int HelpTree::addNode(const QString& key, const QString& parentKey, const QString& text)
{
    // A parent key not added yet gives nullptr here, and the node becomes a root.
    QTreeWidgetItem* parent = parentKey.isEmpty() ? nullptr : byKey_.value(parentKey);
    auto* item = new QTreeWidgetItem(QStringList{text});
    if (parent)
        parent->addChild(item);
    else
        addTopLevelItem(item);
    nodes_.append(item);
    // Taken after the append, so the first node gets 1 and 0 stays free for "none selected".
    const int index = static_cast<int>(nodes_.size());
    item->setData(0, kIndexRole, index);
    // A repeated key replaces the earlier entry: later children go under the newer item.
    byKey_.insert(key, item);
    return index;
}

void HelpTree::addNodes(std::span<const HelpNode> nodes)
{
    for (const HelpNode& n : nodes)
        addNode(n.key, n.parent, n.text);
}

QTreeWidgetItem* HelpTree::node(int index) const
{
    return index >= 1 && index <= nodes_.size() ? nodes_[index - 1] : nullptr;
}

int HelpTree::selectedIndex() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : selected.first()->data(0, kIndexRole).toInt();
}

void HelpTree::selectNode(int index)
{
    if (QTreeWidgetItem* item = node(index))
        setCurrentItem(item);
}

void HelpTree::mousePressEvent(QMouseEvent* event)
{
    // The base class would clear the selection on such a press, so it is not called and the focus
    // is set by hand.
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void HelpTree::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clickedAnywhere();
}

void HelpTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    int depth = 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        ++depth;
    if (depth == 0)
        return;

    const int indent = indentation();
    const int top = rect.top();
    const int bottom = rect.bottom();
    const int middle = rect.center().y();
    auto columnX = [&](int column) { return rect.left() + column * indent + indent / 2; };

    painter->save();
    QPen pen(palette().color(QPalette::Dark));
    pen.setStyle(Qt::DotLine);
    painter->setPen(pen);

    // The node's own elbow: down from its parent, across to its text.
    const int x = columnX(depth - 1);
    const bool nextSibling = index.sibling(index.row() + 1, 0).isValid();
    painter->drawLine(x, top, x, nextSibling ? bottom : middle);
    painter->drawLine(x, middle, rect.left() + depth * indent, middle);

    // Lines of the ancestors that have more children below this row.
    int column = depth - 2;
    // Each step up moves one column left. At depth 3 the elbow is in column 2, the parent's line
    // in column 1 and the grandparent's in column 0; a root has none.
    for (QModelIndex up = index.parent(); up.isValid() && column >= 0; up = up.parent(), --column) {
        if (up.sibling(up.row() + 1, 0).isValid())
            painter->drawLine(columnX(column), top, columnX(column), bottom);
    }
    painter->restore();
}

}  // namespace zr
