/*
 * Runs the panel of a module with two outputs, each with its own range and slew rate, and one data
 * format for both. Activation stores each output's type digits in a hidden label; opening the
 * panel decodes those labels into the lists and slider limits, then reads the values the outputs
 * hold. Polling refreshes the read-back labels. The lists carry a mark for what was reported or
 * chosen, and the Setting writes nothing until every list has both a choice and that mark.
 */
#include "dialogs/output/ZR6422setup.h"

#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "platform/Messages.h"
#include "protocol/Common.h"
#include "protocol/Output.h"
#include "settings/Host.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace zr {

namespace {

// Entries 0 to 14, so a slew digit F read from the module finds no entry and leaves the list
// without a choice.
constexpr int kSlewEntries = 15;
constexpr auto kRanges = output::RangeSet::TwoOutput;

AnalogOutputDialog::Options options6422()
{
    AnalogOutputDialog::Options o;
    o.ownerName = QStringLiteral("ZR6422setup");
    o.channels = 2;
    o.perChannelLists = true;
    o.sliderNames = {QStringLiteral("Slider1"), QStringLiteral("Slider2")};
    o.clientHeightTwips = 4530;
    o.narrowWidth = 4065;
    o.wideWidth = 10575;
    o.closedWidth = 4020;
    o.startDetect = true;
    return o;
}

}  // namespace

ZR6422setup::ZR6422setup(Host& host, QWidget* parent) : AnalogOutputDialog(host, options6422(), parent)
{
    setObjectName(QStringLiteral("ZR6422setup"));
    setWindowTitle(QStringLiteral("ZR6422"));
    for (int i = 0; i < 2; ++i) {
        lbl6422type[i] = controls::hiddenLabel(this, QStringLiteral("lbl6422type(%1)").arg(i), "");
        connect(cmbRANGE[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
            fillSlewList(cmbSlew[i], output::outputRange(kRanges, index), kSlewEntries);
        });
        // What the user picks is his to write; a range he picks starts its
        // slew list at the rate it shows.
        knownWhenUserSets(cmbRANGE[i]);
        knownWhenUserSets(cmbSlew[i]);
        // Qt emits activated after currentIndexChanged, so a newly picked range has already
        // refilled the slew list here. Picking the shown range again refills nothing, and a slew
        // list without a choice stays unmarked.
        connect(cmbRANGE[i], &QComboBox::activated, this, [this, i] {
            if (cmbSlew[i]->currentIndex() >= 0)
                markReported(cmbSlew[i]);
        });
    }
    knownWhenUserSets(cmbDATAFORMAT);
    connect(cmdExtSet, &QPushButton::clicked, this, inTurn([this] { ExtendedSetting(); }));
}

void ZR6422setup::readAfterDecode()
{
    for (int i = 0; i < 2 && !isClosing(); ++i) {
        const QString reply =
            readOnceUntilCr(protocol::ReadOutputType(oldID, QString::number(i)), protocol::OutputRangeSlewReply(), 500);
        // The two characters are the range digit and the slew digit. A refusal or a missing reply
        // empties the label, so no type of an earlier read remains.
        lbl6422type[i]->setText(answeredField(reply, 4, 2));
    }
}

void ZR6422setup::openExtendPanel()
{
    setPanelWidth(options().wideWidth);
    // Without this, a second opening would append the same entries again.
    clearExtendLists();
    cmbDATAFORMAT->addItems({QStringLiteral("Engineer Unit"), QStringLiteral("Percent(%)"), QStringLiteral("2's Complement")});
    cmbDATAFORMAT->setCurrentIndex(-1);
    for (int i = 0; i < 2; ++i) {
        cmbRANGE[i]->addItems(output::rangeTexts(kRanges));
        // Qt selects the first entry when an empty list is filled; -1 takes that back, so an
        // unread range does not look like a read one.
        cmbRANGE[i]->setCurrentIndex(-1);
    }
    // Ranges come before values, because loadSlider accepts a value only within limits already
    // set.
    for (int i = 0; i < 2; ++i)
        showOutputType(i);
    const int format = hexDigitValue(charAt(config(), 9));
    // Digits 0 to 2 match the three entries. Any other digit, or a missing one (-1), leaves no
    // choice, and the Setting then asks the user for one.
    const bool formatRead = format >= 0 && format <= 2;
    if (formatRead)
        cmbDATAFORMAT->setCurrentIndex(format);
    markReported(cmbDATAFORMAT, formatRead);
    for (int i = 0; i < 2 && !isClosing(); ++i)
        readOutputValue(i);
}

