/*
 * Builds and runs a setup window in two variants, thermocouple or voltage, where one option
 * selects the type table, the layout and the controls. Activation reads the module's fields into
 * hidden labels, sets the lists from them and then locks lists by model. A Setting turns the lists
 * back into command fields and ends by closing the window. The extend panel reads types, enables
 * and, for thermocouples, offsets when it opens; a status pass then refreshes the readings. A type
 * list's index is used directly as a table row, so both must keep the same order.
 */
#include "dialogs/analog/perchannel/PerChannelInputDialog.h"

#include "catalogue/Formats.h"
#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "platform/Messages.h"
#include "platform/SerialPort.h"
#include "platform/Twips.h"
#include "protocol/Analog.h"
#include "protocol/Common.h"
#include "protocol/PerChannel.h"
#include "protocol/ReplyFields.h"
#include "protocol/Rtd.h"
#include "protocol/RtdH.h"
#include "settings/Host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zr {

namespace perchan {
namespace {

const QString kCelsius = QStringLiteral("\u2103");

const std::vector<analog::InputRange>& typeRows()
{
    static const std::vector<analog::InputRange> rows = [] {
        // Comparing the codes as text works because they are two upper-case hex digits of equal
        // length: 0E and 15 pass, while a code such as 18 would be left out.
        std::vector<analog::InputRange> v = {
            {"00", "-15~15mV", "mV"},   {"01", "-50~50mV", "mV"}, {"02", "-100~100mV", "mV"},
            {"03", "-500~500mV", "mV"}, {"04", "-1~1V", "V"},     {"05", "-2.5~2.5V", "V"},
            {"06", "-20~20mA", "A"},  // the module's own unit label for this range
        };
        // J, K, T, E, R, S, B and N of the thermocouple types (codes 0E..15).
        for (const analog::InputRange& r : analog::thermocoupleTypes())
            if (r.code <= QLatin1String("15"))
                v.push_back({r.code, r.text, kCelsius});
        return v;
    }();
    return rows;
}

// The same range text can have another code here than in typeRows(): -1~1V is 0A in this table and
// 04 in the other. A code therefore has to be looked up in the table of its own variant.
const std::vector<analog::InputRange>& rangeRows()
{
    static const std::vector<analog::InputRange> rows = {
        {"08", "-10~10V", "V"},     {"09", "-5~5V", "V"},       {"0A", "-1~1V", "V"},
        {"0B", "-500~500mV", "mV"}, {"0C", "-150~150mV", "mV"}, {"0D", "-20~20mA", "mA"},
    };
    return rows;
}

}  // namespace

std::span<const analog::InputRange> channelTypeTable() { return typeRows(); }
std::span<const analog::InputRange> channelRangeTable() { return rangeRows(); }
QString keepIndividualText() { return QStringLiteral("All CH keep individual"); }

// Compares exactly, so a lower-case code finds nothing. An empty or unknown code gives -1, which
// has to be tested before the row is used as an index; 0A in the range table gives 2.
int rowOf(std::span<const analog::InputRange> table, const QString& code)
{
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].code == code)
            return int(i);
    return -1;
}

// Reads a sign and four hex digits that count hundredths of a degree. For +04D2 the digits are
// 1234, which becomes 12.34 and then the text +12.34. A field of another form gives no value, so
// that the caller can tell it from a real offset of zero.
std::optional<QString> offsetFromField(const QString& field)
{
    if (!protocol::fitsPattern(field, QStringLiteral("SXXXX")))
        return std::nullopt;
    return field.left(1) + FormatDot(field.mid(1).toInt(nullptr, 16) / 100.0, QStringLiteral("00.00"));
}

std::optional<OffsetEntry> offsetEntry(const QString& boxText)
{
    const std::optional<double> v = parseNumber(boxText);
    if (!v || *v < -40.0 || *v > 40.0)
        return std::nullopt;
    // The sign is taken from the text, not the number, because the magnitude is formatted on its
    // own. Typing -0 thus keeps its minus and gives -00.00.
    const QString sign = boxText.trimmed().startsWith('-') ? QStringLiteral("-") : QStringLiteral("+");
    const QString number = FormatDot(std::fabs(*v), QStringLiteral("00.00"));
    // The field is worked out from the rounded text, so that both stand for the same value: 1.234
    // shows as 01.23 and goes out as 123 hundredths, 007B. lround is needed since a product such
    // as 0.29 * 100 falls just below 29 in floating point and a plain cast would cut it to 28.
    const int hundredths = int(std::lround(leadingNumber(number) * 100.0));
    return OffsetEntry{sign + number, sign + ToHex8(hundredths).right(4)};
}

}  // namespace perchan

