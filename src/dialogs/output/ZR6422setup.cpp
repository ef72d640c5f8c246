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
    }
    connect(cmdExtSet, &QPushButton::clicked, this, [this] { ExtendedSetting(); });
}

void ZR6422setup::readAfterDecode()
{
    for (int i = 0; i < 2 && !isClosing(); ++i) {
        const QString reply = exchangeUntilCr(protocol::ReadOutputType(oldID, QString::number(i)), 500);
        lbl6422type[i]->setText(answeredField(reply, 4, 2));
    }
}

void ZR6422setup::openExtendPanel()
{
    setPanelWidth(options().wideWidth);
    clearExtendLists();
    cmbDATAFORMAT->addItems({QStringLiteral("Engineer Unit"), QStringLiteral("Percent(%)"), QStringLiteral("2's Complement")});
    cmbDATAFORMAT->setCurrentIndex(-1);
    for (int i = 0; i < 2; ++i) {
        cmbRANGE[i]->addItems(output::rangeTexts(kRanges));
        cmbRANGE[i]->setCurrentIndex(-1);
    }
    for (int i = 0; i < 2; ++i) {
        const QString type = lbl6422type[i]->text();
        const int range = hexDigitValue(charAt(type, 1));
        if (range < 0 || range > 2)
            continue;
        cmbRANGE[i]->setCurrentIndex(range);
        const int slew = std::max(0, hexDigitValue(charAt(type, 2)));
        // A slew digit past the list's last entry is not shown as another rate.
        if (!selectIndex(cmbSlew[i], slew))
            cmbSlew[i]->setCurrentIndex(-1);
        applyRange(i, *output::outputRange(kRanges, range));
        if (range == 2) {
            lblReceive[i]->hide();
            Label8[i]->hide();
        }
    }
    const int format = hexDigitValue(charAt(config(), 9));
    if (format >= 0 && format <= 2)
        cmbDATAFORMAT->setCurrentIndex(format);
    for (int i = 0; i < 2 && !isClosing(); ++i) {
        const QString reply = exchangeUntilCr(protocol::ReadOutputValue(oldID, QString::number(i)), 650);
        loadSlider(i, answeredField(reply, 4, 6));
    }
}

void ZR6422setup::pollPass() { GetAIOFrom6422(); }

void ZR6422setup::GetAIOFrom6422()
{
    for (int i = 0; i < 2; ++i) {
        if (!pollStep([&] {
                const QString reply = exchangeUntilCr(protocol::ReadOutputReadback(oldID, QString::number(i)), 500);
                lblReceive[i]->setText(answeredField(reply, 4, 6));
            }))
            return;
    }
}

void ZR6422setup::ExtendedSetting()
{
    ExchangeScope scope(*this);
    if (!scope || isClosing())
        return;
    for (int i = 0; i < 2; ++i)
        if (cmbRANGE[i]->currentIndex() < 0 || cmbSlew[i]->currentIndex() < 0)
            return chooseFirstMessage();
    if (cmbDATAFORMAT->currentIndex() < 0)
        return chooseFirstMessage();
    const QString cc = presentBaudCode();
    if (cc.isEmpty())
        return;
    const QString ff = output::outputFF(cmbChecksum->currentIndex() == 1, 0, cmbDATAFORMAT->currentIndex());
    try {
        for (int i = 0; i < 2; ++i) {
            const QString type = QString::number(cmbRANGE[i]->currentIndex())
                                 + QString::number(cmbSlew[i]->currentIndex(), 16).toUpper();
            if (!acknowledged(exchangeUntilCr(protocol::SetOutputType(oldID, QString::number(i), type), 500)))
                return;
        }
        const QString reply =
            exchangeUntilCr(protocol::WriteConfiguration(oldID, oldID, QStringLiteral("3F"), cc, ff), 500);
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
