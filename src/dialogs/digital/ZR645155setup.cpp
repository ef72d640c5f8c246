#include "dialogs/digital/ZR645155setup.h"

#include "dialogs/common/Controls.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "protocol/DigitalLogic.h"
#include "settings/Host.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <tuple>

namespace zr {

namespace {

// The configuration panel moves down by one row for "DI count edge:" in the
// status panel, and the protocol row and the buttons by one more for the
// count-edge list.
constexpr int kRow = 360;

void moveDown(QWidget* w, int twipsDown) { moveTwips(w, placedTwips(w).x(), placedTwips(w).y() + twipsDown); }

void place(QWidget* w, int l, int t, int wd, int h) { placeTwips(w, l, t, wd, h); }

QRadioButton* option(QWidget* parent, const char* name, const char* text, int top)
{
    auto* o = new QRadioButton(QLatin1String(text), parent);
    o->setObjectName(QLatin1String(name));
    place(o, 120, top, 2800, 255);
    return o;
}

QGroupBox* frame(QWidget* parent, const char* name, const char* title, int l, int t, int w, int h)
{
    auto* f = new QGroupBox(QLatin1String(title), parent);
    f->setObjectName(QLatin1String(name));
    place(f, l, t, w, h);
    return f;
}

const QString kLogicUnread =
    QStringLiteral("The module has not reported this DI setting yet, so nothing was sent.");

}  // namespace

ZR645155setup::ZR645155setup(Host& host, QWidget* parent) : DioSetupDialog(host, parent)
{
    setObjectName(QStringLiteral("ZR645155setup"));
    enableHostWatchdog(QStringLiteral("ZR645155setup"), GivesModelName::Yes);
    fixClientHeight(this, twips(5775));
    placeConfigurationPanel();
    buildDiLogicControls();

    for (auto [list, zero, bit] : {std::tuple{cmbChecksum, "Disable", 6}, std::tuple{cmbEdge, "Falling", 7}}) {
        const QString zeroText = QLatin1String(zero);
        // A pick raises the handler even when it keeps the entry; a change
        // made by code raises it too.
        auto click = [this, list, zeroText, bit] { FfBitComboClick(list, zeroText, bit); };
        connect(list, &QComboBox::activated, this, inTurn(click));
        connect(list, &QComboBox::currentIndexChanged, this, inTurn(click));
    }
    FfBitComboClick(cmbChecksum, QStringLiteral("Disable"), 6);
}

void ZR645155setup::placeConfigurationPanel()
{
    lblstatus4 = addStatusRow(QStringLiteral("Label1(9)"), QStringLiteral("DI count edge:"), 2280);
    resizeTwips(configPanel, placedTwips(configPanel).width(), placedTwips(configPanel).height() + kRow);
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, cmbProtocol, cmdControl, cmdset, cmdexit})
        moveDown(w, 2 * kRow);

    controls::label(this, "Label1(10)", "DI Count Edge:", 240, 3840 + kRow, 1455, 255);
    cmbEdge = controls::list(this, "cmbEdge", 2400, 3840 + kRow, 1335, 345);
    cmbEdge->addItems({QStringLiteral("Falling"), QStringLiteral("Rising")});
    cmbEdge->setCurrentIndex(-1);
    cmbEdge->setPlaceholderText(QStringLiteral("cmbEdge"));
}

void ZR645155setup::buildDiLogicControls()
{
    // The output side of the panel sits higher than in the design, to leave
    // room for the two DI logic frames below it.
    placeOnPanel(Label6, 3960, 2520, 2895, 255);
    placeOnPanel(tabDOStatus, 3960, 2760, 7815, 1575);
    placeOnPanel(Command1, 9720, 4680, 2055, 375);
    placeOnPanel(cmdextralexit, 9720, 5280, 2055, 375);

    // The two DI logic frames stand on the panel: out of sight and reach
    // while the window is narrow.
    fraDIActive = frame(extendPanel, "fraDIActive", "DI channel active setting", 4080 - kPanelLeft, 4560, 3015, 1095);
    optDI_on = option(fraDIActive, "optDI_on", "Input value 1(ON) for DI active", 360);
    optDI_off = option(fraDIActive, "optDI_off", "Input value 0(OFF) for DI active", 720);
    fraDILed = frame(extendPanel, "fraDILed", "DI LED display active setting", 7200 - kPanelLeft, 4560, 2415, 1095);
    optDI_Ledon = option(fraDILed, "optDI_Ledon", "LED-ON for DI active", 360);
    optDI_Ledoff = option(fraDILed, "optDI_Ledoff", "LED-OFF for DI active", 720);

    // Below the visible area: out of the user's reach.
    cmdLogicSet = controls::button(this, "cmdLogicSet", "Set ", 9120, 6480, 2535, 255);
    cmdLogicSet->hide();
    fraCountEdge = frame(this, "fraCountEdge", "DI Count Edge", 9360, 8040, 1935, 1095);
    optFalling = option(fraCountEdge, "optFalling", "Falling edge", 360);
    optRising = option(fraCountEdge, "optRising", "Rising edge", 720);
    fraCountEdge->hide();

    ledLogic_ = {fraDILed, optDI_Ledoff, optDI_Ledon, std::nullopt, &protocol::ReadDiLedLogic,
                 &protocol::SetDiLedLogic};
    activeLevel_ = {fraDIActive, optDI_off, optDI_on, std::nullopt, &protocol::ReadDiActiveLogic,
                    &protocol::SetDiActiveLogic};
    for (LogicPair* pair : {&ledLogic_, &activeLevel_})
        for (int value : {0, 1})
            connect(value ? pair->one : pair->zero, &QRadioButton::toggled, this, [this, pair, value](bool on) {
                if (on)
                    takeTurn([this, pair, value] { LogicOptionClick(*pair, value); });
            });
    connect(cmdLogicSet, &QPushButton::clicked, this, inTurn([this] { LogicSetButton(); }));
}