namespace {

using controls::indexed;

// The Extend panel starts at this x; its controls are placed relative to it.
constexpr int kPanelLeft = 4440;
constexpr int kNarrow = 4530;

// Takes the left edge in window coordinates and moves it into the panel: 4560 becomes 120. The top
// needs no change because the panel starts at 0.
void inPanel(QWidget* w, int l, int t, int width, int h) { controls::place(w, l - kPanelLeft, t, width, h); }

const QString kOffsetMessage = QStringLiteral("Invalid Cold Juction Offset (-40~+40\u00B0C)   ");
const QString kSuccess = QStringLiteral("You successfully changed the configuration settings!");

const QStringList kLockedTypeModels = {"6418", "6418M", "6418BL", "6418BM"};
const QStringList kThermocoupleModels = {"6418", "6418M", "6418BL", "6418BM", "6419", "6419M"};

}  // namespace

PerChannelInputDialog::PerChannelInputDialog(Host& host, const PerChannelOptions& options, QWidget* parent)
    : AioSetupDialog(host, {options.ownerName, options.thermocouple ? 5310 : 4935, false, false}, parent),
      pcOptions_(options)
{
    setModbusPostSendOnExit(true);
    buildConfigurationPanel();
    buildChannelPanel();
    showPanel(false);
}

PerChannelInputDialog::~PerChannelInputDialog() = default;

std::span<const analog::InputRange> PerChannelInputDialog::table() const
{
    return pcOptions_.thermocouple ? perchan::channelTypeTable() : perchan::channelRangeTable();
}

// Moves the frame's own controls to new rows where they exist and creates the rest. The lists are
// filled and their selection cleared before the signals are connected, so bitFieldsFromLists()
// does not run on half-built lists.
void PerChannelInputDialog::buildConfigurationPanel()
{
    const bool tc = pcOptions_.thermocouple;
    // The status panel of the frame is not shown: its labels only hold the
    // module's present values.
    statusPanel->hide();
    Label5[0]->hide();
    for (int i = 0; i < 4; ++i) {
        Label1[std::size_t(i)]->hide();
        lblstatus[std::size_t(i)]->hide();
    }
    lblProtocolCaption->hide();
    configPanel->hide();
    Label5[1]->setText(QStringLiteral("Module's configuration"));
    controls::place(Label5[1], 240, 240, 3495, 255);

    const int rejectionTop = tc ? 2040 : 2400;
    const int protocolTop = tc ? 3840 : 3480;
    const int modbusTop = tc ? 4200 : 3840;
    const int buttonTop = tc ? 4800 : 4440;
    auto row = [this](QLabel* caption, const QString& text, QWidget* control, int top) {
        caption->setText(text);
        controls::place(caption, 240, top, 2055, 255);
        controls::place(control, 2280, top, 2055, 330);
        caption->show();
        control->show();
    };
    row(Label1[7], QStringLiteral("Module's Name:"), txtname, 600);
    row(Label1[6], QStringLiteral("Module's  ID:"), cmbID, 960);
    row(Label1[5], QStringLiteral("Module's Baudrate:"), cmbBaudrate, 1320);
    row(Label1[4], QStringLiteral("Module's Checksum:"), cmbChecksum, 1680);

    auto newRow = [&](const QString& name, const QString& text, QComboBox* list, int top) {
        QLabel* caption = controls::label(this, name, text, 240, top, 2055, 255);
        // The list needs the dialog as its parent because row() places it in window coordinates.
        // setParent() hides the widget, and the show() in row() makes it visible again.
        list->setParent(this);
        row(caption, text, list, top);
    };
    // Rejection and mode come from the design's Extend panel to this panel.
    cmbRejection->clear();
    cmbMode->clear();
    newRow(QStringLiteral("Label1(15)"), QStringLiteral("Rejection:"), cmbRejection, rejectionTop);
    cmbBurnout = controls::list(this, QStringLiteral("cmbBurnout"), 0, 0, 0, 0);
    cmbAllchformat = controls::list(this, QStringLiteral("cmbAllchformat"), 0, 0, 0, 0);
    cmbASCIIformat = controls::list(this, QStringLiteral("cmbASCIIformat"), 0, 0, 0, 0);
    cmbModbusformat = controls::list(this, QStringLiteral("cmbModbusformat"), 0, 0, 0, 0);
    if (tc) {
        newRow(QStringLiteral("Label1(16)"), QStringLiteral("Burnout Detect:"), cmbBurnout, 2400);
        cmbMode->hide();
    } else {
        newRow(QStringLiteral("Label1(16)"), QStringLiteral("Mode settings:"), cmbMode, 2040);
        cmbBurnout->hide();
    }
    newRow(QStringLiteral("Label1(17)"), QStringLiteral("All channel type:"), cmbAllchformat, 2760);
    newRow(QStringLiteral("Label1(20)"), QStringLiteral("Data Format in ASCII:"), cmbASCIIformat, 3120);
    row(lblProtocolCaption, QStringLiteral("Protocol:"), cmbProtocol, protocolTop);
    newRow(QStringLiteral("Label1(21)"), QStringLiteral("Data Format in Modbus:"), cmbModbusformat, modbusTop);

    controls::place(cmdControl, 240, buttonTop, 1815, 375);
    controls::place(cmdset, 2160, buttonTop, 1095, 375);
    controls::place(cmdexit, 3360, buttonTop, 975, 375);

    // Lists, no entry chosen until the module is read.
    for (const analog::InputRange& r : table())
        cmbAllchformat->addItem(r.text);
    // This entry comes right after the table's rows, so its index equals the table's size, 6 on
    // the voltage line. finishActivation() and BasicSetting() rely on that to pair it with the
    // code FF.
    cmbAllchformat->addItem(perchan::keepIndividualText());
    // The order of these entries is tied to the module's digits: a reported digit is used as the
    // index, and entry 1 stands for the digit 1 when it is written. Reordering or inserting
    // entries would change what is sent.
    cmbRejection->addItems({QStringLiteral("60Hz rejection"), QStringLiteral("50Hz rejection")});
    cmbBurnout->addItems({QStringLiteral("Disable"), QStringLiteral("Enable")});
    cmbASCIIformat->addItems(
        {QStringLiteral("Engineer unit"), QStringLiteral("Percent(%)"), QStringLiteral("2's complement")});
    cmbModbusformat->addItems({QStringLiteral("Engineer unit"), QStringLiteral("2's complement")});
    if (!tc)
        cmbMode->addItems({QStringLiteral("Normal(16 bit)"), QStringLiteral("Fast(12 bit)")});
    // The first item added to an empty combo box becomes current by itself, so the lists are put
    // back to -1. settingInputAccepted() can then tell a list that was not set from one at entry
    // 0.
    for (QComboBox* c : {cmbAllchformat, cmbRejection, cmbBurnout, cmbASCIIformat, cmbProtocol, cmbModbusformat, cmbMode})
        c->setCurrentIndex(-1);

    lblBurnout = controls::hiddenLabel(this, QStringLiteral("lblBurnout"), QString());
    lblModbusformat = controls::hiddenLabel(this, QStringLiteral("lblModbusformat"), QString());
    lblInputType = controls::hiddenLabel(this, QStringLiteral("lblInputType"), QStringLiteral("input type"));
    lblMsg = controls::hiddenLabel(this, QStringLiteral("lblMsg"), QString());

    if (!tc) {
        // The voltage line keeps the FF bit fields in step with its lists.
        for (QComboBox* c : {cmbChecksum, cmbMode, cmbRejection, cmbASCIIformat})
            connect(c, &QComboBox::currentIndexChanged, this, [this] { bitFieldsFromLists(); });
    }
}

