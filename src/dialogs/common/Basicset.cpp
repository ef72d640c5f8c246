/*
 * Adds a red notice to the plain module dialog, left of its Setting button; reading and writing
 * the module stay entirely with ModuleDialog.
 */
#include "dialogs/common/Basicset.h"

#include "platform/Twips.h"

#include <QLabel>

namespace zr {

Basicset::Basicset(Host& host, QWidget* parent) : ModuleDialog(host, parent, BaudCaption::NoColon)
{
    setObjectName(QStringLiteral("Basicset"));
    Label6 = new QLabel(QStringLiteral("This is a unknow module..."), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    placeTwips(Label6, 120, 4080, 2055, 375);
    Label6->setStyleSheet(QStringLiteral("color: red"));
    QFont f = Label6->font();
    f.setPointSizeF(8.25);
    Label6->setFont(f);
}

}  // namespace zr
