/*
 * Turns a dispatch kind into a live configuration dialog. makeDialog calls the private create,
 * whose switch picks the concrete class, and then labels the result with the name of the kind, so
 * callers hold a plain QDialog and can still tell what it was made for. Nothing is cached or shown
 * here: each call builds a new object and passes host and parent through unchanged. Ownership
 * leaves with the returned pointer.
 */
#include "mainwindow/DialogFactory.h"

#include "settings/Host.h"

#include <QDialog>

#include "dialogs/analog/generic/AIOsetup.h"
#include "dialogs/analog/rtd/ZR643336Psetup.h"
#include "dialogs/analog/rtd/ZR643336setup.h"
#include "dialogs/analog/rtd/ZR6415setup.h"
#include "dialogs/analog/rtd/ZR6415Hsetup.h"
#include "dialogs/analog/rtd/ZR6436Hsetup.h"
#include "dialogs/analog/rtd/ZR6436Msetup.h"
#include "dialogs/analog/alarm/ZR6411setup.h"
#include "dialogs/analog/alarm/ZR6412setup.h"
#include "dialogs/analog/alarm/ZR6414setup.h"
#include "dialogs/analog/excitation/ZR6416Psetup.h"
#include "dialogs/analog/excitation/ZR6416setup.h"
#include "dialogs/analog/perchannel/ZR6417HMsetup.h"
#include "dialogs/analog/generic/ZR6417setup.h"
#include "dialogs/analog/perchannel/ZR6418setup.h"

#include "dialogs/common/Basicset.h"
#include "dialogs/common/ZR752N.h"

#include "dialogs/digital/DIOsetup.h"
#include "dialogs/digital/ZR6450Hsetup.h"
#include "dialogs/digital/ZR645155setup.h"
#include "dialogs/digital/ZR6465Hsetup.h"

#include "dialogs/output/ZR6422setup.h"
#include "dialogs/output/ZR6424HMsetup.h"
#include "dialogs/counter/ZR6480setup.h"
#include "dialogs/output/ZR6424setup.h"

namespace zr {

namespace {

// The branches build different classes, yet all convert to a QDialog pointer; deleting through
// that base reaches the concrete destructor because QObject's destructor is virtual. host goes in
// by reference, so the dialog is given the caller's own object.
std::unique_ptr<QDialog> create(DialogKind kind, Host& host, QWidget* parent)
{
    // There is no default label, so a compiler that checks enum switches can report a kind added
    // to DialogKind but not handled here.
    switch (kind) {
    case DialogKind::AIOsetup:
        return std::make_unique<AIOsetup>(host, parent);
    case DialogKind::ZR6417setup:
        return std::make_unique<ZR6417setup>(host, parent);
    case DialogKind::ZR752N:
        return std::make_unique<ZR752N>(host, parent);
    case DialogKind::DIOsetup:
        return std::make_unique<DIOsetup>(host, parent);
    case DialogKind::ZR6411setup:
        return std::make_unique<ZR6411setup>(host, parent);
    case DialogKind::ZR6412setup:
        return std::make_unique<ZR6412setup>(host, parent);
    case DialogKind::ZR6414setup:
        return std::make_unique<ZR6414setup>(host, parent);
    case DialogKind::ZR6450Hsetup:
        return std::make_unique<ZR6450Hsetup>(host, parent);
    case DialogKind::ZR645155setup:
        return std::make_unique<ZR645155setup>(host, parent);
    case DialogKind::ZR643336setup:
        return std::make_unique<ZR643336setup>(host, parent);
    case DialogKind::ZR643336Psetup:
        return std::make_unique<ZR643336Psetup>(host, parent);
    case DialogKind::ZR6415setup:
        return std::make_unique<ZR6415setup>(host, parent);
    case DialogKind::ZR6415Hsetup:
        return std::make_unique<ZR6415Hsetup>(host, parent);
    case DialogKind::ZR6436Hsetup:
        return std::make_unique<ZR6436Hsetup>(host, parent);
    case DialogKind::ZR6436Msetup:
        return std::make_unique<ZR6436Msetup>(host, parent);
    case DialogKind::ZR6422setup:
        return std::make_unique<ZR6422setup>(host, parent);
    case DialogKind::ZR6424setup:
        return std::make_unique<ZR6424setup>(host, parent);
    case DialogKind::ZR6424HMsetup:
        return std::make_unique<ZR6424HMsetup>(host, parent);
    case DialogKind::ZR6465Hsetup:
        return std::make_unique<ZR6465Hsetup>(host, parent);
    case DialogKind::ZR6417HMsetup:
        return std::make_unique<ZR6417HMsetup>(host, parent);
    case DialogKind::ZR6418setup:
        return std::make_unique<ZR6418setup>(host, parent);
    case DialogKind::ZR6416setup:
        return std::make_unique<ZR6416setup>(host, parent);
    case DialogKind::ZR6416Psetup:
        return std::make_unique<ZR6416Psetup>(host, parent);
    case DialogKind::ZR6480setup:
        return std::make_unique<ZR6480setup>(host, parent);
    case DialogKind::Basicset:
        break;
    }
    // Basicset breaks out of the switch to here, as would a value outside the enumerators, so
    // create never returns null and makeDialog can use the result unchecked.
    return std::make_unique<Basicset>(host, parent);
}

}  // namespace

std::unique_ptr<QDialog> makeDialog(DialogKind kind, Host& host, QWidget* parent)
{
    std::unique_ptr<QDialog> dialog = create(kind, host, parent);
    // The kind the dialog was made for, also where a stand-in serves it.
    dialog->setProperty("dialogKind", QString::fromLatin1(dialogClassName(kind)));
    // Where a dialog's constructor hands parent to its Qt base, the parent also deletes it as a
    // child; the holder must then destroy the dialog before the parent goes, or it is deleted
    // twice.
    return dialog;
}

}  // namespace zr