// ---------------------------------------------------------------------------
// Configuration panel

void ZR645155setup::FfBitComboClick(QComboBox* list, const QString& zeroText, int bit)
{
    lblDataformat[bit]->setText(list->currentText() == zeroText ? QStringLiteral("0") : QStringLiteral("1"));
}

void ZR645155setup::finishActivation()
{
    const bool rising = dataFormatBit(7) != QLatin1String("0");
    cmbEdge->setCurrentIndex(rising ? 1 : 0);
    lblstatus4->setText(rising ? QStringLiteral("Rising") : QStringLiteral("Falling"));
}

// ---------------------------------------------------------------------------
// Setting

QString ZR645155setup::bitFieldsFF() const
{
    int ff = 0;
    for (int i = 0; i < 8; ++i)
        if (dataFormatBit(i) == QLatin1String("1"))
            ff |= 1 << i;
    return QStringLiteral("%1").arg(ff, 2, 16, QLatin1Char('0')).toUpper();
}

QString ZR645155setup::settingFF() const { return bitFieldsFF(); }

bool ZR645155setup::sendsRsAfterConfiguration(bool) const
{
    const QString model = lblstatus[0]->text().left(4);
    return model == QLatin1String("6451") || model == QLatin1String("6455");
}

// ---------------------------------------------------------------------------
// Extend panel

const DioLayout* ZR645155setup::channelLayout(const QString& code) const
{
    if (code != QLatin1String("51") && code != QLatin1String("55"))
        return nullptr;
    return findDioLayout(code);
}

int ZR645155setup::wideWidthTwips() const { return WideWidthTwips; }

void ZR645155setup::readOnExtend() { readLogicSettings(); }

void ZR645155setup::readLogicSettings()
{
    showingLogic_ = true;
    (dataFormatBit(7) == QLatin1String("1") ? optRising : optFalling)->setChecked(true);
    showingLogic_ = false;
    readLogic(ledLogic_);
    if (!isClosing())
        readLogic(activeLevel_);
}

void ZR645155setup::readLogic(LogicPair& pair)
{
    // These commands follow the row's checksum text itself.
    // A read that brings no value leaves the options as they are, but no
    // longer as the module's: a pick then writes nothing until a read has
    // reported the setting.
    markUnknown(pair.group);
    const Framing f = framingOf(host_.selected.tosetupchecksum);
    if (f == Framing::None)
        return;
    // The value comes only from this module's reply of its whole form, and
    // never from another command's late one: it is read once an opening.
    ExchangeRead read{500};
    read.once = true;
    const QString reply = exchangeFramed(pair.read(oldID), f == Framing::Checksum, protocol::DiLogicReply(), read).answer();
    if (const std::optional<int> value = protocol::DiLogicValue(reply)) {
        pair.shown = value;
        showLogic(pair, value);
        markReported(pair.group);
    }
}

void ZR645155setup::LogicSetButton()
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    try {
        readLogicSettings();
    } catch (const PortError&) {
        portLost();
    }
}

void ZR645155setup::showLogic(LogicPair& pair, std::optional<int> value)
{
    showingLogic_ = true;
    if (value) {
        (*value ? pair.one : pair.zero)->setChecked(true);
    } else {
        for (QRadioButton* o : {pair.zero, pair.one}) {
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
    }
    showingLogic_ = false;
}

void ZR645155setup::LogicOptionClick(LogicPair& pair, int value)
{
    if (showingLogic_ || isClosing())
        return;
    // A setting the module has not reported in this opening is not written
    // over: the options go back to what they showed.
    if (!isReported(pair.group)) {
        showLogic(pair, pair.shown);
        requireReported({pair.group}, kLogicUnread);
        return;
    }
    // These writes follow the row's checksum text itself.  The options show
    // what the module holds again before a refusal or silence is told.
    if (writeShownAlone(framingOf(host_.selected.tosetupchecksum), pair.write(oldID, value == 1),
                        [this, &pair] { showLogic(pair, pair.shown); }))
        pair.shown = value;
}

}  // namespace zr
