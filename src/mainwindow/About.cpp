/*
 * Builds a small fixed-size box of two text lines and an Exit button, all children of the dialog,
 * so they are deleted with it.
 */
#include "mainwindow/About.h"

#include "platform/Twips.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zr {

// CustomizeWindowHint drops Qt's default title-bar set, so only the title and the close button
// named here are asked for.
about::about(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("about");
    setWindowTitle("About ZR6400 Utility");
    placeWindow(this, WindowPlace::CentredOnOwner);

    auto* version = new QLabel("ZR6400 Utility Version:  M6.4", this);
    version->setObjectName("lblVersion");
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    auto* date = new QLabel("Aug. 2017", this);
    date->setObjectName("lblDate");
    auto* exit = new QPushButton("&Exit", this);
    exit->setObjectName("cmdExit");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(twips(240), twips(240), twips(240), twips(240));
    layout->addWidget(version);
    layout->addWidget(date);
    layout->addWidget(exit, 0, Qt::AlignRight);
    // Ties the window to the layout's size hint, so it follows the font and the user cannot resize
    // it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Exit only hides the box; it is shown again as it was.
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace zr
