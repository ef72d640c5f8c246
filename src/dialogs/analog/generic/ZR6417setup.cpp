/*
 * Checks and writes the basic configuration of a module whose protocol is chosen in the same
 * dialog. After a read-back the mode list is adjusted to the model. A Setting takes an exchange
 * scope, composes its fields, sends the name and then the soft-INIT tail, and closes the dialog at
 * the end, also when the port fails on the way.
 */
#include "dialogs/analog/generic/ZR6417setup.h"

#include "platform/Messages.h"
#include "platform/SerialPort.h"
#include "protocol/Common.h"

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

void ZR6417setup::afterReadBack(analog::ModelLine)
{
    // The 6417M converts in the Normal mode only.
    const QString model = lblstatus[0]->text();
    // Another model text leaves the list in the state it had.
    if (model == QLatin1String("6417M")) {
        cmbMode->setCurrentIndex(0);
        cmbMode->setEnabled(false);
    } else if (model == QLatin1String("6417FM")) {
        cmbMode->setEnabled(true);
    }
}

QString ZR6417setup::rebootText() const
{
    bool reboot = lineSettingsChanged();
    if (protocolAcknowledged()) {
        // Without a protocol read at activation there is nothing to compare
        // with: the module is asked to reboot to be safe.
        const QString before = lblProtocol->text();
        // The empty text is tested first, since toInt() would turn it into 0 and make it look like
        // a match with entry 0.
        reboot = reboot || before.isEmpty() || cmbProtocol->currentIndex() != before.toInt();
    }
    const QString done = QStringLiteral("You successfully changed the configuration settings!");
    return reboot ? done + QStringLiteral("\n\nPlease reboot the module.") : done;
}

bool ZR6417setup::settingInputAccepted()
{
    if (!AioSetupDialog::settingInputAccepted())
        return false;
    // runSettingSequence() sends this index as the protocol digit, so a list without a selection
    // would put -1 into the sequence.
    if (cmbProtocol->currentIndex() < 0) {
        Messages::error(this, QStringLiteral("Error message!"), QStringLiteral("Sorry! Please choose the protocol first!"));
        return false;
    }
    return true;
}

void ZR6417setup::BasicSetting()
{
    ExchangeScope scope(*this);
    if (!beginSetting(scope))
        return;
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

    writeModuleName();  // its reply never stops the Setting
    if (isClosing())
        return;
    if (!softInitTail(QString::number(cmbProtocol->currentIndex()), {nn, typeCode(), cc, ff},
                      ConfigReading::AfterWait, 0))
        return;
    showSettingSuccess(rebootText());
    hide();
    rewriteResultRow();
}

}  // namespace zr
