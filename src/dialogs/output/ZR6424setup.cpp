/*
 * Drives the setup panel of a one-output or four-output analog module, with fourOutputs() choosing
 * the range set, command form and visible rows throughout. Opening the extend panel decodes the
 * configuration already held by the dialog into list selections, then reads each active output's
 * value into its slider. Polling afterwards fills only the read-back labels. ExtendedSetting goes
 * the other way: it packs the selections into a type code and format byte, writes them, and closes
 * the dialog once the reply is accepted.
 */
#include "dialogs/output/ZR6424setup.h"

#include "catalogue/Formats.h"
#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "platform/Messages.h"
#include "protocol/Common.h"
#include "protocol/Output.h"
#include "protocol/ReplyFields.h"
#include "settings/Host.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace zr {

namespace {

AnalogOutputDialog::Options options6424()
{
    AnalogOutputDialog::Options o;
    o.ownerName = QStringLiteral("ZR6424setup");
    o.channels = 4;
    // One range list and one slew list, at index 0, serve all the outputs, so a range change
    // applies to the four together.
    o.perChannelLists = false;
    o.clientHeightTwips = 4905;
    o.narrowWidth = 4065;
    o.wideWidth = 9855;
    o.closedWidth = 4020;
    o.startDetect = false;
    o.protocolRow = true;
    return o;
}

}  // namespace

ZR6424setup::ZR6424setup(Host& host, QWidget* parent) : AnalogOutputDialog(host, options6424(), parent)
{
    setObjectName(QStringLiteral("ZR6424setup"));
    setWindowTitle(QStringLiteral("ZR6424"));
    lblSlewrate = controls::hiddenLabel(this, "lblSlewrate", "n");
    lblValuetype = controls::hiddenLabel(this, "lblValuetype", "x");
    // The slew entries depend on the range, so every range change rebuilds the list, including
    // those openExtendPanel makes in code.
    connect(cmbRANGE[0], &QComboBox::currentIndexChanged, this, [this](int index) {
        fillSlewList(cmbSlew[0], output::outputRange(rangeSet(), index), slewEntries());
    });
    connect(cmdExtSet, &QPushButton::clicked, this, inTurn([this] { ExtendedSetting(); }));
}

output::RangeSet ZR6424setup::rangeSet() const
{
    return fourOutputs() ? output::RangeSet::FourOutput : output::RangeSet::OneOutput;
}

QString ZR6424setup::channelDigit(int channel) const
{
    // An empty digit gives the one-output form of the read commands; with four outputs, channel 2
    // gives "2".
    return fourOutputs() ? QString::number(channel) : QString();
}

QString ZR6424setup::valueText(int position) const
{
    return fourOutputs() ? FormatSigned(position) : FormatDot(position, QStringLiteral("00.000"));
}

// ---------------------------------------------------------------------------
// Activation and Setting

void ZR6424setup::readAfterDecode()
{
    if (!canSend())
        return;
    const QString reply = readOnceUntilCr(protocol::ReadProtocol(oldID), protocol::ProtocolReply(), 500);
    const QString digit = protocolDigit(reply);
    lblProtocol->setText(digit);
    showProtocolDigit(digit);
}

// ---------------------------------------------------------------------------
// Extend panel

