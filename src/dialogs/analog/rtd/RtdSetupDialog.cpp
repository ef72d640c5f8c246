/*
 * Lays out and runs a setup window for RTD modules in two shapes: with perChannel set, each
 * channel has its own input type and the module's parity code is sent as the type field; otherwise
 * one input range serves the whole module. Activation takes the parity from the selected search
 * row, then reads the configuration and the protocol. Opening the Extend panel fills its lists,
 * selects from the configuration already read and then asks for types, enables and offsets. Parity
 * and offsets carry a mark telling whether the module or the user supplied them, and unmarked
 * values are refused before sending. Handlers that write from the Extend panel hold an
 * ExchangeScope and send through panelExchange, which handles a lost port.
 */
#include "dialogs/analog/rtd/RtdSetupDialog.h"

#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "protocol/Analog.h"
#include "protocol/Common.h"
#include "protocol/Rtd.h"
#include "settings/Host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace zr {

namespace {

// The Extend panel starts at this x of the window; its controls are given in
// window twips.
constexpr int kPanelLeft = 3960;

// Takes a left edge measured from the window and makes it relative to the panel: 4080 becomes 120.
// The top needs no such shift because the panel itself is placed at top 0.
void inPanel(QWidget* w, int left, int top, int width, int height)
{
    placeTwips(w, left - kPanelLeft, top, width, height);
}

// Changes the height on the window only; the x comes from the widget's recorded placement, so
// columns stay aligned when rows move.
void moveTo(QWidget* w, int top) { moveTwips(w, placedTwips(w).x(), top); }

// Gives each control of a row a distinct object name, for example "cmdOffset(2)" for i = 2.
QString indexed(const char* name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

const QString kSuccess = QStringLiteral("You successfully changed the configuration settings!");

}  // namespace

// The base class builds the common controls first, and rtdOptions_ is set before the body runs,
// because both layout methods move base controls about and read their choices from rtdOptions_.
RtdSetupDialog::RtdSetupDialog(Host& host, const RtdOptions& options, QWidget* parent)
    : AioSetupDialog(host, Options{options.ownerName, options.clientHeightTwips, false, true}, parent),
      rtdOptions_(options)
{
    setObjectName(options.ownerName);
    Label1[4]->setText(QStringLiteral("Module's Checksum:"));

    lblParityCaption[0] = controls::label(this, "Label2(0)", "Parity check:", 240, 1920, 1575, 255);
    lblParityCaption[1] = controls::label(this, "Label2(1)", "Parity check:", 240, 4080, 1575, 255);
    lblParityStatus = controls::label(this, "lblstatus(4)", "", 2520, 1920, 1215, 255);
    lblParityStatus->setFrameShape(QFrame::Box);
    cmbParity = controls::list(this, "cmbParity", 2520, 4080, 1215, 345);
    // The entries follow the table's order, so a list index is also a table index; applyParity and
    // settingInputAccepted rely on that.
    for (const rtd::Parity& p : rtd::parityTable())
        cmbParity->addItem(QString::fromLatin1(p.text));
    // This first entry is only a starting value, not the module's parity. applyParity either
    // replaces it or marks the list as not reported.
    cmbParity->setCurrentIndex(0);
    knownWhenUserSets(cmbParity);
    lblParity = controls::hiddenLabel(this, "lblParity", "");
    lblParity1 = controls::hiddenLabel(this, "lblParity1", "");
    lblInputType = controls::hiddenLabel(this, "lblInputType", "input type");

    // The parity list is created after the base controls, so it has to be put into the tab order
    // by hand to be reached between checksum and protocol, where it stands on the panel.
    if (options.perChannel) {
        layoutConfigurationPanel();
        setTabOrder(cmbChecksum, cmbParity);
        setTabOrder(cmbParity, cmbProtocol);
    }
    // The controls are hidden rather than left out, since a per-channel dialog without parity rows
    // still takes its parity code from the index of cmbParity.
    if (!options.perChannel || !options.parityShown) {
        // The parity rows lie outside the window: neither seen nor reached.
        for (QWidget* w : {static_cast<QWidget*>(lblParityCaption[0]), static_cast<QWidget*>(lblParityCaption[1]),
                           static_cast<QWidget*>(lblParityStatus), static_cast<QWidget*>(cmbParity)})
            w->hide();
    }
    buildRtdPanel();
    // The window starts narrow, with the Extend panel beyond its right edge; openExtendPanel
    // widens it.
    setPanelWidth(options.narrowWidthTwips);
}

RtdSetupDialog::~RtdSetupDialog() = default;

void RtdSetupDialog::layoutConfigurationPanel()
{
    // Status rows 480..1920 (the parity last), then the panel to change the
    // configuration: name, address, baud rate, checksum, parity, protocol.
    const bool parity = rtdOptions_.parityShown;
    // Without the parity row both panels are one row of 360 twips shorter and the protocol row
    // moves up by the same amount. The buttons move up by 240 only.
    placeTwips(statusPanel, 120, 240, 3720, parity ? 2055 : 1695);
    moveTo(Label5[1], 2280);
    placeTwips(configPanel, 120, 2400, 3720, parity ? 2415 : 2055);
    const int rows[] = {2640, 3000, 3360, 3720};
    QWidget* const captions[] = {Label1[7], Label1[6], Label1[5], Label1[4]};
    QWidget* const fields[] = {txtname, cmbID, cmbBaudrate, cmbChecksum};
    // The three arrays are matched by index, so a row added to or moved in one must be changed in
    // all of them.
    for (int i = 0; i < 4; ++i) {
        moveTo(captions[i], rows[i]);
        moveTo(fields[i], rows[i]);
    }
    const int protocolTop = parity ? 4440 : 4080;
    placeTwips(lblProtocolCaption, 240, protocolTop, 1455, 255);
    placeTwips(cmbProtocol, 2520, protocolTop, 1215, 345);
    const int buttonTop = parity ? 4920 : 4680;
    for (QWidget* b : {static_cast<QWidget*>(cmdControl), static_cast<QWidget*>(cmdset), static_cast<QWidget*>(cmdexit)})
        moveTo(b, buttonTop);
}

void RtdSetupDialog::buildRtdPanel()
{
    const RtdOptions& o = rtdOptions_;
    const bool per = o.perChannel;
    placeTwips(extendPanel, kPanelLeft, 0, o.wideWidthTwips - kPanelLeft, o.clientHeightTwips);
    QWidget* p = extendPanel;

    // Lists: the rejection list keeps the value read and is never shown; the
    // design's mode list has no use here.
    for (QWidget* w : {static_cast<QWidget*>(cmbRejection), static_cast<QWidget*>(Label1x[11]),
                       static_cast<QWidget*>(cmbMode), static_cast<QWidget*>(Label1x[12])})
        w->hide();
    const int top = o.channelRowTop;
    // The offset columns start to the right of whatever fills the row. With per-channel types the
    // Set button ends at 8460 + 495 = 8955, so they begin at 9060; otherwise the reading ends at
    // 4680 + 1575 = 6255 and they begin at 6360.
    const int offsetLeft = per ? 9060 : 6360;
    if (per) {
        cmbRANGE->hide();
        inPanel(Label1x[9], 5880, top - 240, 1455, 240);
        inPanel(Label1x[10], 4080, 600, 1455, 255);
        inPanel(cmbDATAFORMAT, 5640, 600, 1815, 330);
        inPanel(cmdExtSet, 7560, 600, 1215, 330);
    } else {
        inPanel(Label1x[9], 4080, 480, 1095, 255);
        inPanel(cmbRANGE, 5280, 480, 2655, 330);
        inPanel(Label1x[10], 4080, 840, 1095, 255);
        inPanel(cmbDATAFORMAT, 5280, 840, 2655, 330);
        inPanel(cmdExtSet, 5280, 1200, 1335, 330);
    }
    inPanel(Label1x[8], 4080, top - 360, 1215, 255);
    lblOffsetTitle = new QLabel(QStringLiteral("Offset setting"), p);
    lblOffsetTitle->setObjectName(QStringLiteral("Label1(15)"));
    inPanel(lblOffsetTitle, offsetLeft, top - 360, 1275, 255);

    for (int i = 0; i < kChannels; ++i) {
        // Rows are 360 twips apart, so channel 2 stands 720 below the first.
        const int t = top + 360 * i;
        inPanel(Label19[i], 4080, t, 360, 255);
        inPanel(checkAI[i], 4440, t, 200, 225);
        inPanel(AI[i], 4680, t, per ? 1095 : 1575, 270);
        if (per) {
            // These lists and their buttons exist in the per-channel shape only. In the other
            // shape the pointers stay null, which is why later loops test them.
            cmbChannelRange[i] = new QComboBox(p);
            cmbChannelRange[i]->setObjectName(indexed("cmbRANGE", i));
            inPanel(cmbChannelRange[i], 5880, t, 2535, 330);
            cmdTypeSet[i] = controls::button(p, indexed("cmdTypeSet", i), "Set", 0, 0, 0, 0);
            inPanel(cmdTypeSet[i], 8460, t, 495, 270);
            connect(cmdTypeSet[i], &QPushButton::clicked, this, inTurn([this, i] { TypeSetButton(i); }));
        }
        txtOffset[i] = controls::textBox(p, indexed("txtOffset", i), "+0.00", 0, 0, 0, 0);
        knownWhenUserSets(txtOffset[i]);
        inPanel(txtOffset[i], offsetLeft, t, 615, 270);
        VsOffset[i] = new QScrollBar(Qt::Vertical, p);
        VsOffset[i]->setObjectName(indexed("VsOffset", i));
        VsOffset[i]->setRange(-99, 99);
        VsOffset[i]->setValue(0);
        inPanel(VsOffset[i], offsetLeft + 615, t, 195, 270);
        // Connected after the range and the value are set, so building the panel cannot run
        // OffsetScroll and mark an offset as the user's choice.
        connect(VsOffset[i], &QScrollBar::valueChanged, this, [this, i] { OffsetScroll(i); });
        cmdOffset[i] = controls::button(p, indexed("cmdOffset", i), "set", 0, 0, 0, 0);
        inPanel(cmdOffset[i], offsetLeft + 840, t, 435, 270);
        connect(cmdOffset[i], &QPushButton::clicked, this, inTurn([this, i] { OffsetSetButton(i); }));
    }
    // Rows of the base panel beyond kChannels get no offset controls here and stay hidden.
    for (std::size_t i = kChannels; i < AI.size(); ++i) {
        Label19[i]->hide();
        checkAI[i]->hide();
        AI[i]->hide();
    }

    // Measured from kChannels and not from the rows shown, so the buttons keep their place when a
    // module has fewer channels.
    const int stopTop = top + 360 * kChannels + 120;
    inPanel(cmdStopDetect, 4080, stopTop, 1575, 255);
    inPanel(Command1, 4080, stopTop + 360, 1575, 255);
    inPanel(cmdextralexit, 5760, stopTop + 360, 1695, 255);
    CmdReset = controls::button(p, "CmdReset", "All reset", 0, 0, 0, 0);
    inPanel(CmdReset, offsetLeft, stopTop, 1275, 255);
    connect(CmdReset, &QPushButton::clicked, this, inTurn([this] { AllResetButton(); }));
}

// Looks the module name up at each call. A count of 0 makes openExtendPanel refuse to open.
int RtdSetupDialog::channelCount() const
{
    // The row click compares the trimmed name; so does the panel.
    return rtd::channelCount(rtdOptions_.models, lblstatus[0]->text().trimmed());
}

// Gives a row from 1 to ResultRows::Rows - 1, or -1 for row 0 and anything outside. The range is
// tested on the double before the cast, so a huge number cannot overflow the int.
int RtdSetupDialog::resultRow() const
{
    const double row = leadingNumber(host_.selected.lblRow);
    return (row >= 1 && row < ResultRows::Rows) ? int(row) : -1;
}

// ---------------------------------------------------------------------------
// Activation

QString RtdSetupDialog::lineSettingsFor(const QString& baud) const
{
    return rtdOptions_.perChannel ? rowParityLineSettings(baud) : AioSetupDialog::lineSettingsFor(baud);
}

// Joins the baud rate with the parity letter of the selected row: for "9600" and a letter E the
// result is "9600,E,8,1".
QString RtdSetupDialog::rowParityLineSettings(const QString& baud) const
{
    const int p = rtd::parityIndexOfLetter(charAt(host_.selected.tosetupdataformat, 1));
    if (p < 0)
        return host_.port().settings();  // an unknown parity leaves the port as it is
    return baud + ',' + QChar::fromLatin1(rtd::parityTable()[std::size_t(p)].letter) + QStringLiteral(",8,1");
}

// Carries the row's parity into the status label, the list and lblParity, whose code
// ExtendedSetting later sends as TT. For an unknown letter it returns null and leaves those texts
// and the list's choice as they were, with only the mark taken away.
const rtd::Parity* RtdSetupDialog::applyParity()
{
    const int p = rtd::parityIndexOfLetter(charAt(host_.selected.tosetupdataformat, 1));
    // The parity the module talks at is known from its row only; the list
    // may show another, which the Setting must not write for it.
    markReported(cmbParity, p >= 0);
    if (p < 0)
        return nullptr;
    const rtd::Parity& parity = rtd::parityTable()[std::size_t(p)];
    lblParityStatus->setText(QString::fromLatin1(parity.text));
    cmbParity->setCurrentIndex(p);
    lblParity->setText(QString::fromLatin1(parity.code));
    return &parity;
}

void RtdSetupDialog::readModule()
{
    // The parity comes from the search row and needs no reply, so it is settled before the first
    // exchange with the module.
    if (rtdOptions_.perChannel)
        applyParity();
    readConfiguration(configWaitMs());
}

void RtdSetupDialog::readAfterDecode()
{
    if (!canSend())
        return;
    // An empty digit stands for a reply that gave no protocol. The list is then disabled, and
    // settingInputAccepted asks for a protocol only while the list is enabled.
    const QString digit =
        ModuleDialog::protocolDigit(readOnceUntilCr(protocol::ReadProtocol(oldID), protocol::ProtocolReply(), 500));
    lblProtocol->setText(digit);
    // No protocol reported: the Setting leaves the protocol alone.  The
    // design selects the list by a "0" or "1" digit.
    if (digit.isEmpty())
        cmbProtocol->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Setting

QString RtdSetupDialog::settingTypeField() const
{
    // lblParity is refreshed from the list in settingInputAccepted, so that check has to pass
    // before this field is used; otherwise the earlier parity would be sent.
    return rtdOptions_.perChannel ? lblParity->text() : typeCode();
}

QString RtdSetupDialog::protocolText() const { return settingProtocolText(); }

// Stops at the first failed check, after its message. When all pass in the per-channel shape, it
// also stores the chosen parity's code and data format text in the hidden labels that
// settingTypeField and settingAccepted read.
bool RtdSetupDialog::settingInputAccepted()
{
    // The per-channel models send their parity code as TT; the others send
    // back the type read at activation, which must be there.
    if (!(rtdOptions_.perChannel ? checkNameText() : checkSettingInput()))
        return false;
    if (cmbProtocol->isEnabled() && cmbProtocol->currentIndex() < 0) {
        Messages::error(this, QStringLiteral("Error message!"), QStringLiteral("Sorry! Please choose the protocol first!"));
        return false;
    }
    if (rtdOptions_.perChannel) {
        // Without a parity of the module's row, nor one the user chose, TT
        // would set a parity nobody asked for.
        if (!requireReported({cmbParity}, rtdOptions_.parityShown ? parityUnknownText()
                                                                  : QStringLiteral("Sorry! The module's parity is "
                                                                                   "unknown, please search the "
                                                                                   "module again!")))
            return false;
        // An empty choice has index -1, which would turn into a huge index as size_t; std::max
        // makes it 0 instead.
        const rtd::Parity& parity = rtd::parityTable()[std::size_t(std::max(0, cmbParity->currentIndex()))];
        lblParity->setText(QString::fromLatin1(parity.code));
        lblParity1->setText(QString::fromLatin1(parity.dataFormat));
    }
    return true;
}

void RtdSetupDialog::settingAccepted()
{
    const int row = resultRow();
    // lblParity1 was filled by settingInputAccepted with the text of the new parity, so the search
    // row now shows the format just set. A result of -1 from resultRow means there is no row to
    // update.
    if (rtdOptions_.perChannel && row > 0)
        host_.rows().setCell(row, ResultRows::DataFormat, lblParity1->text());
    AioSetupDialog::settingAccepted();
}

// ---------------------------------------------------------------------------
// Extend panel

bool RtdSetupDialog::openExtendPanel()
{
    // The order matters from here on: the lists must be filled before the configuration or a
    // channel's reply can select an entry in them. Without a known channel count nothing is
    // changed or sent.
    const int channels = channelCount();
    if (channels == 0)
        return false;
    showChannelRows(channels);
    setPanelWidth(rtdOptions_.wideWidthTwips);
    fillRtdLists();
    selectFromConfiguration();
    if (rtdOptions_.perChannel)
        readChannelTypes(channels);
    readEnablesAndOffsets(channels);
    return true;
}

void RtdSetupDialog::showChannelRows(int channels)
{
    // Goes through all kChannels rows, not just those in use, so rows left visible for a larger
    // module are hidden again.
    for (int i = 0; i < kChannels; ++i) {
        const bool shown = i < channels;
        for (QWidget* w : {static_cast<QWidget*>(Label19[i]), static_cast<QWidget*>(checkAI[i]),
                           static_cast<QWidget*>(AI[i]), static_cast<QWidget*>(txtOffset[i]),
                           static_cast<QWidget*>(VsOffset[i]), static_cast<QWidget*>(cmdOffset[i]),
                           static_cast<QWidget*>(cmbChannelRange[i]), static_cast<QWidget*>(cmdTypeSet[i])})
            if (w)
                w->setVisible(shown);
    }
    if (!rtdOptions_.perChannel)
        Label1x[9]->setText(channels == 3 ? QStringLiteral("Range:") : QStringLiteral("Input Range:"));
}

void RtdSetupDialog::clearExtendLists()
{
    AioSetupDialog::clearExtendLists();
    for (QComboBox* c : cmbChannelRange)
        if (c)
            c->clear();
}

// Clearing first keeps entries from doubling at each opening. A QComboBox picks its first item by
// itself when an empty one is filled, so without the reset to -1 at the end a value never read
// would look like the first entry.
void RtdSetupDialog::fillRtdLists()
{
    clearExtendLists();
    QList<QComboBox*> lists = {cmbDATAFORMAT, cmbRejection};
    if (rtdOptions_.perChannel) {
        for (QComboBox* c : cmbChannelRange)
            lists << c;
    } else {
        lists << cmbRANGE;
    }
    for (QComboBox* c : lists)
        if (c != cmbDATAFORMAT && c != cmbRejection)
            rtd::FillRtdTypeList(*c);
    cmbRejection->addItems(analog::rejectionTexts());
    cmbDATAFORMAT->addItems(rtd::dataFormatTexts());
    // Filled lists start without a choice; the module's values make it.
    for (QComboBox* c : lists)
        c->setCurrentIndex(-1);
}

// Positions count from 1. In a configuration such as !01200600, characters 4 and 5 give the type
// 20 and character 9 gives the format digit 0. A value that is not recognised leaves its list
// without a choice.
void RtdSetupDialog::selectFromConfiguration()
{
    const QString cfg = config();
    if (!rtdOptions_.perChannel) {
        const int type = rtd::RtdTypeIndex(mid(cfg, 4, 2));
        if (type >= 0)
            cmbRANGE->setCurrentIndex(type);
    }
    const int format = rtd::dataFormatOfDigit(charAt(cfg, 9));
    if (format >= 0) {
        cmbDATAFORMAT->setCurrentIndex(format);
        lblType->setText(rtd::dataFormats()[std::size_t(format)].unit);
    }
    const QString rejection = dataFormatBit(7);
    if (rejection == QLatin1String("0") || rejection == QLatin1String("1"))
        cmbRejection->setCurrentIndex(rejection.toInt());
}

void RtdSetupDialog::readChannelTypes(int channels)
{
    for (int n = 0; n < channels && n < kChannels; ++n) {
        const QString reply = exchangeUntilCr(protocol::ReadChannelType(oldID, n), protocol::ChannelTypeReply(n), 500);
        const int type = rtd::RtdTypeIndex(protocol::ChannelTypeField(reply).value_or(QString()));
        // A reply that names no known type leaves the list empty, and TypeSetButton then asks the
        // user to choose before it sends.
        if (type >= 0)
            cmbChannelRange[std::size_t(n)]->setCurrentIndex(type);
    }
}

void RtdSetupDialog::readEnablesAndOffsets(int channels)
{
    showChannelMask(exchangeUntilCr(protocol::ReadChannelEnable(oldID), protocol::ChannelEnableReply(), 500),
                    std::min(channels, kChannels));
    for (int n = 0; n < channels && n < kChannels; ++n) {
        const QString offset = exchangeUntilCr(protocol::ReadRtdOffset(oldID, n), protocol::RtdOffsetReply(n), 500);
        const std::optional<QString> text = rtd::offsetFromReply(offset);
        // Without a readable offset the box keeps its former text, so the text alone says nothing
        // about the module; the mark set below is what lets OffsetSetButton refuse it.
        if (text)
            txtOffset[std::size_t(n)]->setText(*text);
        // A box the module did not fill is not written until the user sets it.
        markReported(txtOffset[std::size_t(n)], text.has_value());
    }
}

void RtdSetupDialog::statusPass()
{
    // Which readings show depends on the enables: left unknown by the
    // opening, they are read again once a pass until the module tells them.
    readUnknownChannelEnables(std::min(channelCount(), kChannels));
    // Three-channel modules have their own reader; all other counts go through GetAIOFrom6436.
    if (channelCount() == 3)
        GetAIOFrom6433();
    else
        GetAIOFrom6436();
}

// ---------------------------------------------------------------------------
// Channel types and offsets

std::optional<QString> RtdSetupDialog::panelExchange(const QString& text, const ReplyForm& form)
{
    // An empty optional means only that the port failed, and portLost has then already run, so
    // callers need no message of their own. Whatever text the exchange gives back, a refusal
    // included, is returned for the caller to judge.
    try {
        return exchangeUntilCr(text, form, 500);
    } catch (const PortError&) {
        portLost();
        return std::nullopt;
    }
}

void RtdSetupDialog::TypeSetButton(int channel)
{
    // In the shape with one module-wide range the channel lists are null, so there is nothing to
    // send.
    if (isClosing() || !cmbChannelRange[std::size_t(channel)])
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    const QString code = rtd::RtdTypeCode(cmbChannelRange[std::size_t(channel)]->currentIndex());
    if (code.isEmpty()) {
        Messages::error(this, QStringLiteral("Error message!"), QStringLiteral("Sorry! Please choose the input type first!"));
        return;
    }
    lblInputType->setText(code);
    panelExchange(protocol::SetChannelType(oldID, channel, code));
}

void RtdSetupDialog::OffsetScroll(int channel)
{
    // The scroll bar's position is the user's own choice of the offset.
    txtOffset[std::size_t(channel)]->setText(rtd::offsetFromScroll(VsOffset[std::size_t(channel)]->value()));
    markReported(txtOffset[std::size_t(channel)]);
}

QString RtdSetupDialog::parityUnknownText()
{
    return QStringLiteral("Sorry! The module's parity is unknown, please choose the parity first!");
}

QString RtdSetupDialog::offsetUnknownText()
{
    return QStringLiteral("Sorry! The module did not report this offset, please type the offset first!");
}

void RtdSetupDialog::OffsetSetButton(int channel)
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    QLineEdit* box = txtOffset[std::size_t(channel)];
    if (!requireReported({box}, offsetUnknownText()))
        return;
    // offsetForWire gives nothing both for text that is no offset and for a number too large for
    // the field. Reading the text again with readSignedOffset tells the two apart, so that the
    // right message is shown.
    const std::optional<QString> offset = rtd::offsetForWire(box->text());
    if (!offset) {
        // A number beyond what the module's field holds is refused as out of range.
        Messages::error(this, QStringLiteral("Error message!"),
                        rtd::readSignedOffset(box->text())
                            ? rtd::offsetRangeText()
                            : QStringLiteral("Sorry! The offset must be a sign and a number, such as +0.25"));
        return;
    }
    // A number the field rounded is shown as it goes out.
    const double typed = rtd::readSignedOffset(box->text())->magnitude;
    // The small tolerance absorbs binary rounding noise. For 0.256 the rounded value 0.26 differs
    // by 0.004 and the box is rewritten; 0.25 does not differ, so the user's own text stays.
    if (std::fabs(roundHalfEven(typed, 2) - typed) > 1e-12)
        box->setText(rtd::offsetFromWire(*offset));
    panelExchange(protocol::SetRtdOffset(oldID, channel, *offset));
}

void RtdSetupDialog::AllResetButton()
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    const int channels = channelCount();
    for (int n = 0; n < channels && n < kChannels; ++n) {
        // Offsets go out without the decimal point, so "+00" is the field for the box text
        // "+0.00".
        const std::optional<QString> reply = panelExchange(protocol::SetRtdOffset(oldID, n, QStringLiteral("+00")));
        // A lost port ends the whole run, and channels already reset stay so. A channel that
        // answers without "!" keeps its text and mark, and the loop goes on to the next.
        if (!reply)
            return;
        // A box shows zero only once the module took it.
        if (reply->startsWith('!')) {
            txtOffset[std::size_t(n)]->setText(QStringLiteral("+0.00"));
            markReported(txtOffset[std::size_t(n)]);
        }
    }
}

