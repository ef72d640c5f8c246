#include "dialogs/analog/excitation/ZR6416setup.h"

#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "protocol/Excitation.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace zr {

ZR6416setup::ZR6416setup(Host& host, QWidget* parent)
    : ExcitationDialog(host, excitationOptions(QStringLiteral("ZR6416setup"), QStringLiteral("ZR6416"), false, 9900),
                       parent)
{
    lblAIChannel->setText(QStringLiteral("Analog Input Channel 0 :"));

    // The channel list takes the place of the reading's caption "AI:".
    QWidget* page = txtAI->parentWidget();
    if (QWidget* caption = page->findChild<QWidget*>(QStringLiteral("lblAIValue")))
        caption->hide();
    cmbAIChannel = controls::list(page, QStringLiteral("cmbAIChannel"), 1140, 15, 1455, 330);
    controls::place(txtAI, 2640, 30, 1815, 300);
    connect(cmbAIChannel, &QComboBox::currentIndexChanged, this, [this](int i) { ChannelClick(i); });
}

void ZR6416setup::fillAlarmLists()
{
    ExcitationDialog::fillAlarmLists();
    const QSignalBlocker block(cmbAIChannel);
    cmbAIChannel->addItems({QStringLiteral("Channel 0"), QStringLiteral("Channel 1")});
    cmbAIChannel->setCurrentIndex(-1);
}

void ZR6416setup::clearExtendLists()
{
    ExcitationDialog::clearExtendLists();
    const QSignalBlocker block(cmbAIChannel);
    cmbAIChannel->clear();
    channelShown_ = -1;
}

void ZR6416setup::showChannel(int index)
{
    lblAIChannel->setText(QStringLiteral("Analog Input Channel %1 :").arg(index));
}

void ZR6416setup::readAfterExcitation()
{
    // The channel counts only from a reply of its whole form: "!AA" and the
    // digit.
    const QString reply = exchangeUntilCr(protocol::ReadAiChannel(oldID), protocol::AiChannelReply());
    if (!reply.startsWith(u'!'))
        return;  // no channel in the reply: the list stays without a choice
    const QString digit = charAt(reply, 4);
    const int channel = digit == QLatin1String("0") ? 0 : 1;
    {
        // The module's own channel is not written back.
        const QSignalBlocker block(cmbAIChannel);
        cmbAIChannel->setCurrentIndex(channel);
    }
    channelShown_ = channel;
    showChannel(channel);
}

void ZR6416setup::ChannelClick(int index)
{
    if (index != 0 && index != 1)
        return;
    auto undo = [this] {
        const QSignalBlocker block(cmbAIChannel);
        cmbAIChannel->setCurrentIndex(channelShown_);
    };
    // The list may still show what another module's panel read.
    if (!isReported(panelValues())) {
        undo();
        checkPanelRead();
        return;
    }
    // The label names a channel once the module measures it.
    if (!writeShownAlone(protocol::SelectAiChannel(oldID, index), undo))
        return;
    channelShown_ = index;
    showChannel(index);
}

// A successful Setting only hides the dialog.
void ZR6416setup::settingAccepted() { ModuleDialog::settingAccepted(); }

}  // namespace zr
