/*
 * Runs the setup dialog of three RTD input variants, adding a resistance offset column beside the
 * base dialog's temperature one and, for two of them, a longer configuration. The free functions
 * at the top turn offset boxes into line fields and replies into box text; the handlers below rely
 * on them. Activation reads the module into labels, finishActivation turns those into list
 * choices, and longSetting sends the choices back. Opening the Extend panel reads enables and
 * offsets and marks which boxes hold a known value; that mark decides whether a later set or
 * spinner step is carried out.
 */
#include "dialogs/analog/rtd/RtdHSetupDialog.h"

#include "catalogue/Formats.h"
#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "link/Link.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "protocol/Analog.h"
#include "protocol/Common.h"
#include "protocol/Rtd.h"
#include "protocol/RtdH.h"
#include "settings/Host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <cmath>

namespace zr {

// ---------------------------------------------------------------------------
// Offsets

namespace rtdh {

namespace {

// The accepted temperature offsets run from -10.0 to +10.0 degrees, the resistance offsets from 0
// to 20.0 ohms.
constexpr double kTemperatureLimit = 10.0;
constexpr double kResistanceLimit = 20.0;
// Tenths have no exact binary form, so a box stepped to its limit may land a hair beyond it; the
// slack keeps that last step valid.
constexpr double kSlack = 1e-9;

// Tenths of a non-negative number, rounded half to even.
long long tenthsOf(double value) { return std::llround(roundHalfEven(value, 1) * 10.0); }

// Pads to the width of an offset field: 5 becomes "005". Three digits are enough because the
// callers check the limit first, and the larger limit is 200 tenths.
QString threeDigits(long long tenths) { return QString::number(tenths).rightJustified(3, QLatin1Char('0')); }

// Accepts the ASCII digits alone, where QChar::isDigit would also take digits of other scripts.
// Empty text is refused.
bool isDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

}  // namespace

// The sign is judged on the formatted text, after rounding, and not on the argument. 1.5 gives
// "+01.5"; a negative value keeps the minus already in its text.
QString temperatureBoxText(double degrees)
{
    const QString text = FormatDot(degrees, QStringLiteral("00.0"));
    return leadingNumber(text) < 0 ? text : QLatin1Char('+') + text;
}

QString resistanceBoxText(double ohms) { return FormatDot(ohms, QStringLiteral("00.0")); }

std::optional<QString> temperatureField(const QString& box)
{
    const std::optional<rtd::SignedOffset> offset = rtd::readSignedOffset(box);
    if (!offset || !rtd::withinLimit(offset->magnitude, kTemperatureLimit))
        return std::nullopt;
    return offset->sign + threeDigits(tenthsOf(offset->magnitude));
}

// Gives three digits of tenths without a sign: "12.3" becomes "123" and "20.0" becomes "200".
std::optional<QString> resistanceField(const QString& box)
{
    // The box has no sign: it starts with a digit, and the whole box is the number.
    const QString first = charAt(box, 1);
    // Refuses an empty box, a leading sign or point such as ".5", and a second decimal point
    // before the number is parsed.
    if (first.isEmpty() || !isDigits(first) || box.count('.') > 1)
        return std::nullopt;
    // With one point at most already assured, this leaves plain digits and that point, so an
    // exponent such as "1e1" cannot reach parseNumber.
    for (QChar c : box)
        if (c != QLatin1Char('.') && !isDigits(QString(c)))
            return std::nullopt;
    const std::optional<double> value = parseNumber(box);
    if (!value || !rtd::withinLimit(*value, kResistanceLimit))
        return std::nullopt;
    return threeDigits(tenthsOf(*value));
}

// Adds the spinner's position, counted in tenths, to the number in the box. "+09.9" with position
// 1 gives "+10.0"; one more step would give 10.1, so the result is nullopt and the caller leaves
// the box alone.
std::optional<QString> stepTemperature(const QString& box, int position)
{
    const double y = leadingNumber(box) + position / 10.0;
    if (y < -kTemperatureLimit - kSlack || y > kTemperatureLimit + kSlack)
        return std::nullopt;
    return temperatureBoxText(y);
}

// Works like stepTemperature, but with zero as the lower end: "00.0" with position -1 would be
// -0.1 and yields nullopt.
std::optional<QString> stepResistance(const QString& box, int position)
{
    const double y = leadingNumber(box) + position / 10.0;
    if (y < -kSlack || y > kResistanceLimit + kSlack)
        return std::nullopt;
    return resistanceBoxText(y);
}

namespace {

// A reply can yield fewer fields than there are channels, so the index is checked first. A channel
// outside the list and a field that is itself empty look the same to the caller.
std::optional<QString> channelField(const std::vector<std::optional<QString>>& fields, int channel)
{
    return channel >= 0 && std::size_t(channel) < fields.size() ? fields[std::size_t(channel)] : std::nullopt;
}

}  // namespace

std::optional<QString> temperatureFromReply(const QString& reply, int channel)
{
    const std::optional<QString> field = channelField(protocol::TemperatureOffsetFields(reply), channel);
    if (!field)
        return std::nullopt;
    // The sign is copied as text and the digits are converted apart from it: "+035" becomes "+"
    // and 3.5, shown as "+03.5". Converting the whole field as a number would lose the sign of
    // "-000".
    return field->left(1) + FormatDot(field->mid(1).toInt() / 10.0, QStringLiteral("00.0"));
}

// The inverse of resistanceField for one channel of a reply: "123" is 123 tenths and is shown as
// "12.3". nullopt tells the caller to leave the box as it is.
std::optional<QString> resistanceFromReply(const QString& reply, int channel)
{
    const std::optional<QString> field = channelField(protocol::ResistanceOffsetFields(reply), channel);
    if (!field)
        return std::nullopt;
    return resistanceBoxText(field->toInt() / 10.0);
}

}  // namespace rtdh

// ---------------------------------------------------------------------------
// Construction

namespace {

// The Extend panel's left edge in window twips (the design's).
constexpr int kPanelLeft = 3960;

// Places a child of the Extend panel from window coordinates. Child positions count from the
// parent's edge, so the left is shifted: 4560 in the window is 600 in the panel. The top is passed
// on unchanged.
void inPanel(QWidget* w, int left, int top, int width, int height)
{
    placeTwips(w, left - kPanelLeft, top, width, height);
}

// For widgets whose parent is the window itself, where window twips need no shift.
void place(QWidget* w, int left, int top, int width, int height)
{
    placeTwips(w, left, top, width, height);
}

QString indexed(const char* name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

const QString kSuccess = QStringLiteral("You successfully changed the configuration settings!");

struct Box {
    int left, top, width, height;  // window twips
};

// One variant's layout in twips. loadWidth applies when the dialog is built, wideWidth while the
// Extend panel is open and closeWidth after it closes. Channel rows start at rowTop and follow 360
// apart.
struct Shape {
    const char* owner;
    int clientHeight;
    int loadWidth;
    int wideWidth;
    int closeWidth;
    int rowTop;
    // Columns of a channel row (window twips).
    int caption, enable, reading, range, typeSet, offset, offsetO;
    // The buttons below the rows.
    Box stopDetect, watchdog, closeExtend, reset, resetO;
};

// The shapes are static locals, so the returned reference stays valid for the life of the program
// and callers may keep it.
const Shape& shapeOf(RtdHSetupDialog::Variant v)
{
    static const Shape s6415H{"ZR6415Hsetup", 4230, 4170, 12390, 4320, 1080,
                              4560, 4920, 5160, 6120, 8520, 9360, 10800,
                              {4560, 3360, 1575, 255}, {4560, 3720, 1575, 255}, {6240, 3360, 2895, 615},
                              {9360, 3360, 1095, 375}, {10800, 3360, 1095, 375}};
    static const Shape s6436H{"ZR6436Hsetup", 5025, 4065, 11865, 4020, 1920,
                              4080, 4440, 4680, 5640, 8040, 8880, 10320,
                              {4080, 4200, 1575, 255}, {4080, 4560, 1575, 255}, {5760, 4200, 2895, 615},
                              {8880, 4080, 1095, 615}, {10320, 4080, 1095, 615}};
    // The zeros stand in the range and typeSet columns: this variant has one module-wide type and
    // no type list per channel, so those two are not used for placing.
    static const Shape s6436M{"ZR6436Msetup", 4470, 4170, 9390, 4245, 1080,
                              4560, 4920, 5160, 0, 0, 6360, 7800,
                              {4560, 3360, 1575, 375}, {4560, 3840, 1575, 375}, {6240, 3840, 2775, 375},
                              {6360, 3240, 1095, 375}, {7800, 3240, 1095, 375}};
    switch (v) {
    case RtdHSetupDialog::Variant::Line6415H: return s6415H;
    case RtdHSetupDialog::Variant::Line6436H: return s6436H;
    case RtdHSetupDialog::Variant::Line6436M: return s6436M;
    }
    // Reached only by a value outside the enumeration.
    return s6415H;
}

constexpr rtd::ModelChannels kModels6415H[] = {{"6415H", 6}, {"6415HM", 6}};
constexpr rtd::ModelChannels kModels6436H[] = {{"6436H", 6}, {"6436HM", 6}};
constexpr rtd::ModelChannels kModels6436M[] = {{"6436M", 6}};

// Called while the base class is still being constructed, so it must depend on the variant alone
// and not on members of the dialog.
RtdSetupDialog::RtdOptions optionsOf(RtdHSetupDialog::Variant v)
{
    const Shape& s = shapeOf(v);
    RtdSetupDialog::RtdOptions o;
    o.ownerName = QString::fromLatin1(s.owner);
    switch (v) {
    case RtdHSetupDialog::Variant::Line6415H: o.models = kModels6415H; break;
    case RtdHSetupDialog::Variant::Line6436H: o.models = kModels6436H; break;
    case RtdHSetupDialog::Variant::Line6436M: o.models = kModels6436M; break;
    }
    // Without per-channel types the 6436M has no lists in cmbChannelRange, which is why later code
    // tests those pointers before using them.
    o.perChannel = v != RtdHSetupDialog::Variant::Line6436M;
    o.parityShown = v == RtdHSetupDialog::Variant::Line6436H;
    o.clientHeightTwips = s.clientHeight;
    o.narrowWidthTwips = AioSetupDialog::kNarrowWidth;  // the panel stays hidden
    o.wideWidthTwips = s.wideWidth;
    o.channelRowTop = s.rowTop;
    return o;
}

}  // namespace

RtdHSetupDialog::RtdHSetupDialog(Host& host, Variant variant, QWidget* parent)
    : RtdSetupDialog(host, optionsOf(variant), parent), variant_(variant)
{
    setModbusPostSendOnExit(true);
    // Holds the Modbus data format digit between readModule, which fills it, and finishActivation,
    // which selects the list entry from it.
    lblModbusformat = controls::hiddenLabel(this, "lblModbusformat", "");
    buildConfigurationLists();
    buildOffsetColumns();

    // Close extend narrows the window to a width of its own.
    disconnect(cmdextralexit, &QPushButton::clicked, this, nullptr);
    // The base's click handler is removed first; with both connected, one click would run both
    // ways of closing.
    connect(cmdextralexit, &QPushButton::clicked, this, stopInTurn([this] { CloseExtendH(); }));
    // Comes last so that the variant's load width replaces the width the base class set.
    setWindowWidthTwips(shapeOf(variant_).loadWidth);
}

RtdHSetupDialog::~RtdHSetupDialog() = default;

void RtdHSetupDialog::buildConfigurationLists()
{
    // The short form, taken by the 6436H: data format and rejection stay in the Extend panel
    // beside their own Setting button, and the protocol list goes away.
    if (!longSequence()) {
        // No protocol: the Setting has no protocol step.
        cmbProtocol->setEnabled(false);
        cmbProtocol->hide();
        lblProtocolCaption->hide();
        inPanel(Label1x[10], 4080, 480, 1455, 255);
        inPanel(cmbDATAFORMAT, 5640, 480, 2415, 330);
        inPanel(Label1x[11], 4080, 840, 1455, 255);
        Label1x[11]->setText(QStringLiteral("Rejection:"));
        Label1x[11]->show();
        inPanel(cmbRejection, 5640, 840, 2415, 330);
        cmbRejection->show();
        inPanel(cmdExtSet, 5640, 1200, 2415, 255);
        for (QPushButton* b : {cmdControl, cmdset, cmdexit})
            moveTwips(b, placedTwips(b).x(), 4560);
        // The panel's frame ends where the buttons begin.
        resizeTwips(configPanel, placedTwips(configPanel).width(), 4560 - 2400);
        return;
    }

    // The status panel and the parity list lie below the window's edge.
    for (QWidget* w : {static_cast<QWidget*>(statusPanel), static_cast<QWidget*>(Label5[0])})
        w->hide();
    for (int i = 0; i < 4; ++i) {
        Label1[std::size_t(i)]->hide();
        lblstatus[std::size_t(i)]->hide();
    }
    // Likewise the Extend panel's Setting: the configuration panel's writes the same lists.
    cmdExtSet->hide();
    Label1x[10]->hide();
    Label1x[11]->hide();

    // The 6436M has one more row, the module-wide input range, so its panel is taller and its
    // buttons sit lower.
    const bool single = variant_ == Variant::Line6436M;
    moveTwips(Label5[1], placedTwips(Label5[1]).x(), 120);
    placeTwips(configPanel, 120, 360, 3960, single ? 3480 : 3240);
    // Rows are 360 apart, and the rows added below continue from 2040 at the same spacing. On the
    // 6436M the last list starts at 3480 and ends at 3810, just inside the panel's lower edge at
    // 360 + 3480 = 3840 and above the buttons at 3960.
    const int rows[] = {600, 960, 1320, 1680};
    QWidget* const captions[] = {Label1[7], Label1[6], Label1[5], Label1[4]};
    QWidget* const fields[] = {txtname, cmbID, cmbBaudrate, cmbChecksum};
    for (int i = 0; i < 4; ++i) {
        moveTwips(captions[i], placedTwips(captions[i]).x(), rows[i]);
        moveTwips(fields[i], i == 0 ? 2280 : 2520, rows[i]);
    }
    Label1[4]->setText(QStringLiteral("Module's Checksum(CRC):"));
    int top = 2040;
    if (single) {
        controls::label(this, "Label1(16)", "Input Range:", 240, top, 1320, 255);
        // The list moves from the Extend panel to the window before it is placed, because its
        // position counts from its parent. Qt hides a widget whose parent changes, hence the
        // show() that follows.
        cmbRANGE->setParent(this);
        place(cmbRANGE, 1560, top, 2415, 330);
        cmbRANGE->show();
        // Emptied before filling, so that entry numbers start at zero and match what RtdTypeCode
        // expects in settingTypeField.
        cmbRANGE->clear();
        rtd::FillRtdTypeList(*cmbRANGE);
        // Qt selects the first entry when an empty list is filled. -1 undoes that, so an unread
        // range is not mistaken for a choice; settingTypeField then falls back to the code read at
        // activation.
        cmbRANGE->setCurrentIndex(-1);
        top += 360;
    }
    controls::label(this, "Label1(17)", "Rejection:", 240, top, 2175, 255);
    cmbRejection->setParent(this);
    place(cmbRejection, 2520, top, 1455, 345);
    cmbRejection->show();
    cmbRejection->clear();
    // The order is part of the protocol: longSetting multiplies the entry number by 8, so 60Hz
    // leaves the rejection bit clear and 50Hz sets it.
    cmbRejection->addItems({QStringLiteral("60Hz"), QStringLiteral("50Hz")});
    cmbRejection->setCurrentIndex(-1);
    top += 360;
    controls::label(this, "Label1(18)", "Data Format in ASCII:", 240, top, 2175, 255);
    cmbDATAFORMAT->setParent(this);
    place(cmbDATAFORMAT, 2520, top, 1455, 330);
    cmbDATAFORMAT->show();
    cmbDATAFORMAT->clear();
    // The entry number becomes the second digit of FF in longSetting, so the order of these texts
    // must not change.
    cmbDATAFORMAT->addItems(rtd::dataFormatTexts());
    cmbDATAFORMAT->setCurrentIndex(-1);
    top += 360;
    moveTwips(lblProtocolCaption, 240, top);
    place(cmbProtocol, 2520, top, 1455, 345);
    top += 360;
    controls::label(this, "Label1(19)", "Data Format in Modbus:", 240, top, 2175, 255);
    cmbModbusformat = controls::list(this, "cmbModbusformat", 2520, top, 1455, 330);
    // The entry number is sent as the format digit and also chosen from the digit read back: 0 for
    // engineer unit, 1 for 2's complement.
    cmbModbusformat->addItems({QStringLiteral("Engineer unit"), QStringLiteral("2's complement")});
    cmbModbusformat->setCurrentIndex(-1);
    const int buttons = single ? 3960 : 3720;
    for (QPushButton* b : {cmdControl, cmdset, cmdexit})
        moveTwips(b, placedTwips(b).x(), buttons);
    moveTwips(cmdControl, 120, placedTwips(cmdControl).y());

    // The per-channel type lists are filled once, here.
    for (QComboBox* c : cmbChannelRange) {
        // The 6436M has no per-channel lists, so its entries are null.
        if (!c)
            continue;
        rtd::FillRtdTypeList(*c);
        c->setCurrentIndex(-1);
    }
}

// Moves the base's channel controls to this variant's columns, gives the temperature column new
// handlers and creates the resistance column next to it. The base must have built its controls by
// then.
void RtdHSetupDialog::buildOffsetColumns()
{
    const Shape& s = shapeOf(variant_);
    QWidget* p = extendPanel;
    // Each column's title on two lines, as the design has them.
    lblOffsetTitle->setText(QStringLiteral("Tempature\nOffset (\u2103)"));
    inPanel(lblOffsetTitle, s.offset, s.rowTop - 600, 1440, 495);
    auto* titleO = new QLabel(QStringLiteral("Resistor\nOffset (Ohm)"), p);
    titleO->setObjectName(QStringLiteral("Label1(20)"));
    inPanel(titleO, s.offsetO, s.rowTop - 600, 1440, 495);
    inPanel(Label1x[8], s.caption, s.rowTop - 360, 1215, 255);
    // This title belongs to the per-channel type column, which the 6436M lacks.
    if (variant_ != Variant::Line6436M)
        inPanel(Label1x[9], s.range, s.rowTop - 240, 1455, 240);

    for (int i = 0; i < kChannels; ++i) {
        const auto n = std::size_t(i);
        // Channel 0 sits at rowTop; on the 6415H channel 2 is at 1080 + 720 = 1800.
        const int t = s.rowTop + 360 * i;
        inPanel(Label19[n], s.caption, t, 360, 255);
        inPanel(checkAI[n], s.enable, t, 200, 225);
        inPanel(AI[n], s.reading, t, 975, 270);
        if (cmbChannelRange[n]) {
            inPanel(cmbChannelRange[n], s.range, t, 2415, 330);
            inPanel(cmdTypeSet[n], s.typeSet, t, 615, 330);
        }

        // Temperature column: the design's controls, with the H line's handlers.
        disconnect(VsOffset[n], &QScrollBar::valueChanged, this, nullptr);
        // Removed along with the scroll handler, so that one click sends a single offset command.
        disconnect(cmdOffset[n], &QPushButton::clicked, this, nullptr);
        txtOffset[n]->setText(QStringLiteral("+00.0"));
        inPanel(txtOffset[n], s.offset, t, 495, 270);
        // Set while no scroll handler is connected: a new range can clamp the value and emit
        // valueChanged, which would otherwise step the box.
        VsOffset[n]->setRange(i == 0 ? -100 : -99, i == 0 ? 100 : 99);
        VsOffset[n]->setSingleStep(1);
        VsOffset[n]->setPageStep(1);
        inPanel(VsOffset[n], s.offset + 480, t, 255, 255);
        inPanel(cmdOffset[n], s.offset + 720, t, 375, 255);
        // Scrolling changes just the box. The module hears of the new offset when the set button
        // is clicked.
        connect(VsOffset[n], &QScrollBar::valueChanged, this, [this, i] { TemperatureOffsetScroll(i); });
        connect(cmdOffset[n], &QPushButton::clicked, this, inTurn([this, i] { TemperatureOffsetSetButton(i); }));

        // Resistance column.
        txtOffsetO[n] = controls::textBox(p, indexed("txtOffsetO", i), "00.0", 0, 0, 0, 0);
        knownWhenUserSets(txtOffsetO[n]);
        inPanel(txtOffsetO[n], s.offsetO, t, 495, 270);
        VsOffsetO[n] = new QScrollBar(Qt::Vertical, p);
        VsOffsetO[n]->setObjectName(indexed("VsOffsetO", i));
        // Positions count tenths of an ohm, so 200 spans the whole range of 20.0.
        VsOffsetO[n]->setRange(-200, 200);
        VsOffsetO[n]->setSingleStep(1);
        VsOffsetO[n]->setPageStep(1);
        VsOffsetO[n]->setValue(0);
        inPanel(VsOffsetO[n], s.offsetO + 480, t, 255, 255);
        // Connected after range and value are set, so that building the spinner does not run a
        // step.
        connect(VsOffsetO[n], &QScrollBar::valueChanged, this, [this, i] { ResistanceOffsetScroll(i); });
        cmdOffsetO[n] = controls::button(p, indexed("cmdOffsetO", i), "set", 0, 0, 0, 0);
        inPanel(cmdOffsetO[n], s.offsetO + 720, t, 375, 255);
        connect(cmdOffsetO[n], &QPushButton::clicked, this, inTurn([this, i] { ResistanceOffsetSetButton(i); }));
    }

    // Without this, a click would run the base's reset as well as the one connected next.
    disconnect(CmdReset, &QPushButton::clicked, this, nullptr);
    connect(CmdReset, &QPushButton::clicked, this, inTurn([this] { TemperatureAllResetButton(); }));
    CmdResetO = controls::button(p, "CmdResetO", "All reset", 0, 0, 0, 0);
    connect(CmdResetO, &QPushButton::clicked, this, inTurn([this] { ResistanceAllResetButton(); }));

    // Hides the function of the same name inside this method: these boxes are in window twips, but
    // the buttons are placed in panel coordinates.
    const auto place = [](QWidget* w, const Box& b) { inPanel(w, b.left, b.top, b.width, b.height); };
    place(CmdReset, s.reset);
    place(CmdResetO, s.resetO);
    place(cmdStopDetect, s.stopDetect);
    place(Command1, s.watchdog);
    place(cmdextralexit, s.closeExtend);
}

// The resistance controls are unknown to the base class, so they are shown or hidden here by the
// same channel count, after the base has handled its own.
void RtdHSetupDialog::showChannelRows(int channels)
{
    RtdSetupDialog::showChannelRows(channels);
    for (int i = 0; i < kChannels; ++i) {
        const auto n = std::size_t(i);
        for (QWidget* w : {static_cast<QWidget*>(txtOffsetO[n]), static_cast<QWidget*>(VsOffsetO[n]),
                           static_cast<QWidget*>(cmdOffsetO[n])})
            w->setVisible(i < channels);
    }
}

// ---------------------------------------------------------------------------
// Activation

QString RtdHSetupDialog::lineSettingsFor(const QString& baud) const
{
    // Every H-line dialog talks at the parity the row's Data format begins with.
    return rowParityLineSettings(baud);
}

// Reads the configuration first, then, for the long sequence, the protocol and the Modbus data
// format. The dialog may start closing during an exchange, so that is tested again before the next
// command goes out.
void RtdHSetupDialog::readModule()
{
    // Parity comes before the first read, since the replies must arrive under the right line
    // settings. With no parity found, the label stays as it was.
    if (const rtd::Parity* parity = applyParity())
        lblParity1->setText(QString::fromLatin1(parity->dataFormat));
    readConfiguration(configWaitMs());
    if (!longSequence() || isClosing() || !canSend())
        return;
    lblProtocol->setText(
        ModuleDialog::protocolDigit(readOnceUntilCr(protocol::ReadProtocol(oldID), protocol::ProtocolReply(), 500)));
    if (isClosing())
        return;
    // A missing or unreadable reply becomes empty text.
    const QString format =
        protocol::ModbusDataFormatField(
            readOnceUntilCr(protocol::ReadModbusDataFormat(oldID), protocol::ModbusDataFormatReply(), 500))
            .value_or(QString());
    // Anything but "0" or "1" is stored as empty. finishActivation then leaves the list without a
    // choice, and settingInputAccepted refuses the Setting until the user picks one.
    lblModbusformat->setText(format == QLatin1String("0") || format == QLatin1String("1") ? format : QString());
}

void RtdHSetupDialog::finishActivation()
{
    if (!longSequence())
        return;  // the Extend panel chooses its lists from the configuration
    AioSetupDialog::finishActivation();  // the protocol list
    const QString format = lblModbusformat->text();
    // The label was limited to these two digits, so the number is a valid entry of the two-entry
    // list.
    if (format == QLatin1String("0") || format == QLatin1String("1"))
        cmbModbusformat->setCurrentIndex(format.toInt());
    // Data format with its unit, rejection and (6436M) the module-wide range.
    selectFromConfiguration();
}

// ---------------------------------------------------------------------------
// Setting

QString RtdHSetupDialog::settingTypeField() const
{
    // Supplies the TT field of the Setting: fixed for the 6415H, an input type code for the 6436M
    // and the text of the parity label for the 6436H.
    switch (variant_) {
    case Variant::Line6415H: return QStringLiteral("00");
    case Variant::Line6436M: {
        // The module-wide input range the user chose; the one read at
        // activation while none is chosen.
        const QString chosen = rtd::RtdTypeCode(cmbRANGE->currentIndex());
        return chosen.isEmpty() ? typeCode() : chosen;
    }
    case Variant::Line6436H: break;
    }
    return lblParity->text();
}

QString RtdHSetupDialog::protocolText() const
{
    if (!longSequence())
        return RtdSetupDialog::protocolText();
    return settingProtocolText();
}

// Checks what longSetting will use without testing it again. The short form leaves the decision to
// the base class.
bool RtdHSetupDialog::settingInputAccepted()
{
    if (!longSequence())
        return RtdSetupDialog::settingInputAccepted();
    if (!checkNameText())
        return false;
    // The code read at activation must be two hex digits, because it becomes TT when no input
    // range is chosen.
    if (variant_ == Variant::Line6436M && (typeCode().size() != 2 || !isHexText(typeCode()))) {
        Messages::cantFindModule(this);
        return false;
    }
    // longSetting puts these entry numbers straight into its commands, and -1 would spoil them.
    // cmbRANGE is not among them, since it has the code read at activation to fall back on.
    for (QComboBox* c : {cmbRejection, cmbDATAFORMAT, cmbProtocol, cmbModbusformat}) {
        if (c->currentIndex() < 0) {
            Messages::error(this, QStringLiteral("Error message!"),
                            QStringLiteral("Sorry! Please choose the rejection, data formats and protocol first!"));
            return false;
        }
    }
    return true;
}

// The reboot request is added when the line settings were changed.
QString RtdHSetupDialog::longSuccessText() const
{
    return lineSettingsChanged() ? kSuccess + QStringLiteral("\r\rPlease reboot the module.") : kSuccess;
}

void RtdHSetupDialog::BasicSetting()
{
    if (!longSequence()) {
        RtdSetupDialog::BasicSetting();
        return;
    }
    longSetting();
}

// Sends name, Modbus format and then the NN, TT, CC and FF fields in one sequence. Once it has
// begun, every way out closes the dialog, whether the module accepted or not.
void RtdHSetupDialog::longSetting()
{
    // The scope covers the whole sequence. When beginSetting refuses, the dialog stays open for
    // another try.
    ExchangeScope scope(*this);
    if (!beginSetting(scope))
        return;
    const QString nn = composeNN();
    const QString tt = settingTypeField();
    const QString cc = composeCC();
    // The first digit of FF combines checksum (4) and rejection (8), the second is the data
    // format. Checksum entry 1, 50Hz and data format entry 2 give 4 + 8 = 12, so "C2".
    const QString ff = QString::number(cmbChecksum->currentIndex() * 4 + cmbRejection->currentIndex() * 8, 16).toUpper()
                       + QString::number(cmbDATAFORMAT->currentIndex());
    const int row = resultRow();
    // Saved before rewriteResultRow runs, so that the 6436M can get its data format back
    // afterwards. With no result row, the host's selected value is used.
    rowDataFormat_ = row > 0 ? host_.rows().cell(row, ResultRows::DataFormat) : host_.selected.tosetupdataformat;
    // The name's and the Modbus data format's replies never stop the
    // sequence; only the name's tells something (whether the row takes the
    // new name).
    bool accepted = false;
    try {
        writeModuleNameUntilCr();
        if (isClosing())
            return closeDialog();
        writeUnexamined(protocol::SetModbusDataFormat(oldID, QString::number(cmbModbusformat->currentIndex())));
        if (isClosing())
            return closeDialog();
        // Its result alone decides on success. It must follow the two writes above, which still
        // use the settings from before the change.
        accepted = softInitTail(QString::number(cmbProtocol->currentIndex()), {nn, tt, cc, ff},
                                ConfigReading::UntilCr, 500);
    } catch (const PortError&) {
        Messages::cantFindModule(this);
    }
    if (accepted) {
        // The message comes first, while the dialog is still visible, then the dialog hides and
        // the result row is updated.
        showSettingSuccess(longSuccessText());
        hide();
        rewriteResultRow();
        // TT "00" sets the 6415H to no parity; the 6436M keeps its parity.
        if (variant_ == Variant::Line6436M && row > 0)
            host_.rows().setCell(row, ResultRows::DataFormat, rowDataFormat_);
    }
    closeDialog();
}

// ---------------------------------------------------------------------------
// Extend panel

bool RtdHSetupDialog::openExtendPanel()
{
    // Refused before the window widens or a command is sent.
    if (variant_ == Variant::Line6415H && fixID() != QLatin1String("15"))
        return false;
    // Rows, width and lists are in place before the first read, so replies have lists to select
    // from.
    showChannelRows(kChannels);
    setPanelWidth(shapeOf(variant_).wideWidth);
    if (!longSequence()) {
        // The lists are filled before an entry is selected; filling afterwards would lose the
        // choice. The other variants did both during construction and activation.
        fillRtdLists();
        selectFromConfiguration();
    }
    if (variant_ == Variant::Line6436M) {
        // The module-wide type is the configuration's: the channel types are
        // read, as the module expects, and not shown.
        for (int n = 0; n < kChannels && !isClosing(); ++n)
            exchangeUntilCr(protocol::ReadChannelType(oldID, n), protocol::ChannelTypeReply(n), 500);
    } else {
        readChannelTypes(kChannels);
    }
    // Runs after the channel types have been read, on all variants.
    readEnablesAndOffsetsH();
    return true;
}

void RtdHSetupDialog::readEnablesAndOffsetsH()
{
    if (!canSend() || isClosing())
        return;
    showChannelMask(exchangeUntilCr(protocol::ReadChannelEnable(oldID), protocol::ChannelEnableReply(), 500),
                    kChannels);
    // A box the module did not fill is not written until the user sets it.
    const QString temperatures =
        exchangeUntilCr(protocol::ReadTemperatureOffsets(oldID), protocol::TemperatureOffsetsReply(), 500);
    // A channel missing from the reply keeps its text but is marked as not reported, so the
    // "+00.0" it was built with cannot be sent as if the module had given it.
    for (int n = 0; n < kChannels; ++n) {
        const std::optional<QString> text = rtdh::temperatureFromReply(temperatures, n);
        if (text)
            txtOffset[std::size_t(n)]->setText(*text);
        markReported(txtOffset[std::size_t(n)], text.has_value());
    }
    // A frame of another's coming later: the offsets it filled are unknown.
    forgetWhenDoubted([this] {
        // Text is removed only from boxes that count as reported; the mark is withdrawn from the
        // whole column.
        for (QLineEdit* box : txtOffset) {
            if (isReported(box))
                box->clear();
            markUnknown(box);
        }
    });
    const QString resistances =
        exchangeUntilCr(protocol::ReadResistanceOffsets(oldID), protocol::ResistanceOffsetsReply(), 500);
    // The resistance column follows the same rule: text where the reply has a field, and a mark
    // either way.
    for (int n = 0; n < kChannels; ++n) {
        const std::optional<QString> text = rtdh::resistanceFromReply(resistances, n);
        if (text)
            txtOffsetO[std::size_t(n)]->setText(*text);
        markReported(txtOffsetO[std::size_t(n)], text.has_value());
    }
    forgetWhenDoubted([this] {
        for (QLineEdit* box : txtOffsetO) {
            if (isReported(box))
                box->clear();
            markUnknown(box);
        }
    });
}

void RtdHSetupDialog::clearExtendLists()
{
    // Only the 6436H fills its lists as the panel opens; the others keep the
    // lists of the configuration panel.
    if (!longSequence())
        RtdSetupDialog::clearExtendLists();
}

// One round of the status loop: channel enables still unknown are read before the values.
void RtdHSetupDialog::statusPass()
{
    readUnknownChannelEnables(kChannels);
    if (variant_ == Variant::Line6436M)
        GetAIOFrom6436M();
    else
        GetAIOFrom6415();
}

// Both names lead to GetAIOFrom6436, so a change there reaches every variant.
void RtdHSetupDialog::GetAIOFrom6415() { GetAIOFrom6436(); }

void RtdHSetupDialog::GetAIOFrom6436M() { GetAIOFrom6436(); }

// The handler of the close button: it empties the lists, ends the status loop and gives the
// configuration buttons back, before narrowing the window.
void RtdHSetupDialog::CloseExtendH()
{
    clearExtendLists();
    stopLoop();
    // Setting stays disabled when the configuration could not be read.
    cmdset->setEnabled(configurationRead());
    cmdControl->setEnabled(true);
    setPanelWidth(AioSetupDialog::kClosedWidth);
    // Follows setPanelWidth, so that the variant's own closing width is the one that remains.
    setWindowWidthTwips(shapeOf(variant_).closeWidth);
}

// Changes the widths alone; the loop and the buttons are left to the caller.
void RtdHSetupDialog::closeExtendPanel()
{
    setPanelWidth(AioSetupDialog::kClosedWidth);
    setWindowWidthTwips(shapeOf(variant_).closeWidth);
}

// ---------------------------------------------------------------------------
// Offsets

void RtdHSetupDialog::setOffset(bool temperature, int channel)
{
    if (isClosing())
        return;
    // Held until the method returns, so the check of the box and the command belong to one
    // exchange.
    ExchangeScope scope(*this);
    if (!scope)
        return;
    const auto n = std::size_t(channel);
    QLineEdit* box = temperature ? txtOffset[n] : txtOffsetO[n];
    // A box without a known value is refused with a message and nothing is sent.
    if (!requireReported({box}, offsetUnknownText()))
        return;
    // The conversion is also the range check: nullopt means unreadable or out of range, and
    // nothing goes out.
    const std::optional<QString> field =
        temperature ? rtdh::temperatureField(box->text()) : rtdh::resistanceField(box->text());
    if (!field) {
        Messages::error(this, QStringLiteral("Error message!"),
                        rtd::outOfRangeText(temperature ? QStringLiteral("-10.0 ~ +10.0")
                                                        : QStringLiteral("00.0 ~ 20.0")));
        return;
    }
    // A number the field rounded is shown as it goes out.
    const double typed = temperature ? rtd::readSignedOffset(box->text())->magnitude : parseNumber(box->text()).value_or(0);
    // True when more than one decimal was typed: 3.14 rounds to 3.1, while 3.1 leaves the box as
    // typed. The small tolerance ignores binary rounding noise.
    if (std::fabs(roundHalfEven(typed, 1) - typed) > 1e-12) {
        // mid counts from 1, so 2 skips the sign of a temperature field. "+031" gives 31, then
        // 3.1, and the box shows "+03.1".
        const double sent = mid(*field, temperature ? 2 : 1).toInt() / 10.0;
        box->setText(temperature ? field->left(1) + FormatDot(sent, QStringLiteral("00.0"))
                                 : rtdh::resistanceBoxText(sent));
    }
    // The reply is not examined here, and the box already shows the value that was sent.
    panelExchange(temperature ? protocol::SetTemperatureOffset(oldID, channel, *field)
                              : protocol::SetResistanceOffset(oldID, channel, *field));
}

void RtdHSetupDialog::TemperatureOffsetSetButton(int channel) { setOffset(true, channel); }

void RtdHSetupDialog::ResistanceOffsetSetButton(int channel) { setOffset(false, channel); }

void RtdHSetupDialog::resetOffsets(bool temperature)
{
    if (isClosing() || !canSend())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    // Channels are reset one after another, not as a group, so a run that breaks off leaves the
    // earlier ones at zero and the later ones unchanged.
    for (int n = 0; n < kChannels; ++n) {
        const std::optional<QString> reply =
            panelExchange(temperature ? protocol::SetTemperatureOffset(oldID, n, QStringLiteral("+000"))
                                      : protocol::SetResistanceOffset(oldID, n, QStringLiteral("000")));
        // No reply object ends the run, whereas a reply other than '!' skips just that channel's
        // box and goes on to the next.
        if (!reply)
            return;
        // A box shows zero only once the module took it.
        if (reply->startsWith('!')) {
            QLineEdit* box = temperature ? txtOffset[std::size_t(n)] : txtOffsetO[std::size_t(n)];
            box->setText(temperature ? QStringLiteral("+00.0") : QStringLiteral("00.0"));
            // Zero is now a known value, so the box can be stepped and set even if the earlier
            // read did not fill it.
            markReported(box);
        }
    }
}

void RtdHSetupDialog::TemperatureAllResetButton() { resetOffsets(true); }

void RtdHSetupDialog::ResistanceAllResetButton() { resetOffsets(false); }

void RtdHSetupDialog::TemperatureOffsetScroll(int channel)
{
    const auto n = std::size_t(channel);
    // A step starts from the box: from a value the module did not report, none is made.
    if (isReported(txtOffset[n]))
        if (const std::optional<QString> text = rtdh::stepTemperature(txtOffset[n]->text(), VsOffset[n]->value()))
            txtOffset[n]->setText(*text);
    // The spinner rests at 0; the return runs this once more with no step.
    if (VsOffset[n]->value() != 0)
        VsOffset[n]->setValue(0);
}

// Works like the temperature spinner: "19.9" with one step up becomes "20.0", and a further step
// leaves the box unchanged.
void RtdHSetupDialog::ResistanceOffsetScroll(int channel)
{
    const auto n = std::size_t(channel);
    if (isReported(txtOffsetO[n]))
        if (const std::optional<QString> text = rtdh::stepResistance(txtOffsetO[n]->text(), VsOffsetO[n]->value()))
            txtOffsetO[n]->setText(*text);
    // Returning to 0 makes the next click a fresh single step. It also emits valueChanged again;
    // that nested run adds nothing and stops here because the value is already 0.
    if (VsOffsetO[n]->value() != 0)
        VsOffsetO[n]->setValue(0);
}

}  // namespace zr