void PerChannelInputDialog::buildChannelPanel()
{
    const bool tc = pcOptions_.thermocouple;
    const int wide = tc ? 10800 : 9465;
    const int height = tc ? 5310 : 4935;
    placeTwips(extendPanel, kPanelLeft, 0, wide - kPanelLeft, height);
    QWidget* p = extendPanel;

    // What the design's panel has and this one does not.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbRANGE, cmbDATAFORMAT, cmdExtSet, Label1x[9], Label1x[10],
                                                      Label1x[11], Label1x[12]})
        w->hide();

    inPanel(Label5x, 4440, 120, 2055, 255);
    const int headTop = tc ? 480 : 840;
    inPanel(Label1x[8], tc ? 4560 : 4800, headTop, 1215, 255);
    Label1x[9]->setText(QStringLiteral("Input Range:"));
    inPanel(Label1x[9], tc ? 6120 : 6360, headTop, 1455, 255);
    Label1x[9]->show();

    const int rowTop = tc ? 840 : 1200;
    const int x0 = tc ? 4560 : 4800;
    for (int i = 0; i < kChannels; ++i) {
        const auto n = std::size_t(i);
        const int top = rowTop + 360 * i;
        inPanel(Label19[n], x0, top, 375, 255);
        inPanel(checkAI[n], x0 + 360, top, 200, 225);
        inPanel(AI[n], x0 + 600, top, 975, 270);
        cmbChannelType[n] = controls::list(p, indexed("cmbRANGE", i), 0, 0, 0, 0);
        inPanel(cmbChannelType[n], tc ? 6120 : 6360, top, tc ? 2415 : 1815, 330);
        for (const analog::InputRange& r : table())
            cmbChannelType[n]->addItem(r.text);
        cmbChannelType[n]->setCurrentIndex(-1);
        cmdTypeSet[n] = controls::button(p, indexed("cmdTypeSet", i), QStringLiteral("Set"), 0, 0, 0, 0);
        inPanel(cmdTypeSet[n], tc ? 8520 : 8280, top, 615, 330);
        connect(cmdTypeSet[n], &QPushButton::clicked, this, inTurn([this, i] { TypeSetButton(i); }));
        lblUnit[n] = controls::hiddenLabel(this, indexed("lblType", i), QString());
        if (tc) {
            txtOffset[n] = controls::textBox(p, indexed("txtOffset", i), QStringLiteral("+00.00"), 0, 0, 0, 0);
            knownWhenUserSets(txtOffset[n]);
            inPanel(txtOffset[n], 9360, top, 615, 270);
            cmdOffset[n] = controls::button(p, indexed("cmdOffset", i), QStringLiteral("set"), 0, 0, 0, 0);
            inPanel(cmdOffset[n], 9960, top, 495, 255);
            connect(cmdOffset[n], &QPushButton::clicked, this, inTurn([this, i] { ChannelOffsetSet(i); }));
            txtCJCtemp[n] = controls::hiddenLabel(this, indexed("txtCJCtemp", i), QString());
        }
    }

    if (tc) {
        Label1x[12]->setText(QStringLiteral("CJC offset setting"));
        inPanel(Label1x[12], 9300, 600, 1275, 240);
        Label1x[12]->show();
        auto* frame = new QFrame(p);
        frame->setObjectName(QStringLiteral("Shape2"));
        frame->setFrameShape(QFrame::Box);
        inPanel(frame, 4560, 3840, 6015, 855);
        frame->lower();
        controls::label(p, QStringLiteral("Label1(18)"), QStringLiteral("CJC:"), 5280 - kPanelLeft, 3960, 495, 255);
        CJC = controls::textBox(p, QStringLiteral("CJC"), QStringLiteral("CJC"), 5760 - kPanelLeft, 3960, 735, 270);
        CJC->setReadOnly(true);
        controls::label(p, QStringLiteral("Label1(19)"), QStringLiteral("\u00B0C"), 6495 - kPanelLeft, 3960, 375, 255);
        controls::label(p, QStringLiteral("Label1(24)"), QStringLiteral("Cold juction compensation:"),
                        7200 - kPanelLeft, 3960, 2295, 255);
        chkCJC = new QCheckBox(p);
        chkCJC->setObjectName(QStringLiteral("chkCJC"));
        inPanel(chkCJC, 9600, 3960, 200, 225);
        // toggled also fires when code changes the box, unlike clicked, so both setChecked() calls
        // on it block the signals first; otherwise showing a state would send a command.
        connect(chkCJC, &QCheckBox::toggled, this, [this](bool on) { takeTurn([this, on] { CjcEnableClick(on); }); });
        controls::label(p, QStringLiteral("Label1(23)"), QStringLiteral("Cold junction offset to all channels:"),
                        5280 - kPanelLeft, 4320, 3135, 255);
        txtCJCoffset = controls::textBox(p, QStringLiteral("txtCJCoffset"), QString(), 8520 - kPanelLeft, 4320, 735, 270);
        knownWhenUserSets(txtCJCoffset);
        cmdCJCset = controls::button(p, QStringLiteral("cmdCJCset"), QStringLiteral("set"), 9240 - kPanelLeft, 4320, 495, 255);
        connect(cmdCJCset, &QPushButton::clicked, this, inTurn([this] { CjcOffsetSet(); }));
        txtCJCoffsettemp = controls::hiddenLabel(this, QStringLiteral("txtCJCoffsettemp"), QString());
        inPanel(cmdStopDetect, 4560, 4800, 1575, 375);
        inPanel(Command1, 6240, 4800, 1575, 375);
        inPanel(cmdextralexit, 7920, 4800, 2655, 375);
    } else {
        inPanel(cmdStopDetect, 4560, 4320, 1335, 375);
        inPanel(Command1, 6000, 4320, 1335, 375);
        inPanel(cmdextralexit, 7440, 4320, 1695, 375);
        // "Range set" lies beyond the window's widest edge: it holds no place
        // on screen and is reached by no key.
        Command2 = controls::button(this, QStringLiteral("Command2"), QStringLiteral("Range set"), 0, 0, 0, 0);
        Command2->hide();
        connect(Command2, &QPushButton::clicked, this, inTurn([this] { RangeSetButton(); }));
    }

    // Close extend keeps the lists and narrows the window to this design's width.
    disconnect(cmdextralexit, nullptr, this, nullptr);
    connect(cmdextralexit, &QPushButton::clicked, this, stopInTurn([this] { CloseExtendPanel(); }));
}

