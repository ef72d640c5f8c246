/*
 * Runs the setup dialog for one module family on top of AioSetupDialog. BasicSetting checks the
 * user's choices, and runSettingSequence then writes name, protocol and configuration in that
 * order. The protocol reply sets protocolWritten_, which protocolText and rebootText read, so both
 * give the right answer only after that exchange.
 */
#include "dialogs/analog/ZR6417setup.h"

#include "catalogue/Text.h"
#include "platform/Messages.h"
#include "protocol/Common.h"
#include "settings/Host.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zr {

ZR6417setup::ZR6417setup(Host& host, QWidget* parent)
    : AioSetupDialog(host, Options{QStringLiteral("ZR6417setup"), 4905, false, true}, parent)
{
    setObjectName(QStringLiteral("ZR6417setup"));
    setWindowTitle(QStringLiteral("Form1"));
}

QString ZR6417setup::protocolRefusedText()
{
    return QStringLiteral("Sorry! To change the protocol, You should be INIT to GND first!  ");
}

void ZR6417setup::afterReadBack(analog::ModelLine)
{
    // The 6417M converts in the Normal mode only.
    const QString model = lblstatus[0]->text();
    if (model == QLatin1String("6417M")) {
        cmbMode->setCurrentIndex(0);
        cmbMode->setEnabled(false);
    } else if (model == QLatin1String("6417FM")) {
        // Undoes the lock that a 6417M read earlier by this dialog would leave; other models keep
        // the list as it is.
        cmbMode->setEnabled(true);
    }
}

QString ZR6417setup::protocolText() const
{
    if (protocolWritten_)
        return AioSetupDialog::protocolText();
    // The module did not take the protocol: the row keeps the one it shows.
    const long long row = static_cast<long long>(leadingNumber(host_.selected.lblRow));
    // A row text without a leading number reads as 0 and falls through to the protocol stored in
    // the selection.
    if (row >= 1 && row < ResultRows::Rows)
        return host_.rows().cell(int(row), ResultRows::Protocol);
    return host_.selected.tosetupProtocol;
}

QString ZR6417setup::rebootText() const
{
    bool reboot = cmbBaudrate->currentText() != lblstatus[2]->text()
                  || cmbChecksum->currentText() != lblstatus[3]->text();
    if (protocolWritten_) {
        // Without a protocol read at activation there is nothing to compare
        // with: the module is asked to reboot to be safe.
        const QString before = lblProtocol->text();
        // With "0" read at activation and entry 1 chosen, 1 != 0 asks for a reboot.
        reboot = reboot || before.isEmpty() || cmbProtocol->currentIndex() != before.toInt();
    }
    const QString done = QStringLiteral("You successfully changed the configuration settings!");
    return reboot ? done + QStringLiteral("\n\nPlease reboot the module.") : done;
}

void ZR6417setup::BasicSetting()
{
    if (!configurationRead() || isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    if (!checkNameText())
        return;
    // Without a choice the index is -1, and the protocol command would carry "-1".
    if (cmbProtocol->currentIndex() < 0) {
        Messages::error(this, QStringLiteral("Error message!"), QStringLiteral("Sorry! Please choose the protocol first!"));
        return;
    }
    cmdexit->setEnabled(false);
    if (!canSend()) {
        cmdexit->setEnabled(true);
        return;
    }
    // A port lost midway lands here; steps already acknowledged stay written, and the dialog
    // closes as it does after success.
    try {
        runSettingSequence();
    } catch (const PortError&) {
        Messages::cantFindModule(this);
    }
    closeDialog();
}

void ZR6417setup::runSettingSequence()
{
    const QString nn = composeNN();
    const QString cc = composeCC();
    const QString ff = composeFF();
    const QString tt = typeCode();

    const QString nameReply = exchangeAfterWait(protocol::SetModuleName(oldID, txtname->text()), 500);
    Label4->setText(nameReply);
    // A name reply that fails the check ends the sequence before protocol or configuration is
    // sent.
    if (isClosing() || !judgeWriteReply(nameReply, QString()))
        return;

    Label4->setText(exchangeUntilCr(protocol::SendT20(oldID), 500));
    Label4->setText(exchangeUntilCr(protocol::SendI(oldID), 500));
    const QString protocolReply =
        exchangeUntilCr(protocol::SetProtocol(oldID, QString::number(cmbProtocol->currentIndex())), 500);
    Label4->setText(protocolReply);
    // A refusal or silence leaves this false, yet the configuration is still written; only the
    // protocol shown and the reboot advice change.
    protocolWritten_ = protocolReply.startsWith('!');
    if (protocolReply.startsWith('?'))
        Messages::error(this, QStringLiteral("Error message!"), protocolRefusedText());
    if (!waitMs(200))
        return;

    ggg->setText("%" + oldID + nn + tt + cc + ff);
    const QString reply = exchangeAfterWait(protocol::WriteConfiguration(oldID, nn, tt, cc, ff), 500);
    Label4->setText(reply);
    if (isClosing())
        return;
    // Sent to nn rather than oldID, and before the write reply is judged, so a refused
    // configuration does not hold it back. Its own reply is dropped.
    exchangeUntilCr(protocol::SendRB(nn), 500);

    if (!judgeWriteReply(reply, initToGndText()))
        return;
    Messages::info(this, QStringLiteral("Note!"), rebootText());
    hide();
    rewriteResultRow();
}

}  // namespace zr
