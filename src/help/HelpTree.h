#pragma once
// The topic tree of the help viewers.
//
// Nodes are added in order, as roots or as the last child of the node with a
// given key; a node's index is its position in the order of adding, counted
// from 1, and the viewers choose what to show by that index alone.  The tree
// draws lines between parents and children and shows node texts only: no
// expand/collapse buttons, no pictures (a double click still opens or closes
// a group).  clickedAnywhere() is raised by every mouse click in the tree, on
// a node or beside the nodes, after the click has made its node the selected
// one; a click beside the nodes keeps the selection.
#include <QHash>
#include <QTreeWidget>
#include <span>

namespace zr {

// One node of a help tree: its key, the key of its parent ("" for a root)
// and its text.
struct HelpNode {
    const char* key;
    const char* parent;
    const char* text;
};

class HelpTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit HelpTree(QWidget* parent = nullptr);

    // Adds a node; an empty parentKey makes it a root.  Returns its index.
    int addNode(const QString& key, const QString& parentKey, const QString& text);
    // Adds the nodes in their order.
    void addNodes(std::span<const HelpNode> nodes);
    QTreeWidgetItem* node(int index) const;
    int nodeCount() const { return nodes_.size(); }
    // The index of the selected node, 0 when none is selected.
    int selectedIndex() const;
    // Selects the node (and makes it the current one).
    void selectNode(int index);

signals:
    void clickedAnywhere();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    QList<QTreeWidgetItem*> nodes_;
    QHash<QString, QTreeWidgetItem*> byKey_;
};

}  // namespace zr