void PerChannelInputDialog::showPanel(bool wide)
{
    wide_ = wide;
    setWindowWidthTwips(wide ? (pcOptions_.thermocouple ? 10800 : 9465) : kNarrow);
    extendPanel->setVisible(wide);
}

QList<QPushButton*> PerChannelInputDialog::activationButtons() const
{
    // While the panel is open Extend Control stays disabled: a second click
    // would start a second status loop.
    if (wide_)
        return {cmdexit, Command1};
    return {cmdexit, cmdControl, Command1};
}

// ---------------------------------------------------------------------------
// Activation

void PerChannelInputDialog::readModule()
{
    if (!canSend())
        return;  // config keeps what an earlier activation read
    setConfig(readOnceUntilCr(protocol::ReadConfiguration(oldID), protocol::ConfigurationReply(), 500));
    // Each field holds the module's digit, or nothing when no reply of its
    // form came: its list then keeps its selection.
    if (pcOptions_.thermocouple) {
        const QString reply =
            exchangeUntilCr(protocol::ReadBurnoutDetect(oldID), protocol::BurnoutDetectReply(), 500);
        lblBurnout->setText(protocol::SwitchField(reply).value_or(QString()));
    }
    // An unanswered read writes an empty text over an earlier digit, so finishActivation() and
    // rebootText() do not work with a stale protocol.
    lblProtocol->setText(
        ModuleDialog::protocolDigit(readOnceUntilCr(protocol::ReadProtocol(oldID), protocol::ProtocolReply(), 500)));
    lblModbusformat->setText(
        protocol::ModbusDataFormatField(
            readOnceUntilCr(protocol::ReadModbusDataFormat(oldID), protocol::ModbusDataFormatReply(), 500))
            .value_or(QString()));
}

