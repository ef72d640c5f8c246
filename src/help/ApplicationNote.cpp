#include "help/ApplicationNote.h"

#include "help/HelpTexts.h"
#include "help/HelpTree.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QPushButton>

namespace zr {

namespace {

// The topics in the order of adding; a topic's index is its position, from 1.
constexpr HelpNode kTopics[] = {
    {"Q", "", "General Note"},
    {"R", "", "ZR6400 Series"},
    {"B1", "Q", "Init* pin operation"},
    {"B2", "Q", "Module status"},
    {"B3", "Q", "Dual watchdog operation"},
    {"B4", "Q", "Reset status"},
    {"C1", "R", "AIO"},
    {"C2", "R", "DIO"},
    {"C3", "C1", "Digital I/P and event counter"},
    {"C4", "C1", "Digital O/P for AIO"},
    {"C5", "C1", "H/L alarm for AIO"},
    {"C6", "C1", "Transmitter for AIO"},
    {"C7", "C1", "Linear mapping"},
    {"C8", "C1", "Thermocouple measurement"},
    {"C9", "C2", "Digital O/P for DIO"},
    {"C10", "C2", "Latch digital I/P"},
};

// The topics that have children.
constexpr int kGroups[] = {1, 2, 7, 8};

// The note box overlaps the tree's right edge by one pixel.
const viewer::Layout kLayout = {
    QRect(0, 0, 3495, 3735), "Times New Roman", 9,  // tree
    QRect(3480, 0, 5655, 3735), 9.75,               // note
    QRect(7800, 3840, 1335, 375),                   // Exit
};

}  // namespace

ApplicationNote::ApplicationNote(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("ApplicationNote");
    setWindowTitle("ApplicationNote");
    setAttribute(Qt::WA_DeleteOnClose);
    fixClientSize(this, QSize(twips(9270), twips(4290)));
    ui_ = viewer::build(*this, kLayout);

    // Load: the whole tree, open; no topic selected, no note shown.
    ui_.TreeView1->addNodes(kTopics);
    for (int group : kGroups)
        ui_.TreeView1->node(group)->setExpanded(true);

    viewer::showOnClick(ui_, help::noteText);
    connect(ui_.cmdexit, &QPushButton::clicked, this, &QWidget::close);
}

void ApplicationNote::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closing(isActiveWindow());
}

}  // namespace zr