// ---------------------------------------------------------------------------
// The Extend panel's Setting

void RtdSetupDialog::ExtendedSetting()
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    const bool per = rtdOptions_.perChannel;
    // The type field has two meanings: the parity code where each channel has its own type, and
    // the module-wide range code otherwise.
    const QString tt = per ? lblParity->text() : rtd::RtdTypeCode(cmbRANGE->currentIndex());
    // The rejection comes from the hidden list that holds the value read, so writing a new data
    // format sends it back along with the checksum choice of the configuration panel.
    const QString ff =
        rtd::extendedFF(cmbRejection->currentIndex(), cmbChecksum->currentIndex(), cmbDATAFORMAT->currentIndex());
    // Taken from the status row, not from the list to change it, so this write keeps the module's
    // present baud rate.
    const QString baud = lblstatus[2]->text();
    QString problem;
    if (ff.isEmpty() || (!per && tt.isEmpty()))
        problem = per ? QStringLiteral("Sorry! Please choose the data format first!")
                      : QStringLiteral("Sorry! Please choose the input range and data format first!");
    else if (tt.isEmpty())
        problem = QStringLiteral("Sorry! The module's parity is unknown, please search the module again!");
    else if (!protocol::isKnownBaud(baud))
        problem = QStringLiteral("Sorry! The module's baud rate is unknown, please search the module again!");
    if (!problem.isEmpty()) {
        Messages::error(this, QStringLiteral("Error message!"), problem);
        return;
    }
    if (!canSend())
        return;
    // The same address is passed as present and new one, so the module stays where it is.
    const std::optional<QString> reply =
        panelExchange(protocol::WriteConfiguration(oldID, oldID, tt, protocol::baudCode(baud), ff));
    if (!reply || !judgeWriteReply(*reply, initToGndText()))
        return;  // the panel stays open and keeps reading
    Messages::info(this, QStringLiteral("Note!"), kSuccess);
    // The reading loop is stopped before the window is hidden and closed, so no further pass
    // starts for a panel that is going away.
    stopLoop();
    hide();
    closeDialog();
}

}  // namespace zr