void PerChannelInputDialog::finishActivation()
{
    // A list selected from the module's own digit holds what it reported.
    auto byDigit = [this](QComboBox* list, const QString& digit) {
        // Other texts, the empty one included, leave the selection and the reported mark
        // untouched. An unchecked toInt() would turn an empty text into 0 and select the first
        // entry as if the module had reported it.
        if (digit == QLatin1String("0") || digit == QLatin1String("1")) {
            list->setCurrentIndex(digit.toInt());
            markReported(list);
        }
    };
    if (!pcOptions_.thermocouple)
        byDigit(cmbMode, lblDataformat[5]->text());
    byDigit(cmbRejection, lblDataformat[7]->text());
    if (pcOptions_.thermocouple)
        byDigit(cmbBurnout, lblBurnout->text());
    const QString tt = typeCode();
    // A code in the table selects its row: 0A on the voltage line gives row 2. FF selects the
    // extra last entry, row 6 there, and an unknown code changes nothing.
    const int row = perchan::rowOf(table(), tt);
    if (row >= 0)
        cmbAllchformat->setCurrentIndex(row);
    else if (tt == QLatin1String("FF"))
        cmbAllchformat->setCurrentIndex(int(table().size()));
    const QString low = charAt(config(), 9);
    if (low == QLatin1String("0") || low == QLatin1String("1") || low == QLatin1String("2"))
        cmbASCIIformat->setCurrentIndex(low.toInt());
    byDigit(cmbProtocol, lblProtocol->text());
    byDigit(cmbModbusformat, lblModbusformat->text());
    if (!pcOptions_.thermocouple)
        bitFieldsFromLists();
    modelGating();
}

// Locks lists by exact model text and does not open them again. Models not named here, 6418BM and
// 6419M among them, keep the lists as they are. Locking leaves the selection alone, but
// settingInputAccepted() and writtenChoice() both look at the enabled state, so a new lock also
// changes what a Setting demands and sends.
void PerChannelInputDialog::modelGating()
{
    const QString model = lblstatus[0]->text();
    if (model == QLatin1String("6418")) {
        cmbBurnout->setEnabled(false);
        cmbProtocol->setEnabled(false);
        cmbModbusformat->setEnabled(false);
    } else if (model == QLatin1String("6418M")) {
        cmbBurnout->setEnabled(false);
    } else if (model == QLatin1String("6418BL") || model == QLatin1String("6419") || model == QLatin1String("6417H")) {
        cmbProtocol->setEnabled(false);
        cmbModbusformat->setEnabled(false);
    }
}

// Mode, rejection and checksum each set one label to 0 or 1, while the ASCII format spreads over
// two: entry 1 sets label 0, entry 2 sets label 1 and entry 0 clears both. With Fast(12 bit) and
// 50Hz rejection, labels 5 and 7 become 1.
void PerChannelInputDialog::bitFieldsFromLists()
{
    lblDataformat[6]->setText(cmbChecksum->currentText() == QLatin1String("Disable") ? "0" : "1");
    // A list without a selection must not touch its label. When finishActivation() first selects
    // the mode, this method runs through the signal while cmbRejection is still at -1, and label 7
    // has to keep the module's digit for the next step to read.
    if (cmbMode->currentIndex() >= 0)
        lblDataformat[5]->setText(cmbMode->currentText() == QLatin1String("Normal(16 bit)") ? "0" : "1");
    if (cmbRejection->currentIndex() >= 0)
        lblDataformat[7]->setText(cmbRejection->currentText() == QLatin1String("60Hz rejection") ? "0" : "1");
    const int format = cmbASCIIformat->currentIndex();
    if (format >= 0 && format <= 2) {
        lblDataformat[0]->setText(format == 1 ? "1" : "0");
        lblDataformat[1]->setText(format == 2 ? "1" : "0");
    }
}

// ---------------------------------------------------------------------------
// Setting

bool PerChannelInputDialog::settingInputAccepted()
{
    if (!checkNameText())
        return false;
    // cmbAllchformat must have an entry because BasicSetting() uses its index as a table row, and
    // -1 would read outside the table.
    QList<QComboBox*> lists = {cmbAllchformat, cmbASCIIformat, cmbRejection, cmbProtocol, cmbModbusformat};
    // The list the variant hides is left out: it has no selection and the user cannot make one, so
    // testing it would refuse the Setting.
    lists << (pcOptions_.thermocouple ? cmbBurnout : cmbMode);
    for (QComboBox* c : lists) {
        // A list the model locks whose value the module did not report is
        // left out of the sequence (see writtenChoice).
        if (c->isEnabled() && c->currentIndex() < 0) {
            // The module reported a value that no entry stands for.
            Messages::error(this, QStringLiteral("Error message!"),
                            QStringLiteral("Sorry! Please choose an entry in every list first!"));
            return false;
        }
    }
    return true;
}

