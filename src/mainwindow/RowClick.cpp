// A click on a result row: the selected module, the Modbus pre-send, the
// port's baud rate and the dialog of the row's model.
#include "mainwindow/MainWindow.h"

#include "link/Link.h"
#include "mainwindow/DialogFactory.h"
#include "mainwindow/Dispatch.h"
#include "mainwindow/ModbusPanel.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "protocol/Common.h"
#include "settings/Host.h"

#include <QDialog>

#include <stdexcept>

namespace zr {

namespace {

// The reply to ReadCompanyCode, framed by the row's Checksum text; nothing is
// sent for a text that is neither "Enable" nor "Disable".
QString companyCodeReply(SerialPort& port, const QString& aa, const QString& checksum)
{
    if (checksum == u"Enable")
        return Exchange(port, protocol::ReadCompanyCode(aa), true, 500);
    if (checksum == u"Disable")
        return Exchange(port, protocol::ReadCompanyCode(aa), false, 500);
    return {};
}

}  // namespace

void main::data_Click(int row, int col)
{
    // The waits below let window events through: a second click meanwhile
    // only brings the module's dialog to the front when it is open.
    if (clickBusy_) {
        if (moduleDialog_)
            bringToFront(*moduleDialog_);
        return;
    }
    if (ending_ || row < 1 || row >= ResultRows::Rows)
        return;
    clickBusy_ = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{clickBusy_};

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

    std::unique_ptr<QDialog> dialog;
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
        WaitMs(500);
        if (emptyCell || ending_)
            return;

        const DispatchEntry entry = dispatchFor(s.tosetupname);
        DialogKind kind = entry.kind;
        if (entry.companyCodeProbe)
            kind = dialogForCompanyCode(companyCodeReply(port, aa, s.tosetupchecksum));
        dialog = makeDialog(kind, host_, this);
    } catch (const std::exception&) {
        Messages::cantFindModule(this);
        return;
    }

    moduleDialog_ = dialog.get();
    showModal(*dialog);
    // Its showing has returned: none of its handlers is on the stack.
    dialog.reset();
    activate();
}

}  // namespace zr