void ZR6424setup::openExtendPanel()
{
    auto bit = [this](int i) { return dataFormatBit(i) == QLatin1String("1") ? 1 : 0; };
    // Bits 5 to 2 hold the slew code and bits 1 and 0 the data format. With bits 5 to 0 reading
    // 010110, the slew code is 4 + 1 = 5 and the format is 2.
    const int slewCode = 8 * bit(5) + 4 * bit(4) + 2 * bit(3) + bit(2);
    const int formatCode = 2 * bit(1) + bit(0);
    lblSlewrate->setText(QString::number(slewCode));
    lblValuetype->setText(QString::number(formatCode));

    const bool four = fourOutputs();
    setPanelWidth(options().wideWidth);
    clearExtendLists();
    for (int i = 1; i < 4; ++i)
        for (QWidget* w :
             std::initializer_list<QWidget*>{Label19[i], lblSend[i], Slider[i], lblReceive[i], lblMin[i], lblMax[i]})
            w->setVisible(four);
    cmbRANGE[0]->addItems(output::rangeTexts(rangeSet()));
    // Qt selects the first entry when an empty list is filled; clearing it keeps range 0 from
    // showing when the type code is not recognised.
    cmbRANGE[0]->setCurrentIndex(-1);
    const QString tt = typeCode();
    // Only a "3" followed by one digit counts: "32" gives range 2, any other text gives -1.
    const int range = (tt.size() == 2 && tt[0] == '3' && tt[1].isDigit()) ? tt.mid(1).toInt() : -1;
    const bool selected = selectIndex(cmbRANGE[0], range);
    if (selected) {
        const output::OutputRange row = *output::outputRange(rangeSet(), range);
        for (int i = 0; i < activeChannels(); ++i)
            applyRange(i, row);
        if (!four && range == 2) {
            lblReceive[0]->hide();
            Label8[0]->hide();
        }
    }
    if (four) {
        cmbDATAFORMAT->addItem(QStringLiteral("Engineer Unit"));
        // The single entry stays unselected and disabled; ExtendedSetting uses format 0 for four
        // outputs without looking at this list.
        cmbDATAFORMAT->setCurrentIndex(-1);
        cmbDATAFORMAT->setEnabled(false);
    } else {
        cmbDATAFORMAT->addItems(
            {QStringLiteral("Engineer Unit"), QStringLiteral("Percent(%)"), QStringLiteral("2's Complement")});
        cmbDATAFORMAT->setEnabled(true);
        if (!selectIndex(cmbDATAFORMAT, formatCode))
            cmbDATAFORMAT->setCurrentIndex(-1);
    }
    // Must follow the range selection, whose change handler refills this list and would discard an
    // earlier choice.
    if (!selectIndex(cmbSlew[0], slewCode))
        cmbSlew[0]->setCurrentIndex(-1);
    // The closing state is checked before each read, so a dialog closed midway starts no further
    // exchange.
    for (int i = 0; i < activeChannels() && !isClosing(); ++i)
        readOutputValue(i);
}

void ZR6424setup::readOutputValue(int channel)
{
    const bool four = fourOutputs();
    const QString reply =
        readOnceUntilCr(protocol::ReadOutputValue(oldID, channelDigit(channel)), protocol::OutputValueReply(four), 650);
    loadSlider(channel, protocol::OutputValueField(reply, four));
}

void ZR6424setup::pollPass()
{
    if (fourOutputs())
        GetAIOFrom6424();
    else
        GetAIOFrom6421();
}

void ZR6424setup::readBack(int channel)
{
    // Seven characters in both branches: the one-output read-back carries
    // its sign too.
    const QString reply =
        exchangeUntilCr(protocol::ReadOutputReadback(oldID, channelDigit(channel)), protocol::OutputValueReply(true), 500);
    lblReceive[channel]->setText(answeredField(reply, 4, 7));
}

void ZR6424setup::GetAIOFrom6421()
{
    pollStep([this] { readBack(0); });
}

void ZR6424setup::GetAIOFrom6424()
{
    // A pollStep that returns false ends the pass, leaving the remaining labels as they were.
    for (int i = 0; i < 4; ++i)
        if (!pollStep([this, i] { readBack(i); }))
            return;
}

void ZR6424setup::ExtendedSetting()
{
    ExchangeScope scope(*this);
    if (!scope || isClosing())
        return;
    const bool four = fourOutputs();
    const int range = cmbRANGE[0]->currentIndex();
    const int slew = cmbSlew[0]->currentIndex();
    const int format = four ? 0 : cmbDATAFORMAT->currentIndex();
    // An index of -1 means nothing is selected, so nothing is written until each list that applies
    // has a choice.
    if (range < 0 || slew < 0 || format < 0)
        return chooseFirstMessage();
    const QString cc = presentBaudCode();
    if (cc.isEmpty())
        return;
    // The inverse of the decoding in openExtendPanel: range 2 becomes "32".
    const QString tt = QStringLiteral("3") + QString::number(range);
    const QString ff = output::outputFF(cmbChecksum->currentIndex() == 1, slew, format);
    QString reply;
    try {
        reply = exchangeUntilCr(protocol::WriteConfiguration(oldID, oldID, tt, cc, ff), ReplyForm::ack(), 500);
    } catch (const PortError&) {
        portLost();
        return;
    }
    // A rejected reply leaves the dialog open with the selections intact for another try.
    if (!judgeWriteReply(reply, initToGndText()))
        return;
    Messages::info(this, QStringLiteral("Note!"), QStringLiteral("You successfully changed the configuration settings!"));
    closeDialog();
}

}  // namespace zr