// The thermocouple field is built straight from list indexes: 50Hz rejection counts 8 and checksum
// 4 in the first hex digit, and the ASCII format is the second digit. Rejection 1, checksum 1 and
// format 2 give 8 + 4 = 12, so C2. Each list needs a selection, since -1 would spoil the sum.
QString PerChannelInputDialog::settingFF() const
{
    if (!pcOptions_.thermocouple)
        return composeFF();
    return QString::number(cmbRejection->currentIndex() * 8 + cmbChecksum->currentIndex() * 4, 16).toUpper()
           + QString::number(cmbASCIIformat->currentIndex());
}

QString PerChannelInputDialog::rebootText() const
{
    // A protocol left out of the sequence, or not taken, is no change.
    const QString protocol = writtenChoice(cmbProtocol);
    // The protocols are compared as text. With 0 read and entry 1 written and acknowledged, the
    // reboot line is added. If no protocol was read, the empty label differs from the digit
    // written and adds the line too.
    const bool reboot = lineSettingsChanged()
                        || (protocolAcknowledged() && !protocol.isEmpty() && protocol != lblProtocol->text());
    return reboot ? kSuccess + "\r\rPlease reboot the module." : kSuccess;
}

QString PerChannelInputDialog::writtenChoice(const QComboBox* list) const
{
    // The user chooses in an open list (the Setting asks for a choice); a
    // list the model locks holds only what the module reported in this
    // opening, and nothing when its read went unanswered or was unusable.
    if (list->currentIndex() < 0 || (!list->isEnabled() && !isReported(list)))
        return QString();
    return QString::number(list->currentIndex());
}

void PerChannelInputDialog::BasicSetting()
{
    ExchangeScope scope(*this);
    if (!beginSetting(scope))
        return;
    const int all = cmbAllchformat->currentIndex();
    // The entry after the last table row has no code in the table, hence FF. On the voltage line
    // row 5 gives 0D and row 6 gives FF.
    lblInputType->setText(all < int(table().size()) ? table()[std::size_t(all)].code : QStringLiteral("FF"));
    const QString nn = composeNN();
    const QString tt = lblInputType->text();
    const QString cc = composeCC();
    const QString ff = settingFF();
    // The replies of the name, burn-out and Modbus data format writes never
    // stop the sequence; only the name's tells something (whether the row
    // takes the new name).
    bool accepted = false;
    try {
        writeModuleNameUntilCr();
        // A locked list the module did not report sends nothing.
        const QString burnout = writtenChoice(cmbBurnout);
        // isClosing() is asked again before each write, because the dialog can start closing while
        // an earlier exchange waits for its reply.
        if (pcOptions_.thermocouple && !burnout.isEmpty() && !isClosing())
            writeUnexamined(protocol::SetBurnoutDetect(oldID, burnout));
        const QString modbusFormat = writtenChoice(cmbModbusformat);
        if (!modbusFormat.isEmpty() && !isClosing())
            writeUnexamined(protocol::SetModbusDataFormat(oldID, modbusFormat));
        if (isClosing())
            return closeDialog();
        // The success message depends on this result alone. A false result or a PortError leaves
        // accepted false, and the dialog closes without the message and without rewriting the
        // result row.
        accepted = softInitTail(writtenChoice(cmbProtocol), {nn, tt, cc, ff}, ConfigReading::UntilCr,
                                pcOptions_.thermocouple ? 200 : 500);
    } catch (const PortError&) {
        Messages::cantFindModule(this);
    }
    if (accepted) {
        showSettingSuccess(rebootText());
        hide();
        rewriteResultRow();
    }
    closeDialog();
}

// ---------------------------------------------------------------------------
// Extend panel

std::optional<QString> PerChannelInputDialog::panelExchange(const QString& text, const ReplyForm& form)
{
    // Keeps two failures apart: no value means the port failed and portLost() has already been
    // called, while an empty text means that no reply came. RangeSetButton() closes at once on the
    // first and reports the second after its loop.
    try {
        return exchangeUntilCr(text, form, 500);
    } catch (const PortError&) {
        portLost();
        return std::nullopt;
    }
}

void PerChannelInputDialog::CloseExtendPanel()
{
    // The loop is stopped before Extend Control is enabled again, so that a new click does not
    // meet a loop still running.
    stopLoop();
    cmdset->setEnabled(configurationRead());
    cmdControl->setEnabled(true);
    showPanel(false);
}

