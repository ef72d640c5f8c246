#include "mainwindow/DialogFactory.h"

#include "settings/Host.h"

#include <QDialog>

#include "dialogs/analog/AIOsetup.h"
#include "dialogs/analog/ZR6417setup.h"

#include "dialogs/common/Basicset.h"
#include "dialogs/common/ZR752N.h"

#include "dialogs/digital/DIOsetup.h"

namespace zr {

namespace {

std::unique_ptr<QDialog> create(DialogKind kind, Host& host, QWidget* parent)
{
    switch (kind) {
    case DialogKind::AIOsetup:
        return std::make_unique<AIOsetup>(host, parent);
    case DialogKind::ZR6417setup:
        return std::make_unique<ZR6417setup>(host, parent);
    case DialogKind::ZR752N:
        return std::make_unique<ZR752N>(host, parent);
    case DialogKind::DIOsetup:
        return std::make_unique<DIOsetup>(host, parent);
    case DialogKind::Basicset:
    case DialogKind::ZR6411setup:
    case DialogKind::ZR6417HMsetup:
    case DialogKind::ZR6418setup:
    case DialogKind::ZR643336setup:
    case DialogKind::ZR643336Psetup:
    case DialogKind::ZR6436Msetup:
    case DialogKind::ZR6436Hsetup:
    case DialogKind::ZR6412setup:
    case DialogKind::ZR6414setup:
    case DialogKind::ZR6415setup:
    case DialogKind::ZR6415Hsetup:
    case DialogKind::ZR6416setup:
    case DialogKind::ZR6416Psetup:
    case DialogKind::ZR6424setup:
    case DialogKind::ZR6422setup:
    case DialogKind::ZR6424HMsetup:
    case DialogKind::ZR6450Hsetup:
    case DialogKind::ZR645155setup:
    case DialogKind::ZR6465Hsetup:
    case DialogKind::ZR6480setup:
        break;
    }
    return std::make_unique<Basicset>(host, parent);
}

}  // namespace

std::unique_ptr<QDialog> makeDialog(DialogKind kind, Host& host, QWidget* parent)
{
    std::unique_ptr<QDialog> dialog = create(kind, host, parent);
    // The kind the dialog was made for, also where a stand-in serves it.
    dialog->setProperty("dialogKind", QString::fromLatin1(dialogClassName(kind)));
    return dialog;
}

}  // namespace zr
