// A click on a result row: the selected module, the Modbus pre-send, the
// port's baud rate and the dialog of the row's model.
//
// A module dialog ends its showing in one of two ways.  Closed (Exit, the
// activation's failure path, a Setting that unloads it, the title bar) it is
// destroyed once its showing has returned, so its next opening starts from a
// new form.  Only hidden (a successful Setting of the dialogs that stay
// loaded) it is kept: the next click whose row opens the same dialog class
// shows that same form again, where the activation runs and nothing of the
// form's loading does.
#include "mainwindow/MainWindow.h"

#include "dialogs/common/ModuleDialog.h"
#include "link/Link.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "mainwindow/ModbusPanel.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/WindowTurn.h"
#include "platform/WindowWaitsForLine.h"
#include "protocol/Common.h"
#include "settings/Host.h"

#include <QDialog>

#include <stdexcept>

namespace zr {

namespace {

// The module's reply to ReadCompanyCode (checksum and CR removed), framed by
// the row's Checksum text; nothing is sent for a text that is neither
// "Enable" nor "Disable".  The window waits for it as a dialog waits for
// its exchanges; the code is read once, never taken from another command's
// late reply.
QString companyCodeReply(WindowTurn& turn, Host& host, const QString& aa, const QString& checksum)
{
    if (checksum != u"Enable" && checksum != u"Disable")
        return {};
    WindowWaitsForLine waiting(turn, host.port());
    ExchangeRead read{500};
    read.once = true;
    read.interrupt = waiting.interrupt();
    read.readingOn = waiting.readingOn();
    return host.lineRecord()
        .exchange(host.port(), protocol::ReadCompanyCode(aa), checksum == u"Enable", protocol::CompanyCodeReply(), read)
        .answer();
}

}  // namespace

void main::data_Click(int row, int col)
{
    // The waits below take the user's input as it comes (a search or a menu
    // command raised there waits its turn): a second click meanwhile only
    // brings the module's dialog to the front when it is open.
    if (clickBusy_) {
        if (moduleDialog_)
            bringToFront(*moduleDialog_);
        return;
    }
    if (ending_ || row < 1 || row >= ResultRows::Rows)
        return;
    // A click on this window made while the notes viewer was the active one
    // is the user's return from it, however soon the desktop reports the
    // switch: its activation comes first, before the click opens the port.
    if (fromNotes_) {
        fromNotes_ = false;
        activate();
        if (ending_)
            return;
    }
    clickBusy_ = true;
    // A return from the viewer during the click is owed to its end.
    struct Release {
        main& window;
        ~Release()
        {
            window.clickBusy_ = false;
            if (window.notesActivationOwed_ && !window.ending_) {
                window.notesActivationOwed_ = false;
                window.activate();
            }
        }
    } release{*this};

    SerialPort& port = host_.port();
    try {
        if (!port.isOpen())
            port.open();
    } catch (const std::exception&) {
        Messages::cantFindModule(this);
        return;
    }
    if (searching()) {
        Messages::show(this, "Error message!", "Sorry! Please stop search first!  ", Icon::Warning);
        return;
    }

    const ResultRows& rows = host_.rows();
    SelectedModule& s = host_.selected;
    s.tosetupID = rows.cell(row, ResultRows::Address);
    s.tosetupname = rows.cell(row, ResultRows::Name);
    s.tosetupProtocol = rows.cell(row, ResultRows::Protocol);
    s.tosetupbaudrate = rows.cell(row, ResultRows::Baudrate);
    s.tosetupchecksum = rows.cell(row, ResultRows::Checksum);
    s.tosetupdataformat = rows.cell(row, ResultRows::DataFormat);
    s.lblRow = QString::number(row);

    QPointer<QDialog> dialog;
    try {
        const bool emptyCell = rows.cell(row, col).isEmpty();
        QString aa;
        if (!emptyCell) {
            // Only an Address written as the search writes it names a module.
            const std::optional<int> address = rowAddress(s.tosetupID);
            if (!address)
                throw std::runtime_error("The row's address is not valid");
            aa = hexAddress(*address);
        }
        // The module listens at the row's line settings: they are set before
        // the Modbus switch frame, which it would not hear at another rate.
        if (protocol::isKnownBaud(s.tosetupbaudrate))
            port.setSettings(s.tosetupbaudrate + ",n,8,1");
        if (!emptyCell && s.tosetupProtocol == u"Modbus")
            modbus_->SendModbus4630(aa);
        {
            // The pause lets the module take the switch: the user's input
            // acts meanwhile, what needs the line or a modal window waits
            // for its end; Exit ends the program at once.
            const WindowTurn::Exchange pause(*turn_);
            const WindowTurn::Waiting waiting(*turn_);
            pausing_ = true;
            WaitMs(500);
            pausing_ = false;
        }
        if (emptyCell || ending_ || closeWaits_)
            return;

        const DispatchEntry entry = dispatchFor(s.tosetupname);
        DialogKind kind = entry.kind;
        if (entry.companyCodeProbe) {
            kind = dialogForCompanyCode(companyCodeReply(*turn_, host_, aa, s.tosetupchecksum));
            if (ending_ || closeWaits_)
                return;
        }
        dialog = moduleDialogFor(kind);
    } catch (const std::exception&) {
        Messages::cantFindModule(this);
        return;
    }
    if (!dialog)
        return;

    moduleDialog_ = dialog;
    showModal(*dialog);
    if (dialog)
        afterModuleDialog(dialog);
    // This activation also serves a return from the viewer owed meanwhile.
    notesActivationOwed_ = false;
    activate();
}

QDialog* main::moduleDialogFor(DialogKind kind)
{
    const QString className = QString::fromLatin1(dialogClassName(kind));
    // While it is shown the form is no longer among the kept ones: only its
    // own showing decides what becomes of it.
    QPointer<QDialog> kept = keptDialogs_.take(className);
    if (kept) {
        const auto* module = qobject_cast<const ModuleDialog*>(kept.data());
        if (module && module->staysLoaded() && !isShowingModal(*kept))
            return kept;
        // Closed while hidden: it is not shown again.
        if (!isShowingModal(*kept))
            delete kept.data();
    }
    return makeDialog(kind, host_, this).release();
}

void main::afterModuleDialog(QDialog* shown)
{
    QPointer<QDialog> dialog(shown);
    // Its showing has returned: none of its handlers is on the stack.  (A
    // showing still on the stack belongs to someone else's wait: leave it.)
    if (!dialog || isShowingModal(*dialog))
        return;
    const auto* module = qobject_cast<const ModuleDialog*>(dialog.data());
    if (module && module->staysLoaded() && !ending_) {
        keptDialogs_.insert(dialog->property("dialogKind").toString(), dialog);
        return;
    }
    delete dialog.data();
}

void main::endKeptDialogs()
{
    const QList<QPointer<QDialog>> kept = keptDialogs_.values();
    keptDialogs_.clear();
    for (const QPointer<QDialog>& d : kept) {
        // A kept form is hidden and none of its handlers runs; the guard
        // only keeps a form from being deleted under its own showing.
        if (d && !isShowingModal(*d))
            delete d.data();
    }
}

void main::forgetKeptDialogs()
{
    for (const QPointer<QDialog>& d : std::as_const(keptDialogs_))
        if (auto* module = qobject_cast<ModuleDialog*>(d.data()))
            module->forgetModule();
}

}  // namespace zr