bool PerChannelInputDialog::openExtendPanel()
{
    // An unsuitable thermocouple model leaves before the panel is shown or anything is sent. The
    // locked models still get their types and offsets read, but the controls that would write them
    // per channel are disabled.
    const QString model = lblstatus[0]->text();
    if (pcOptions_.thermocouple) {
        if (!kThermocoupleModels.contains(model))
            return false;
        const bool locked = kLockedTypeModels.contains(model);
        for (int i = 0; i < kChannels; ++i) {
            const auto n = std::size_t(i);
            for (QWidget* w : std::initializer_list<QWidget*>{cmbChannelType[n], cmdTypeSet[n], txtOffset[n], cmdOffset[n]})
                w->setEnabled(!locked);
        }
    }
    showPanel(true);
    readChannelTypes();
    // This has to follow readChannelTypes(), which puts each type's own unit into lblUnit. The
    // data format then overrides it, with % for percent and nothing for the 2's complement; in the
    // other order the type's unit would win.
    const int format = cmbASCIIformat->currentIndex();
    if (format == 1 || format == 2)
        for (QLabel* u : lblUnit)
            u->setText(format == 1 ? QStringLiteral("%") : QString());
    readEnables();
    if (pcOptions_.thermocouple)
        readOffsets();
    return true;
}

void PerChannelInputDialog::readChannelTypes()
{
    for (int i = 0; i < kChannels; ++i) {
        const QString reply = exchangeUntilCr(protocol::ReadChannelType(oldID, i), protocol::ChannelTypeReply(i), 500);
        // A missing reply becomes an empty code and so row -1. Type 0D on the voltage line gives
        // row 5 and the unit mA, which GetAIOFromPerChannel() appends to the reading.
        const int row = perchan::rowOf(table(), protocol::ChannelTypeField(reply).value_or(QString()));
        if (row < 0)
            continue;  // no known code: the channel's list and unit stay
        cmbChannelType[std::size_t(i)]->setCurrentIndex(row);
        lblUnit[std::size_t(i)]->setText(table()[std::size_t(row)].unit);
    }
}

void PerChannelInputDialog::readEnables()
{
    showChannelMask(exchangeUntilCr(protocol::ReadChannelEnable(oldID), protocol::ChannelEnableReply(), 500),
                    kChannels);
}

void PerChannelInputDialog::readOffsets()
{
    const std::vector<std::optional<QString>> offsets = protocol::ChannelOffsetFields(
        exchangeUntilCr(protocol::ReadChannelOffsets(oldID), protocol::ChannelOffsetsReply(), 500));
    // A box the module did not fill is not written until the user sets it.
    for (int i = 0; i < kChannels; ++i) {
        const auto text = perchan::offsetFromField(offsets[std::size_t(i)].value_or(QString()));
        if (text) {
            txtOffset[std::size_t(i)]->setText(*text);
            txtCJCtemp[std::size_t(i)]->setText(*text);
        }
        // The mark is also taken away when the field was unusable: the box then still shows an old
        // or starting text, which offsetSet() must not send as if it came from the module.
        markReported(txtOffset[std::size_t(i)], text.has_value());
    }
    const QString cjc =
        protocol::SwitchField(exchangeUntilCr(protocol::ReadCjcEnable(oldID), protocol::CjcEnableReply(), 500))
            .value_or(QString());
    if (cjc == QLatin1String("0") || cjc == QLatin1String("1")) {
        // Without the blocker setChecked() would raise toggled, and CjcEnableClick() would write
        // the state just read back to the module.
        const QSignalBlocker block(chkCJC);
        chkCJC->setChecked(cjc == QLatin1String("1"));
    }
    const auto cjcOffset = perchan::offsetFromField(
        protocol::CjcOffsetField(exchangeUntilCr(protocol::ReadCjcOffset(oldID), protocol::CjcOffsetReply(), 500))
            .value_or(QString()));
    if (cjcOffset) {
        txtCJCoffset->setText(*cjcOffset);
        txtCJCoffsettemp->setText(*cjcOffset);
    }
    markReported(txtCJCoffset, cjcOffset.has_value());
}

void PerChannelInputDialog::statusPass()
{
    readUnknownChannelEnables(kChannels);
    GetAIOFromPerChannel();
}

void PerChannelInputDialog::GetAIOFromPerChannel()
{
    // AIstatus works as a switch for this pass: once RangeSetButton() has disabled it, no further
    // readings are requested.
    if (!AIstatus->isEnabled())
        return;
    try {
        // A reading shows only from a reply of its form: without one the
        // cold junction's box is empty and a channel's shows its unit alone.
        if (pcOptions_.thermocouple) {
            const QString reply = exchangeUntilCr(protocol::ReadColdJunctionTemperature(oldID),
                                                  protocol::ColdJunctionTemperatureReply(), 500);
            CJC->setText(protocol::AnalogReadingField(reply).value_or(QString()));
            forgetWhenDoubted([this] { CJC->clear(); });
        }
        for (int i = 0; i < kChannels; ++i) {
            lblMsg->setText(QStringLiteral("\u5075\u6E2C") + oldID + QStringLiteral("\u4E2D\u2026"));
            const QString reply =
                exchangeUntilCr(protocol::ReadAnalogChannel(oldID, i), protocol::AnalogReadingReply(), 500);
            AI[std::size_t(i)]->setText(protocol::AnalogReadingField(reply).value_or(QString())
                                        + lblUnit[std::size_t(i)]->text());
            // A frame of another's coming later leaves the unit alone.
            forgetWhenDoubted([this, i] { AI[std::size_t(i)]->setText(lblUnit[std::size_t(i)]->text()); });
        }
    } catch (const PortError&) {
        portLost();
    }
}