// Decodes the stored type digits: "25" selects range 2, 0-10V, and slew entry 5, "1.0V/sec". Both
// marks are dropped first, so an unusable range digit returns with the lists unmarked and the
// output's range still unknown.
void ZR6422setup::showOutputType(int i)
{
    const QString type = lbl6422type[i]->text();
    const int range = hexDigitValue(charAt(type, 1));
    markUnknown(cmbRANGE[i]);
    markUnknown(cmbSlew[i]);
    if (range < 0 || range > 2)
        return;
    // A changed index refills the slew list through the constructor's connection, so the slew
    // digit can be selected only after this.
    cmbRANGE[i]->setCurrentIndex(range);
    markReported(cmbRANGE[i]);
    // A slew digit that is missing, no hex digit, or past the list's last
    // entry is not shown as a rate: the list is left without a choice.
    const bool slewRead = selectIndex(cmbSlew[i], hexDigitValue(charAt(type, 2)));
    if (!slewRead)
        cmbSlew[i]->setCurrentIndex(-1);
    markReported(cmbSlew[i], slewRead);
    // The range is 0 to 2 here, so the table has the row and the optional is not empty.
    applyRange(i, *output::outputRange(kRanges, range));
    // Index 2 is the voltage range; its read-back label and caption are hidden, though the poll
    // goes on filling the label.
    if (range == 2) {
        lblReceive[i]->hide();
        Label8[i]->hide();
    }
}

void ZR6422setup::readOutputRange(int channel)
{
    const QString reply =
        readOnceUntilCr(protocol::ReadOutputType(oldID, QString::number(channel)), protocol::OutputRangeSlewReply(), 500);
    // Stored in the label first, so a repeated read is decoded just as the one made at activation.
    lbl6422type[channel]->setText(answeredField(reply, 4, 2));
    showOutputType(channel);
}

void ZR6422setup::readOutputValue(int channel)
{
    const QString reply = readOnceUntilCr(protocol::ReadOutputValue(oldID, QString::number(channel)),
                                          protocol::OutputValueReply(false), 650);
    loadSlider(channel, protocol::OutputValueField(reply, false));
}

void ZR6422setup::pollPass() { GetAIOFrom6422(); }

void ZR6422setup::GetAIOFrom6422()
{
    for (int i = 0; i < 2; ++i) {
        // A failed step ends the pass at once, without asking the next output.
        if (!pollStep([&] {
                const QString reply = exchangeUntilCr(protocol::ReadOutputReadback(oldID, QString::number(i)),
                                                      protocol::OutputValueReply(false), 500);
                lblReceive[i]->setText(answeredField(reply, 4, 6));
            }))
            return;
    }
}

// Checks every list and the baud code before the first write, so an incomplete panel sends
// nothing. The types go first and the configuration last; a refused type stops before the
// configuration is sent.
void ZR6422setup::ExtendedSetting()
{
    ExchangeScope scope(*this);
    if (!scope || isClosing())
        return;
    // Only what the module reported, or the user chose, is written.
    auto chosen = [this](QComboBox* list) { return list->currentIndex() >= 0 && isReported(list); };
    for (int i = 0; i < 2; ++i)
        if (!chosen(cmbRANGE[i]) || !chosen(cmbSlew[i]))
            return chooseFirstMessage();
    if (!chosen(cmbDATAFORMAT))
        return chooseFirstMessage();
    const QString cc = presentBaudCode();
    if (cc.isEmpty())
        return;
    // The slew bits stay 0 because each output's rate travels in its own type. Checksum on with
    // format 1 gives "41".
    const QString ff = output::outputFF(cmbChecksum->currentIndex() == 1, 0, cmbDATAFORMAT->currentIndex());
    try {
        for (int i = 0; i < 2; ++i) {
            // One digit each: range 1 with slew entry 10 gives "1A".
            const QString type = QString::number(cmbRANGE[i]->currentIndex())
                                 + QString::number(cmbSlew[i]->currentIndex(), 16).toUpper();
            if (!acknowledged(
                    exchangeUntilCr(protocol::SetOutputType(oldID, QString::number(i), type), ReplyForm::ack(), 500)))
                return;
        }
        // Passing oldID twice keeps the module's address, and cc keeps its present baud rate.
        const QString reply =
            exchangeUntilCr(protocol::WriteConfiguration(oldID, oldID, QStringLiteral("3F"), cc, ff), ReplyForm::ack(), 500);
        if (!judgeWriteReply(reply, initToGndText()))
            return;
    } catch (const PortError&) {
        portLost();
        return;
    }
    Messages::info(this, QStringLiteral("Note!"), QStringLiteral("You successfully changed the configuration settings!"));
    closeDialog();
}

}  // namespace zr
