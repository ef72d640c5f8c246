#include "help/moduledata.h"

#include "help/HelpTexts.h"
#include "help/HelpTree.h"
#include "platform/Twips.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTextEdit>

namespace zr {

namespace {

// The tree in the order of adding; a node's index is its position, from 1.
constexpr HelpNode kNodes[] = {
    {"R", "", "ZR6400 Series"},  {"C1", "R", "AIO"},        {"C2", "R", "DIO"},
    {"C3", "C1", "ZR6411PD"},    {"C4", "C1", "ZR6412FD"},  {"C5", "C1", "ZR6413D"},
    {"C6", "C1", "ZR6414FD"},    {"C7", "C1", "ZR6416PD"},  {"C8", "C1", "ZR6417F"},
    {"C9", "C1", "ZR6418P"},     {"C10", "C1", "ZR6421"},   {"C11", "C1", "ZR6421P"},
    {"C12", "C1", "ZR6422"},     {"C13", "C1", "ZR6424"},   {"C14", "C1", "ZR6433D"},
    {"C15", "C2", "ZR6441D"},    {"C16", "C2", "ZR6442D"},  {"C17", "C2", "ZR6443D"},
    {"C18", "C2", "ZR6444D"},    {"C19", "C2", "ZR6450D"},  {"C20", "C2", "ZR6452D"},
    {"C21", "C2", "ZR6453D"},    {"C22", "C2", "ZR6460D"},  {"C23", "C2", "ZR6463AD"},
    {"C24", "C2", "ZR6463BD"},   {"C25", "C2", "ZR6463D"},  {"C26", "C2", "ZR6465D"},
    {"C27", "C2", "ZR6465AD"},   {"C28", "C2", "ZR6465BD"}, {"C29", "C2", "ZR6466D"},
    {"C30", "C2", "ZR6467D"},    {"C31", "C2", "ZR6480D"},
};

constexpr int kFirstModel = 4;

const viewer::Layout kLayout = {
    QRect(120, 120, 2655, 3735), "BankGothic Md BT", 9,  // tree
    QRect(2880, 120, 3975, 3735), 9,                      // data sheet
    QRect(5520, 3960, 1335, 375),                         // Exit
};

}  // namespace

moduledata::moduledata(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("moduledata");
    setWindowTitle("Module's description");
    fixClientSize(this, QSize(twips(6930), twips(4395)));
    placeWindow(this, WindowPlace::CentredOnOwner);
    ui_ = viewer::build(*this, kLayout);

    // Load: the tree with the root and both groups open, the first model
    // selected and its sheet shown.
    ui_.TreeView1->addNodes(kNodes);
    for (int i = 1; i <= 3; ++i)
        ui_.TreeView1->node(i)->setExpanded(true);
    ui_.TreeView1->selectNode(kFirstModel);
    ui_.txtSpec->setPlainText(help::specText(kFirstModel));

    viewer::showOnClick(ui_, help::specText);
    // Exit only hides the window; it keeps its state for the next opening.
    connect(ui_.cmdexit, &QPushButton::clicked, this, &QDialog::accept);
}

void moduledata::closeEvent(QCloseEvent* event)
{
    unloaded_ = true;
    QDialog::closeEvent(event);
}

void moduledata::keyPressEvent(QKeyEvent* event)
{
    // Esc does not close the window: only Exit and the title bar do.
    if (viewer::isEscape(event))
        return;
    QDialog::keyPressEvent(event);
}

}  // namespace zr