void PerChannelInputDialog::TypeSetButton(int channel)
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    const int row = cmbChannelType[std::size_t(channel)]->currentIndex();
    if (row < 0 || row >= int(table().size())) {
        Messages::error(this, QStringLiteral("Error message!"), QStringLiteral("Sorry! Please choose the input type first!"));
        return;
    }
    lblInputType->setText(table()[std::size_t(row)].code);
    const QString command = protocol::SetChannelType(oldID, channel, lblInputType->text());
    if (pcOptions_.thermocouple) {
        // The window shows nothing of the new type until the panel opens again.
        panelExchange(command);
        return;
    }
    // The readings carry the new unit once the module measures the new range.
    if (writeShown(command, [] {}))
        lblUnit[std::size_t(channel)]->setText(table()[std::size_t(row)].unit);
}

void PerChannelInputDialog::RangeSetButton()
{
    if (isClosing())
        return;
    // All lists are checked before the first command, so a missing choice on the last channel
    // cannot leave the earlier channels already changed. The check also keeps -1 from becoming a
    // table index in the loop below.
    for (QComboBox* c : cmbChannelType) {
        if (c->currentIndex() < 0) {
            Messages::error(this, QStringLiteral("Error message!"),
                            QStringLiteral("Sorry! Please choose the input type first!"));
            return;
        }
    }
    // Ends a running loop; a stopped one is not started again.
    if (loopRunning()) {
        cmdStopDetect->setText(QStringLiteral("Detect"));
        stopLoop();
        AIstatus->setEnabled(false);
    }
    ExchangeScope scope(*this);
    if (!scope || !waitMs(1000))
        return;
    // Both flags gather over all channels, and a refusal does not stop the loop. An empty reply
    // clears both, as it does not start with '!' either, so !answered has to be tested before a
    // refusal is reported. One refusal among acknowledgements ends in moduleRefused().
    bool acknowledged = true;
    bool answered = true;
    for (int i = 0; i < kChannels; ++i) {
        lblInputType->setText(table()[std::size_t(cmbChannelType[std::size_t(i)]->currentIndex())].code);
        const std::optional<QString> reply = panelExchange(protocol::SetChannelType(oldID, i, lblInputType->text()));
        if (!reply)
            return closeDialog();
        answered = answered && !reply->isEmpty();
        acknowledged = acknowledged && reply->startsWith('!');
        if (!waitMs(500))
            return;
    }
    if (acknowledged)
        Messages::info(this, QStringLiteral("Note!"), kSuccess);
    else if (!answered)
        Messages::cantFindModule(this);
    else
        Messages::moduleRefused(this);
    stopLoop();
    closeDialog();
}

void PerChannelInputDialog::CjcEnableClick(bool on)
{
    if (isClosing())
        return;
    // The box goes back, without writing, unless the module takes the switch.
    auto undo = [this, on] {
        // Without the blocker, putting the box back would raise toggled and call CjcEnableClick()
        // again with the opposite state.
        const QSignalBlocker block(chkCJC);
        chkCJC->setChecked(!on);
    };
    writeShownAlone(protocol::SetCjcEnable(oldID, on ? QStringLiteral("1") : QStringLiteral("0")), undo);
}

// Shared by the offset to all channels and the offsets of single channels; command builds the
// request that suits the one or the other from the signed field. Nothing is sent unless the box is
// known and its text valid. store must belong to the same box, since it supplies the text put back
// after an invalid entry.
void PerChannelInputDialog::offsetSet(QLineEdit* box, QLabel* store, const std::function<QString(const QString&)>& command)
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    if (!requireReported({box}, QStringLiteral("Sorry! The module did not report this offset, please type the offset first!")))
        return;
    const std::optional<perchan::OffsetEntry> entry = perchan::offsetEntry(box->text());
    if (!entry) {
        Messages::error(this, QStringLiteral("Note!"), kOffsetMessage);
        // Back to the offset last read or set; without one the box is unknown again.
        box->setText(store->text());
        markReported(box, !store->text().isEmpty());
        return;
    }
    // The box takes the normalised form that matches the field: typing 5 shows +05.00 and sends
    // +01F4, which is 500 hundredths.
    box->setText(entry->text);
    store->setText(entry->text);
    panelExchange(command(entry->field));
}

void PerChannelInputDialog::CjcOffsetSet()
{
    offsetSet(txtCJCoffset, txtCJCoffsettemp, [this](const QString& f) { return protocol::SetCjcOffset(oldID, f); });
}

void PerChannelInputDialog::ChannelOffsetSet(int channel)
{
    // Box, store and command must use the same channel number; a mismatch would put one channel's
    // offset back into another's box or write it to the wrong channel.
    offsetSet(txtOffset[std::size_t(channel)], txtCJCtemp[std::size_t(channel)],
              [this, channel](const QString& f) { return protocol::SetChannelOffset(oldID, channel, f); });
}

}  // namespace zr
