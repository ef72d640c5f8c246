/*
 * Asks whether a host watchdog timeout that is already set should be configured, builds the
 * sentence from the model name when the window shows, and turns a Yes into a pending request on
 * the dialog that owns the selected module.
 */
#include "dialogs/common/msgForm.h"

#include "dialogs/common/Controls.h"
#include "dialogs/common/ModuleDialog.h"
#include "dialogs/common/WatchdogOwnerTable.h"
#include "platform/Twips.h"
#include "settings/Host.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace zr {

msgForm::msgForm(Host& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName(QStringLiteral("msgForm"));
    setWindowTitle(QStringLiteral("Note"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    fixClientSize(this, QSize(twips(4680), twips(1560)));
    placeWindow(this, WindowPlace::CentredOnOwner);

    Label1 = controls::label(this, "Label1", "status", 240, 120, 4320, 375);
    Label1->setWordWrap(true);
    Label2 = controls::label(this, "Label2", "Do you want to configurate it ?", 240, 600, 4320, 255);
    cmdYes = controls::button(this, "cmdYes", "&Yes", 2520, 1020, 975, 375);
    cmdNo = controls::button(this, "cmdNo", "&No", 3600, 1020, 975, 375);

    connect(cmdYes, &QPushButton::clicked, this, &msgForm::yes);
    connect(cmdNo, &QPushButton::clicked, this, [this] { reject(); });
}

void msgForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, as on restoring a minimized window, and the
    // text already stands.
    if (e->spontaneous())
        return;
    if (msgID_.endsWith('\r'))
        msgID_.chop(1);
    Label1->setText(QStringLiteral("The ") + msgID_ + QStringLiteral("'s Host Watchdog timeout already set...."));
}

void msgForm::yes()
{
    // With no live owner for the model the answer leaves no request, and the box still closes as
    // accepted.
    if (ModuleDialog* owner = WatchdogOwnerTable::liveOwner(host_.selected.tosetupname))
        owner->setWdtRequest(QStringLiteral("enable"));
    accept();
}

}  // namespace zr
