/*
 * Drives the setup of a counter and frequency module, from the reads that fill the Extend panel to
 * the writes its controls send. Opening the panel raises loading_ while the module's settings are
 * read into the lists, boxes and sliders, and the text OK in lblSingnalModeBuffer then lets later
 * changes through. The tabs' handlers send inside userAction, which takes the exchange and reports
 * an Outcome, by which a handler keeps the new display or puts the old one back. Values the module
 * did not report are marked, and hold back the writes that need them.
 */
#include "dialogs/counter/ZR6480setup.h"

#include "catalogue/Formats.h"
#include "catalogue/Text.h"
#include "dialogs/analog/generic/LedDisplay.h"
#include "dialogs/common/Controls.h"
#include "link/Link.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "protocol/Alarm.h"
#include "protocol/Analog.h"
#include "protocol/Common.h"
#include "protocol/Counter.h"
#include "protocol/Digital.h"
#include "protocol/ReplyFields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>
#include <cmath>
#include <utility>

namespace zr {

namespace {

using controls::indexed;
using controls::place;

constexpr int kPanelLeft = 3960;
constexpr int kClientHeight = 5700;
// The largest number that eight hex digits hold, FFFFFFFF or 2^32 - 1. A double holds it exactly,
// so the range checks compare without rounding.
constexpr double kMaxCount = 4294967295.0;

const QString kError = QStringLiteral("Error message!");
const QString kAlarm = QStringLiteral("Alarm");
const QString kCountUnknown =
    QStringLiteral("Sorry! The module did not tell this count, please type the preset count and the max count first!");
const QString kWidthUnknown = QStringLiteral("Sorry! The module did not tell this width, please type it first!");
const QString kAlarmUnknown = QStringLiteral("Sorry! The module did not tell this alarm value, please type it first!");
// The checks of a low level and of a Hi limit need the value above them.
const QString kHighLevelUnknown =
    QStringLiteral("Sorry! The module did not tell the High level voltage, please detect it again first!");
const QString kHiHiAlarmUnknown =
    QStringLiteral("Sorry! The module did not tell the High-High alarm value, please type it first!");
const QString kHiAlarmUnknown =
    QStringLiteral("Sorry! The module did not tell the High alarm value, please type it first!");

QLineEdit* valueBox(QWidget* parent, const QString& name, const QString& text, int l, int t, int w)
{
    QLineEdit* box = controls::textBox(parent, name, text, l, t, w, 300);
    box->setAlignment(Qt::AlignRight);
    return box;
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text, int l, int t, int w)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    place(box, l, t, w, 255);
    return box;
}

// The length runs along the line and the other side is 30 twips thick. The line starts hidden, and
// ModeClick shows the ones that lead from the mode list to the gate setting in use.
QFrame* line(QWidget* parent, const QString& name, bool horizontal, int l, int t, int length)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(horizontal ? QFrame::HLine : QFrame::VLine);
    if (horizontal)
        place(f, l, t, length, 30);
    else
        place(f, l, t, 30, length);
    f->hide();
    return f;
}

// The digit at character 4 of a "!AA" reply when it is one of `digits`; -1 otherwise.
int replyDigit(const QString& data, const char* digits)
{
    // Characters count from 1, so "!012" from address 01 has its digit "2" at 4: with "012"
    // allowed the result is 2, with "01" it is -1. A reply too short for the digit needs the
    // isEmpty test, because contains() is true for an empty string and toInt() would then make it
    // a 0.
    const QString d = charAt(data, 4);
    if (!data.startsWith('!') || d.isEmpty() || !QString::fromLatin1(digits).contains(d))
        return -1;
    return d.toInt();
}

// The whole number of a field of decimal digits (a reply cut short or
// garbled carries no value, whatever digits it begins with).
std::optional<int> wholeNumber(const std::optional<QString>& field)
{
    if (!field)
        return std::nullopt;
    // The digits are read as decimal, leading zeros included: "00100" gives 100.
    return field->toInt();
}

}  // namespace

// ---------------------------------------------------------------------------
// Value rules

namespace counter {

// Spaces and tabs go out wherever they stand, not just at the ends, so "1 000" reads as 1000. An
// empty result means that the rest is no number.
std::optional<double> boxNumber(const QString& text)
{
    QString t = text;
    t.remove(' ');
    t.remove('\t');
    return parseNumber(t);
}

QString numberText(double value)
{
    // The bound keeps the cast inside long long and the text free of an exponent: 4294967295.0
    // becomes "4294967295". Fractions and larger values take the other form with up to 15
    // significant digits, so 2.5 stays "2.5".
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<long long>(value));
    return QString::number(value, 'G', 15);
}

namespace {

// Both bounds count as inside. A fraction is refused, not rounded: with 2 to 65535, "2" and
// "65535" pass while "1" and "3.5" give nothing. The cast to long long comes after the range test,
// so it can't overflow.
std::optional<long long> wholeIn(const QString& text, double low, double high)
{
    const std::optional<double> v = boxNumber(text);
    if (!v || *v != std::floor(*v) || *v < low || *v > high)
        return std::nullopt;
    return static_cast<long long>(*v);
}

}  // namespace

std::optional<QString> countField(const QString& text)
{
    const std::optional<long long> v = wholeIn(text, 0, kMaxCount);
    if (!v)
        return std::nullopt;
    // The way through long long and back to double loses nothing, since each whole number up to
    // 2^53 has an exact double.
    return ToHex8(double(*v));
}

std::optional<QString> widthField(const QString& text)
{
    const std::optional<long long> v = wholeIn(text, 2, 65535);
    if (!v)
        return std::nullopt;
    // Zeros fill the field to five digits: 100 becomes "00100". The upper limit of 65535 keeps it
    // from growing past five.
    return QStringLiteral("%1").arg(*v, 5, 10, QLatin1Char('0'));
}

std::optional<QString> levelField(const QString& text)
{
    const std::optional<double> v = boxNumber(text);
    if (!v || *v < 0 || *v > 5)
        return std::nullopt;
    // The field counts tenths of a volt in two digits: 2.5 becomes "25", 0.3 becomes "03" and 5
    // becomes "50". Rounding takes up the small error of the binary fraction, and the range test
    // above keeps the result within two digits.
    return QStringLiteral("%1").arg(roundToInt(*v * 10), 2, 10, QLatin1Char('0'));
}

std::optional<double> hexField(const QString& data, int start)
{
    const std::optional<QString> field = protocol::CountField(data, start);
    if (!field)
        return std::nullopt;
    // A field that does not convert counts as no value. The error stops here, so loadCount and the
    // live loop need to test only for an empty result.
    try {
        return HexToValue(*field);
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// Packs the choice of both inputs into one digit: 0 for TTL on both, 1 for TTL on neither, 2 for
// TTL on the first alone, 3 for TTL on the second alone. loadSignalMode unpacks the same table, so
// the two must change together.
QString signalModeCode(bool ttl0, bool ttl1)
{
    if (ttl0 && ttl1)
        return QStringLiteral("0");
    if (!ttl0 && !ttl1)
        return QStringLiteral("1");
    return ttl0 ? QStringLiteral("2") : QStringLiteral("3");
}

bool hasLedDisplay(const QString& model)
{
    if (model == QLatin1String("6480SM") || model == QLatin1String("6480RM") || model == QLatin1String("6480S"))
        return true;
    // Apart from the three full names above, a D in either case counts when it is the last or the
    // last but one character: "6480D" and "6480DS" pass, "6480" does not.
    auto isD = [](const QString& c) { return c == QLatin1String("D") || c == QLatin1String("d"); };
    return isD(model.right(1)) || isD(model.right(2).left(1));
}

}  // namespace counter

// ---------------------------------------------------------------------------
// Level slider

LevelSlider::LevelSlider(QWidget* parent, const QString& name) : QSlider(Qt::Horizontal, parent)
{
    setObjectName(name);
    // One step is a tenth of a volt, the unit of the module's two-digit level field, so 25 stands
    // for 2.50 V and no conversion lies between the slider and the field. The ticks below fall on
    // each half volt.
    setRange(0, 50);
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(5);
}

void LevelSlider::mousePressEvent(QMouseEvent* e)
{
    // Held while the slider takes the press: a press on the groove moves it
    // at once, and that move is finished when the button is let go.
    const bool wasHeld = std::exchange(held_, true);
    // The base class can change the value inside this call. LevelChange then finds held() true and
    // leaves the write to released().
    QSlider::mousePressEvent(e);
    // A press the slider leaves to its parent brings it no release.
    held_ = wasHeld || e->isAccepted();
}

void LevelSlider::mouseReleaseEvent(QMouseEvent* e)
{
    // A drag's last position becomes the value here.
    QSlider::mouseReleaseEvent(e);
    // While another button is still down the test stops at its first half and held_ stays up. Once
    // the last button is let go, held_ is lowered and released() goes out once. A release without
    // a held press emits nothing.
    if (e->buttons() != Qt::NoButton || !std::exchange(held_, false))
        return;
    emit released();
}

// ---------------------------------------------------------------------------
// Construction

ZR6480setup::ZR6480setup(Host& host, QWidget* parent)
    : AioSetupDialog(host, Options{QString(), kClientHeight, false, false}, parent)
{
    setObjectName(QStringLiteral("ZR6480setup"));
    placeWindow(this, WindowPlace::CentredOnScreen);
    enableHostWatchdog(QStringLiteral("ZR6480setup"), GivesModelName::Yes);

    retireChannelRows();
    // These inherited controls have no part in this dialog. Besides being hidden and disabled they
    // lose their object names, so a search by name no longer finds them.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbRANGE, cmbDATAFORMAT, cmbRejection, Label1x[9], Label1x[10],
                                                      Label1x[11]}) {
        w->hide();
        w->setEnabled(false);
        w->setObjectName(QString());
    }

    // The hidden labels from here on keep state, not display: lblSingnalModeBuffer reads "OK" once
    // the panel is loaded, lblCheck keeps the outcome of the brand probe, and lblDisplay reads
    // "ON" or "OFF" for a model with or without a display.
    lblSingnalModeBuffer = controls::hiddenLabel(this, "lblSingnalModeBuffer", "signal mode buffer");
    lblCheck = controls::hiddenLabel(this, "lblCheck", "ZAMBRIX");
    lblDisplay = controls::hiddenLabel(this, "lblDisplay", QString());
    imgRed = controls::hiddenLabel(this, "imgRed", QString());
    imgRed->setPixmap(AlarmLamp::onPicture());
    imgGray = controls::hiddenLabel(this, "imgGray", QString());
    imgGray->setPixmap(AlarmLamp::offPicture());

    buildPanel();
}

ZR6480setup::~ZR6480setup() = default;

void ZR6480setup::connectList(QComboBox* list, void (ZR6480setup::*handler)(int))
{
    // The property keeps the index that was last dealt with, and -1 means none yet. It changes
    // only after the handler has run, so inside the handler it still holds the choice before the
    // click, which is what revertList goes back to.
    list->setProperty("lastIndex", -1);
    connect(list, &QComboBox::currentIndexChanged, this, [this, list, handler](int index) {
        takeTurn([this, list, handler, index] {
            (this->*handler)(index);
            // The list is asked again instead of storing `index`, because the handler may have put
            // the old choice back. After a refused change from 0 to 2 this stores 0.
            list->setProperty("lastIndex", list->currentIndex());
        });
    });
}

void ZR6480setup::buildPanel()
{
    QWidget* p = extendPanel;
    placeTwips(p, kPanelLeft, 0, kExtendWidth - kPanelLeft - 120, kClientHeight);

    place(Label5x, 120, 120, 2055, 255);
    place(Label1x[12], 120, 510, 735, 255);
    place(cmbMode, 900, 480, 1455, 330);
    controls::label(p, "Label1(14)", "Counter gate mode :", 2640, 510, 1995, 255);
    cmbCounterGateMode = controls::list(p, "cmbCounterGateMode", 4680, 480, 1095, 330);
    controls::label(p, "Label1(17)", "Frequency gate time:", 2640, 870, 1995, 255);
    cmbFrequencyGateTime = controls::list(p, "cmbFrequencyGateTime", 4680, 840, 1095, 330);
    place(cmdExtSet, 4680, 1200, 1095, 330);
    lineCounter = line(p, "lineCounter", true, 2400, 630, 240);
    lineFrequency[0] = line(p, indexed("lineFrequency", 0), true, 2400, 630, 120);
    lineFrequency[1] = line(p, indexed("lineFrequency", 1), false, 2490, 645, 360);
    lineFrequency[2] = line(p, indexed("lineFrequency", 2), true, 2490, 990, 150);

    Label19_9 = controls::label(p, "Label19(9)", "IN 0:", 120, 1650, 495, 255);
    Label19_9->hide();
    txtIN0 = valueBox(p, "txtIN0", "AI0", 660, 1620, 1335);
    Label19_0 = controls::label(p, "Label19(0)", "IN 1:", 2940, 1650, 495, 255);
    txtIN1 = valueBox(p, "txtIN1", "AI1", 3480, 1620, 1335);
    for (QLineEdit* box : {txtIN0, txtIN1}) {
        box->setReadOnly(true);
        box->setStyleSheet(QStringLiteral("QLineEdit { background-color: #FFFFC0; }"));
    }
    for (int c = 0; c < 2; ++c) {
        cmdClearcounter[c] = controls::button(p, "cmdClearcounter" + QString::number(c), "clear",
                                              c == 0 ? 2040 : 4860, 1620, 615, 300);
        connect(cmdClearcounter[c], &QPushButton::clicked, this, inTurn([this, c] { ClearCounterButton(c); }));
    }

    SSTab1 = new QTabWidget(p);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    place(SSTab1, 120, 2040, 5655, 3000);
    buildCounterTab();
    buildFilterTab();
    buildAlarmTab();
    buildLedTab();
    SSTab1->setCurrentIndex(0);

    place(cmdStopDetect, 120, 5160, 1575, 375);
    place(Command1, 2160, 5160, 1575, 375);
    place(cmdextralexit, 4080, 5160, 1695, 375);

    // The lists are connected last: the alarm and display lists exist only once their tabs are
    // built, and no handler can run while controls that it touches are still missing.
    connectList(cmbMode, &ZR6480setup::ModeClick);
    connectList(cmbAlarmMode, &ZR6480setup::AlarmModeClick);
    connectList(cmbAlarm0, &ZR6480setup::Alarm0Click);
    connectList(cmbAlarm1, &ZR6480setup::Alarm1Click);
    connectList(cmbLed, &ZR6480setup::LedSourceChange);
}

void ZR6480setup::buildCounterTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabCounterSetting"));
    controls::label(page, "lblChannel0", "Channel 0 :", 1440, 120, 1215, 255);
    controls::label(page, "lblChannel1", "Channel 1 :", 3600, 120, 1215, 255);
    controls::label(page, "lblPresetCount", "Preset Count:", 120, 480, 1215, 255);
    controls::label(page, "lblMaxCount", "Max Count:", 120, 840, 1215, 255);
    controls::label(page, "lblSignalMode", "Singnal mode:", 120, 1560, 1215, 255);
    QLabel* status = controls::label(page, "lblCountingStatus", "Counting Status:", 120, 1920, 1215, 255);
    status->hide();
    // In each pair the second index names one of two opposite boxes: 0 is TTL or Stop, 1 is Photo
    // or Counting. The click handlers reach the partner as 1 - box, so this order must stay.
    for (int c = 0; c < 2; ++c) {
        const int x = c == 0 ? 1440 : 3600;
        const QString n = QString::number(c);
        txtPresetCount[c] = valueBox(page, "txtPresetCount" + n, "0", x, 450, 1455);
        txtMaxCount[c] = valueBox(page, "txtMaxCount" + n, "0", x, 810, 1455);
        // A count typed by the user becomes the user's own. That lets CounterSetButton send it
        // even when the module reported none.
        knownWhenUserSets(txtPresetCount[c]);
        knownWhenUserSets(txtMaxCount[c]);
        cmdCounterSet[c] = controls::button(page, "cmdCounterSet" + n, "set", x + 840, 1170, 615, 300);
        connect(cmdCounterSet[c], &QPushButton::clicked, this, inTurn([this, c] { CounterSetButton(c); }));

        chkCounterSingnalMode[c][0] = checkBox(page, "chkCounterSingnalMode" + n + "0", "TTL", x, 1560, 720);
        chkCounterSingnalMode[c][1] = checkBox(page, "chkCounterSingnalMode" + n + "1", "Photo", x + 720, 1560, 855);
        chkCountingStatus[c][0] = checkBox(page, "chkCountingStatus" + n + "0", "Stop", x, 1920, 735);
        chkCountingStatus[c][1] = checkBox(page, "chkCountingStatus" + n + "1", "Counting", x + 720, 1920, 1095);
        for (int b = 0; b < 2; ++b) {
            chkCountingStatus[c][b]->hide();
            connect(chkCountingStatus[c][b], &QCheckBox::toggled, this, inTurn([this, c, b] { CountingStatusClick(c, b); }));
            connect(chkCounterSingnalMode[c][b], &QCheckBox::toggled, this, inTurn([this, c, b] { SignalModeClick(c, b); }));
        }
    }
    SSTab1->addTab(page, QStringLiteral("Counter setting"));
}

void ZR6480setup::buildFilterTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabFilterSetting"));
    controls::label(page, "lblVoltage", "Voltage", 1080, 120, 1095, 255);
    struct Row {
        bool high;
        int top;
        const char* caption;
    };
    // Both rows are built by the same code and differ in names, place and the members they fill.
    // The low row starts 600 twips lower, which leaves room for the scale under the high slider.
    for (const Row& r : {Row{true, 420, "High level"}, Row{false, 1020, "Low level"}}) {
        controls::label(page, r.high ? "lblHighLevel" : "lblLowLevel", r.caption, 120, r.top + 30, 975, 255);
        auto* slider = new LevelSlider(page, r.high ? "Slider1" : "Slider2");
        place(slider, 1080, r.top, 2055, 330);
        controls::label(page, r.high ? "lblHighScale0" : "lblLowScale0", "0", 1080, r.top + 330, 255, 255);
        controls::label(page, r.high ? "lblHighScale5" : "lblLowScale5", "5", 3000, r.top + 330, 255, 255);
        QLineEdit* box = valueBox(page, r.high ? "txtHighLevel" : "txtLowLevel", r.high ? "high" : "low", 3240, r.top, 735);
        box->setReadOnly(true);
        controls::label(page, r.high ? "lblHighUnit" : "lblLowUnit", "V", 4020, r.top + 30, 255, 255);
        // Keeps the text of the last settled level. restoreLevel writes it back to the box when a
        // move is refused.
        QLabel* buffer = controls::hiddenLabel(this, r.high ? "lblHighBuffer" : "lblLowBuffer", r.high ? "high" : "low");
        (r.high ? Slider1 : Slider2) = slider;
        (r.high ? txtHighLevel : txtLowLevel) = box;
        (r.high ? lblHighBuffer : lblLowBuffer) = buffer;
        const bool high = r.high;
        // The level text follows the slider directly on each change. The release goes through
        // inTurn, as it can lead to a write.
        connect(slider, &QSlider::valueChanged, this, [this, high] { LevelChange(high); });
        connect(slider, &LevelSlider::released, this, inTurn([this, high] { stepLevel(high); }));
    }

    controls::label(page, "lblMinWidth", "Min width", 120, 1620, 1095, 255);
    for (bool high : {true, false}) {
        // Below the low level's scale.
        const int top = high ? 1590 : 1950;
        controls::label(page, high ? "lblHighWidth" : "lblLowWidth", high ? "High:" : "Low:", 1200, top + 30, 615, 255);
        QLineEdit* box = valueBox(page, high ? "txtHighWidth" : "txtLowWidth", "0", 1860, top, 975);
        // Five characters are enough for the largest width, 65535, and match the five digits that
        // widthField sends.
        box->setMaxLength(5);
        knownWhenUserSets(box);
        controls::label(page, high ? "lblHighUsec" : "lblLowUsec", "usec", 2880, top + 30, 495, 255);
        QPushButton* set = controls::button(page, high ? "cmdHighLevelWidthSet" : "cmdLowLevelWidthSet", "set", 3420,
                                            top, 615, 300);
        (high ? txtHighWidth : txtLowWidth) = box;
        (high ? cmdHighLevelWidthSet : cmdLowLevelWidthSet) = set;
        connect(set, &QPushButton::clicked, this, inTurn([this, high] { WidthSetButton(high); }));
    }
    SSTab1->addTab(page, QStringLiteral("Fliter setting"));
}

void ZR6480setup::buildAlarmTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabAlarm"));
    controls::label(page, "Label16", "Alarm mode :", 120, 150, 1215, 255);
    cmbAlarmMode = controls::list(page, "cmbAlarmMode", 1380, 120, 735, 330);
    controls::label(page, "Label19(1)", "IN0:", 1380, 540, 735, 255);
    Label19_6 = controls::label(page, "Label19(6)", "IN1:", 2880, 540, 735, 255);
    controls::label(page, "Label8", "Alarm:", 120, 870, 1215, 255);
    cmbAlarm0 = controls::list(page, "cmbAlarm0", 1380, 840, 1335, 330);
    cmbAlarm1 = controls::list(page, "cmbAlarm1", 2880, 840, 1335, 330);
    // Lies exactly on the place of cmbAlarm1. Mode 1 hides that list, and the button takes its
    // place when the alarm is in its latch state.
    cmdClearLatch = controls::button(page, "cmdClearLatch", "clear latch", 2880, 840, 1335, 330);
    cmdClearLatch->hide();
    connect(cmdClearLatch, &QPushButton::clicked, this, inTurn([this] { ClearLatchButton(); }));
    controls::label(page, "Label9", "Value:", 120, 1260, 1215, 255);
    // The two columns change meaning with the alarm mode. In mode 0 they are the limits of IN0 and
    // IN1; in mode 1 column 0 is the Hi limit and column 1 the Hi-Hi limit of one alarm.
    for (int l = 0; l < 2; ++l) {
        const int x = l == 0 ? 1380 : 2880;
        txtAlarmValue[l] = valueBox(page, "txtAlarmValue" + QString::number(l), QString(), x, 1230, 1035);
        // The filter sees a mouse press before the box does. eventFilter saves the text at that
        // moment, and AlarmSetButton puts it back when Hi would stand above Hi-Hi.
        txtAlarmValue[l]->installEventFilter(this);
        knownWhenUserSets(txtAlarmValue[l]);
        cmdAlarmSet[l] = controls::button(page, "cmdAlarmSet" + QString::number(l), "set", x + 1050, 1230, 420, 300);
        connect(cmdAlarmSet[l], &QPushButton::clicked, this, inTurn([this, l] { AlarmSetButton(l); }));
        lblAlarmValueBuffer[l] =
            controls::hiddenLabel(this, "lblAlarmValue" + QString::number(l) + "buffer", "Alarm0");
    }
    lblHialarm0 = controls::label(page, "lblHialarm0", "(Hi alarm)", 1380, 1560, 1215, 255);
    lblHialarm1 = controls::label(page, "lblHialarm1", "(Hi-Hi alarm)", 2880, 1560, 1215, 255);

    controls::label(page, "Label1(8)", "DO Status:", 4440, 150, 1095, 255);
    controls::label(page, "Label19(2)", "DO0:", 4440, 540, 495, 255);
    imgDO0 = new AlarmLamp(page, QStringLiteral("imgDO0"));
    place(imgDO0, 4980, 510, 330, 330);
    Label14 = controls::label(page, "Label14", kAlarm, 4440, 870, 1095, 255);
    controls::label(page, "Label19(3)", "DO1:", 4440, 1230, 495, 255);
    imgDO1 = new AlarmLamp(page, QStringLiteral("imgDO1"));
    place(imgDO1, 4980, 1200, 330, 330);
    Label10 = controls::label(page, "Label10", kAlarm, 4440, 1560, 1095, 255);
    const QString tip = QStringLiteral("You can click here to change the Digital output status");
    for (int o = 0; o < 2; ++o) {
        AlarmLamp* lamp = o == 0 ? imgDO0 : imgDO1;
        lamp->setToolTip(tip);
        connect(lamp, &AlarmLamp::clicked, this, inTurn([this, o] { DoLampClick(o); }));
    }
    controls::label(page, "Label29", "When Alarm enable, the DO status can't  be change...", 120, 1920, 5400, 255);
    SSTab1->addTab(page, QStringLiteral("Alarm"));
}

void ZR6480setup::buildLedTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabLedDisplay"));
    controls::label(page, "Label1(13)", "LED status:", 120, 150, 1215, 255);
    controls::label(page, "Label1(15)", "Channel selection:", 120, 540, 1695, 255);
    cmbLed = controls::list(page, "cmbLed", 1860, 510, 1695, 330);
    controls::label(page, "Label1(16)", "Host control test:", 120, 960, 1695, 255);
    txtLED = valueBox(page, "txtLED", "0.0000", 1860, 930, 1095);
    cmdLEDSET = controls::button(page, "cmdLEDSET", "set", 3060, 930, 615, 300);
    // Stays off until Host control, index 2 of cmbLed, is the source: a value can be set only
    // then. LedSourceChange switches it.
    cmdLEDSET->setEnabled(false);
    connect(cmdLEDSET, &QPushButton::clicked, this, inTurn([this] { LedSet(); }));
    new analog::LedBoxFilter(txtLED, this, [this] { LedSet(); });
    SSTab1->addTab(page, QStringLiteral("Led display"));
}

// ---------------------------------------------------------------------------
// Activation

void ZR6480setup::readModule()
{
    if (canSend())
        setConfig(readOnceUntilCr(protocol::ReadConfiguration(oldID), protocol::ConfigurationReply(), 1500));
}

void ZR6480setup::readAfterDecode()
{
    // A refusal is an answer too: the list stays, without a protocol.
    const QString reply = readOnceUntilCr(protocol::ReadProtocol(oldID), protocol::ProtocolReply(), 500);
    // An empty reply means silence. The flag is kept apart from the label because a refusal has no
    // protocol digit either, yet finishActivation must leave the list enabled for it.
    protocolAnswered_ = !reply.isEmpty();
    lblProtocol->setText(protocolDigit(reply));
}

void ZR6480setup::finishActivation()
{
    // The base class goes first, so that the disable below has the last word on the list.
    AioSetupDialog::finishActivation();
    if (!protocolAnswered_)
        cmbProtocol->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Extend panel: loading

bool ZR6480setup::loaded() const { return lblSingnalModeBuffer->text() == QLatin1String("OK"); }

QString ZR6480setup::readData(const QString& command, const ReplyForm& form)
{
    return exchangeUntilCr(command, form, 500);
}

void ZR6480setup::fillList(QComboBox* list, const QStringList& items)
{
    // The first addItems on an empty list selects entry 0 by itself, which would call the handler
    // with a choice nobody made. With signals blocked the list ends at -1, and the later choice of
    // the module's own entry counts as a change and does reach the handler.
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(-1);
    list->setProperty("lastIndex", -1);
}

void ZR6480setup::selectFromModule(QComboBox* list, int index)
{
    // Signals are not blocked here, so the handler runs and fits the other controls to the choice,
    // while loading_ keeps it from sending. A digit the module did not give arrives as -1 and
    // leaves the list without a choice.
    if (index >= 0 && index < list->count())
        list->setCurrentIndex(index);
}

// The four boxes share one mark, kept under the first of them. loadSignalMode sets it and
// SignalModeClick tests it, so both must go through this key.
const QObject* ZR6480setup::signalGroup() const { return chkCounterSingnalMode[0][0]; }

void ZR6480setup::clearExtendLists()
{
    // A level step that waits for its write belongs to the panel that closes.
    dropStepWrites();
    AioSetupDialog::clearExtendLists();
    // Clearing moves the current index to -1 and raises the handlers. They return at once on a
    // negative index, so nothing is sent for an emptied list.
    for (QComboBox* c : {cmbCounterGateMode, cmbFrequencyGateTime, cmbAlarm0, cmbAlarm1, cmbAlarmMode, cmbLed})
        c->clear();
    Label19_9->hide();
}

void ZR6480setup::beforeWatchdogCheck()
{
    // Takes back the "OK" of an earlier loading. From here until openExtendPanel sets it again,
    // the alarm lists and signal boxes treat a change as not the user's and send nothing.
    lblSingnalModeBuffer->setText(QStringLiteral("signal mode buffer"));
    Label19_9->show();
    // Any answer to the probe tells the brand with the filter settings.
    const bool answered = !readData(protocol::ProbeBrand(oldID), protocol::BrandProbeReply()).isEmpty();
    lblCheck->setText(answered ? QStringLiteral("ZAMBRIX") : QStringLiteral("QUVA"));
    if (!answered)
        SSTab1->setTabVisible(1, false);
    // The model name decides here. loadAlarmBlock reads lblDisplay later, so that an answered read
    // brings the display tab back only for a model that has a display.
    const bool display = counter::hasLedDisplay(lblstatus[0]->text());
    lblDisplay->setText(display ? QStringLiteral("ON") : QStringLiteral("OFF"));
    if (!display)
        SSTab1->setTabVisible(3, false);
}

bool ZR6480setup::openExtendPanel()
{
    // The handlers that the filling raises send nothing; a lost port ends
    // the loading here and leaves the flag down.
    loading_ = true;
    actionFailed_ = false;
    portFailed_ = false;
    // The guard lowers loading_ on each way out, also when a lost port throws out of one of the
    // loads. Left up, it would make acknowledged() report success without sending anything.
    const auto done = qScopeGuard([this] { loading_ = false; });
    // A level step still waiting for its write belongs to what the panel
    // showed before; the loading shows the module's own levels.
    dropStepWrites();
    setPanelWidth(kExtendWidth);
    fillList(cmbMode, {QStringLiteral("Counter"), QStringLiteral("Frequency")});
    fillList(cmbFrequencyGateTime, {QStringLiteral("0.1 sec"), QStringLiteral("1.0 sec")});
    fillList(cmbCounterGateMode, {QStringLiteral("Low"), QStringLiteral("High"), QStringLiteral("None")});
    fillList(cmbLed, {QStringLiteral("Channel 0"), QStringLiteral("Channel 1"), QStringLiteral("Host control")});
    fillList(cmbAlarmMode, {QStringLiteral("0"), QStringLiteral("1")});

    // Type 50 is the counter mode and 51 the frequency mode. With another code neither block runs:
    // the mode lists stay without a choice, and loadAlarmState, finding no alarm mode, shows
    // nothing.
    const QString tt = typeCode();
    if (tt == QLatin1String("50"))
        loadCounterMode();
    else if (tt == QLatin1String("51"))
        loadFrequencyMode();
    loadSignalMode();
    // Comes after the mode block, because the meaning of the alarm digit depends on the choice in
    // cmbAlarmMode and on the entries that loadAlarmBlock has put into the alarm lists.
    loadAlarmState();
    loadTriggerLevel(true);
    loadTriggerLevel(false);
    // Set only after all loads above have returned. If a PortError leaves the function earlier,
    // loaded() stays false and the alarm and signal handlers go on sending nothing.
    lblSingnalModeBuffer->setText(QStringLiteral("OK"));
    return !isClosing();
}

void ZR6480setup::loadCounterMode()
{
    // The choice raises ModeClick, which enables the gate mode list and disables the frequency
    // gate time.
    selectFromModule(cmbMode, 0);
    selectFromModule(cmbCounterGateMode,
                     replyDigit(readData(protocol::ReadGateMode(oldID), protocol::CounterDigitReply()), "012"));
    for (int c = 0; c < 2; ++c) {
        // The digit is also the index of the box to check: 0 is Stop and 1 is Counting. Checking
        // it raises CountingStatusClick, which clears the partner, and write() sends nothing
        // during loading.
        const int status =
            replyDigit(readData(protocol::ReadCountingStatus(oldID, c), protocol::CounterDigitReply()), "01");
        // A pair that an earlier loading could not read comes back once
        // this one reads it.
        chkCountingStatus[c][0]->setEnabled(status >= 0);
        chkCountingStatus[c][1]->setEnabled(status >= 0);
        if (status >= 0)
            chkCountingStatus[c][status]->setChecked(true);
    }
    for (int c = 0; c < 2; ++c)
        loadCount(txtPresetCount[c], protocol::ReadPresetCount(oldID, c), false);
    for (int c = 0; c < 2; ++c)
        loadCount(txtMaxCount[c], protocol::ReadMaxCount(oldID, c), true);
    loadAlarmBlock(true);
    loadWidth(true);
    loadWidth(false);
}

void ZR6480setup::loadFrequencyMode()
{
    selectFromModule(cmbMode, 1);
    // The gate mode is not read in frequency mode. None is chosen so that extendedFields finds a
    // valid gate, since it refuses a list without a choice.
    selectFromModule(cmbCounterGateMode, 2);
    const QList<QWidget*> counterControls{cmdClearcounter[0], cmdClearcounter[1], chkCountingStatus[0][0],
                                          chkCountingStatus[0][1], chkCountingStatus[1][0], chkCountingStatus[1][1],
                                          cmdCounterSet[0], cmdCounterSet[1], txtPresetCount[0], txtPresetCount[1],
                                          txtMaxCount[0], txtMaxCount[1], cmdHighLevelWidthSet, cmdLowLevelWidthSet,
                                          txtHighWidth, txtLowWidth, cmbAlarmMode, cmbAlarm0, cmbAlarm1,
                                          txtAlarmValue[0], txtAlarmValue[1], cmdAlarmSet[0], cmdAlarmSet[1]};
    for (QWidget* w : counterControls)
        w->setEnabled(false);
    // Must follow the choice of the mode above: ModeClick sets the gate time to entry 0, and this
    // puts the module's own over it. Bit 2 of the data format is "0" for 0.1 sec and "1" for 1.0
    // sec, the same as the index in the list.
    const QString gateTime = dataFormatBit(2);
    if (gateTime == QLatin1String("0") || gateTime == QLatin1String("1"))
        cmbFrequencyGateTime->setCurrentIndex(gateTime.toInt());
    // The limits are left out, as their boxes and Set buttons were disabled above.
    loadAlarmBlock(false);
}

void ZR6480setup::loadCount(QLineEdit* box, const QString& command, bool maxCount)
{
    const QString data = readData(command, maxCount ? protocol::MaxCountReply() : protocol::CountReply());
    // The maximum count also comes as ">" and eight digits.
    const bool bang = data.startsWith('!');
    std::optional<double> v;
    // The count starts after the address in a "!AA" reply, at character 4, and right after the
    // sign in a ">" reply, at character 2. From address 01, "!0100000064" and ">00000064" both
    // give 100.
    if (bang || data.startsWith('>'))
        v = counter::hexField(data, bang ? 4 : 2);
    markReported(box, v.has_value());
    // A count the module did not tell (no reply, a refusal, a reply without
    // its number) shows empty: its Set waits for the user's own number.
    if (v)
        box->setText(counter::numberText(*v));
    else
        box->clear();
    // Withdrawing a count empties the box and marks it unknown together. With the mark left
    // standing, a Set would take the empty box for a reported count.
    forgetWhenDoubted([this, box] {
        box->clear();
        markUnknown(box);
    });
}

void ZR6480setup::loadAlarmBlock(bool limits)
{
    const int mode = replyDigit(readData(protocol::ReadAlarmMode(oldID), protocol::CounterDigitReply()), "01");
    selectFromModule(cmbAlarmMode, mode);
    // The number of entries matters beyond the display. loadAlarmState takes two entries in each
    // list as mode 0 and three in the first as mode 1, and sets no state when they don't match. An
    // unread mode, -1, takes neither branch and leaves the lists as they were.
    if (mode == 0) {
        fillList(cmbAlarm0, {QStringLiteral("Disable"), QStringLiteral("Enable")});
        fillList(cmbAlarm1, {QStringLiteral("Disable"), QStringLiteral("Enable")});
        lblHialarm0->hide();
        lblHialarm1->hide();
        Label19_6->show();
        cmbAlarm1->show();
    } else if (mode == 1) {
        fillList(cmbAlarm0, {QStringLiteral("Disable"), QStringLiteral("Momentary"), QStringLiteral("Latch")});
        fillList(cmbAlarm1, {QStringLiteral("temp")});
        Label19_6->hide();
        cmbAlarm1->hide();
        lblHialarm0->show();
        lblHialarm1->show();
    }

    const QString led = readData(protocol::ReadLedSource(oldID), protocol::CounterDigitReply());
    // Only silence removes the display tab. A refusal is not empty, goes to the other branch and
    // leaves the tab in reach with no source chosen.
    if (led.isEmpty()) {
        SSTab1->setTabVisible(3, false);
        cmbLed->setEnabled(false);
        cmdLEDSET->setEnabled(false);
    } else {
        // A list (and the tab of a model with a display) that an earlier
        // loading left without an answer comes back once this one is
        // answered.
        cmbLed->setEnabled(true);
        if (lblDisplay->text() == QLatin1String("ON"))
            SSTab1->setTabVisible(3, true);
        // A refused or unusable reply leaves the list without a choice.
        const int source = replyDigit(led, "012");
        // The choice raises LedSourceChange, where acknowledged() is true without sending during
        // loading, so the Set button follows the source. That handler does not mark the list while
        // loading; the next line does it by what the module really told.
        selectFromModule(cmbLed, source);
        markReported(cmbLed, source >= 0);
    }

    if (!limits)
        return;
    for (int l = 0; l < 2; ++l)
        loadCount(txtAlarmValue[l], protocol::ReadAlarmLimit(oldID, l), false);
}

void ZR6480setup::loadWidth(bool high)
{
    // Any frame of this module (its checksum right) or its refusal keeps the
    // width in reach: only a module that said nothing leaves it out.  The
    // width itself comes only from a reply of its form.
    const ReplyForm form = protocol::PulseWidthReply();
    const QString reply = readData(protocol::ReadMinPulseWidth(oldID, high), form | ReplyForm::anyText());
    QLineEdit* box = high ? txtHighWidth : txtLowWidth;
    QPushButton* set = high ? cmdHighLevelWidthSet : cmdLowLevelWidthSet;
    // The width: the five digits after "!AA".
    const std::optional<int> width =
        form.fits(reply, oldID) ? wholeNumber(protocol::PulseWidthField(reply)) : std::nullopt;
    // The mark follows the width, not the reply: a refusal leaves the box enabled but unknown, so
    // WidthSetButton asks the user for a number first.
    markReported(box, width.has_value());
    if (reply.isEmpty()) {
        box->setEnabled(false);
        set->setEnabled(false);
        return;
    }
    box->setEnabled(true);
    set->setEnabled(true);
    // Without a width (a refusal, a frame of another form) the box shows
    // none: its Set waits for the user's own number.
    if (width)
        box->setText(QString::number(*width));
    else
        box->clear();
}

void ZR6480setup::loadSignalMode()
{
    const int code = replyDigit(readData(protocol::ReadSignalMode(oldID), protocol::CounterDigitReply()), "0123");
    // The four boxes stand for one value: until a read tells it, a click
    // would write a mode nobody chose, so they stay out of reach.
    markReported(signalGroup(), code >= 0);
    for (const auto& pair : chkCounterSingnalMode)
        for (QCheckBox* box : pair)
            box->setEnabled(code >= 0);
    if (code < 0)
        return;
    // Undoes signalModeCode. Code 2 gives TTL on the first input and Photo on the second; code 3
    // gives the reverse.
    const bool ttl0 = code == 0 || code == 2;
    const bool ttl1 = code == 0 || code == 3;
    chkCounterSingnalMode[0][0]->setChecked(ttl0);
    chkCounterSingnalMode[0][1]->setChecked(!ttl0);
    chkCounterSingnalMode[1][0]->setChecked(ttl1);
    chkCounterSingnalMode[1][1]->setChecked(!ttl1);
}

void ZR6480setup::setAlarmMarks(const QString& mark0, const QString& mark1)
{
    Label14->setText(mark0);
    Label10->setText(mark1);
}

void ZR6480setup::loadAlarmState()
{
    const QString data = readData(protocol::ReadDioAlarmState(oldID), protocol::CounterAlarmStateReply());
    // The same digit is read in two ways. In mode 1 it is the state of one alarm and the index in
    // the list: 0 Disable, 1 Momentary, 2 Latch. Both marks then show together, and the clear
    // latch button appears only at 2.
    if (cmbAlarmMode->currentIndex() == 1) {
        const int state = replyDigit(data, "012");
        if (state < 0 || cmbAlarm0->count() != 3)
            return;
        cmbAlarm0->setCurrentIndex(state);
        const QString mark = state == 0 ? QString() : kAlarm;
        setAlarmMarks(mark, mark);
        cmdClearLatch->setVisible(state == 2);
    } else if (cmbAlarmMode->currentIndex() == 0) {
        // In mode 0 the digit is a mask, bit 0 for the first input and bit 1 for the second. A 2
        // leaves the first list at Disable and its mark empty, and sets the second to Enable with
        // its mark.
        const int mask = replyDigit(data, "0123");
        if (mask < 0 || cmbAlarm0->count() != 2 || cmbAlarm1->count() != 2)
            return;
        cmbAlarm0->setCurrentIndex(mask & 1);
        cmbAlarm1->setCurrentIndex((mask >> 1) & 1);
        setAlarmMarks(mask & 1 ? kAlarm : QString(), mask & 2 ? kAlarm : QString());
    }
}

void ZR6480setup::loadTriggerLevel(bool high)
{
    const QString reply = readData(protocol::ReadTriggerLevel(oldID, high), protocol::TriggerLevelReply());
    // What the slider and its box show now is what a refused move goes back to.
    const auto shown = qScopeGuard([this, high] { settleLevel(high); });
    LevelSlider* slider = high ? Slider1 : Slider2;
    QLineEdit* box = high ? txtHighLevel : txtLowLevel;
    // The level in tenths of a volt: the two digits at characters 4-5 of an
    // acknowledgement, on the slider's scale.  Without it (no reply, a
    // refusal, a garbled field) the slider and its box keep what they show,
    // out of reach: a step would start from a level the module never told.
    std::optional<int> level = wholeNumber(protocol::TriggerLevelField(reply));
    // A field such as "73" reads as a number but lies beyond the 50 of the scale. The slider would
    // clip it to 50 and show a level the module never gave, so it counts as not told.
    if (level && *level > slider->maximum())
        level.reset();
    markReported(slider, level.has_value());
    slider->setEnabled(level.has_value());
    box->setEnabled(level.has_value());
    if (!level)
        return;
    // Raises LevelChange, which writes the box text but asks for no step write while loading_ is
    // up.
    slider->setValue(*level);
    box->setText(FormatDot(*level / 10.0, QStringLiteral("0.00")));
}

// ---------------------------------------------------------------------------
// Live loop

void ZR6480setup::GetAIOFrom6480()
{
    if (!AIstatus->isEnabled())
        return;
    for (int c = 0; c < 2; ++c) {
        QLineEdit* box = c == 0 ? txtIN0 : txtIN1;
        const QString data = readData(protocol::ReadCounterValue(oldID, c), protocol::CounterValueReply());
        // Silence empties the box, so an old count does not stand there as if it were live.
        if (data.isEmpty()) {
            box->clear();
            continue;
        }
        // A refusal leaves the box as it was.
        if (const std::optional<double> v = counter::hexField(data, 2))
            box->setText(counter::numberText(*v));
        forgetWhenDoubted([box] { box->clear(); });
    }
    const QString state = readData(protocol::ReadDioAlarmState(oldID), protocol::CounterAlarmStateReply());
    // Character 4 is the alarm state and characters 5 and 6 are the outputs. "!01003" paints from
    // "03", the same form of code that DoLampClick sends.
    if (state.startsWith('!'))
        alarm::paintPair(*imgDO0, *imgDO1, mid(state, 5, 2));
}

// ---------------------------------------------------------------------------
// Sending

ZR6480setup::Outcome ZR6480setup::userAction(const std::function<void()>& body)
{
    if (isClosing())
        return Outcome::NotTaken;
    // A nested call takes no exchange of its own, since the outer action already holds it.
    // setChecked on a partner box is one way to get here.
    if (actionDepth_ > 0 || loading_) {
        // Raised inside another action, or by the loading: its exchange.  A
        // lost port is noted here and told by the outermost action (the
        // loading tells its own); it never passes through the list or box
        // whose change raised this handler.
        try {
            body();
        } catch (const PortError&) {
            portFailed_ = true;
            actionFailed_ = true;
        }
        // The flag is shared by the whole outermost action, so a nested call also reports Failed
        // when an earlier step of that action failed.
        return actionFailed_ ? Outcome::Failed : Outcome::Done;
    }
    // Without the exchange the body does not run at all. NotTaken tells the caller that nothing
    // was sent and that only the clicked control needs to go back.
    ExchangeScope scope(*this);
    if (!scope)
        return Outcome::NotTaken;
    actionFailed_ = false;
    portFailed_ = false;
    ++actionDepth_;
    try {
        body();
    } catch (const PortError&) {
        portFailed_ = true;
        actionFailed_ = true;
    }
    --actionDepth_;
    // The port loss is told only after the body has ended and the depth is down again, once for
    // the outermost action, however many nested handlers met it.
    if (portFailed_)
        portLost();
    return actionFailed_ ? Outcome::Failed : Outcome::Done;
}

bool ZR6480setup::pauseMs(int ms)
{
    // A click during the pause is no part of this action: it finds the
    // exchange taken, as any other click does.
    const int depth = std::exchange(actionDepth_, 0);
    const bool open = waitMs(ms);
    actionDepth_ = depth;
    // False means that the dialog was closed during the wait, and the caller must not send its
    // next command.
    return open;
}

void ZR6480setup::write(const QString& command)
{
    // The acknowledgement is not examined: a clear is not sent twice for it.
    if (!loading_ && !actionFailed_)
        exchangeUntilCr(command, ReplyForm::ack(), 500, AskAgain::No);
}

bool ZR6480setup::acknowledged(const QString& command, const ReplyForm& form)
{
    // During loading the display comes from the module itself. The handlers may go on as if their
    // command had been taken, which fits buttons and marks to the value without a write.
    if (loading_)
        return true;
    // One failure stops the rest of the action: later commands are not sent and also count as
    // failed. A port that can't send is a failure too, so the caller puts its control back.
    if (actionFailed_ || !canSend()) {
        actionFailed_ = true;
        return false;
    }
    if (!judgeWriteReply(exchangeUntilCr(command, form, 500), QString())) {
        actionFailed_ = true;
        return false;
    }
    return true;
}

// Unlike acknowledged(), this leaves actionFailed_ alone, so the action still ends as Done after a
// refusal. It serves the Set buttons, whose boxes keep the typed number for another try.
bool ZR6480setup::writeJudged(const QString& command)
{
    if (!canSend())
        return false;
    return judgeWriteReply(exchangeUntilCr(command, ReplyForm::ack(), 500), QString());
}

void ZR6480setup::revertList(QComboBox* list)
{
    // Blocked, since putting the old choice back would otherwise raise the handler again and send
    // a command for it. A lastIndex of -1 leaves the list without a choice.
    const QSignalBlocker block(list);
    list->setCurrentIndex(list->property("lastIndex").toInt());
}

void ZR6480setup::revertBox(QCheckBox* box, bool checked)
{
    const QSignalBlocker block(box);
    box->setChecked(checked);
}

void ZR6480setup::outOfRange(const QString& range)
{
    Messages::error(this, kError, "Sorry! The value is out of range, please fix it to " + range + " ");
}

// ---------------------------------------------------------------------------
// Mode and gate

void ZR6480setup::ModeClick(int index)
{
    if (index < 0)
        return;
    const bool counterMode = index == 0;
    // Only the display changes here. Mode and gate reach the module later, through extendedFields
    // and afterExtendedWrite, when the extended setting is written.
    cmbCounterGateMode->setEnabled(counterMode);
    cmbFrequencyGateTime->setEnabled(!counterMode);
    lineCounter->setVisible(counterMode);
    for (QFrame* f : lineFrequency)
        f->setVisible(!counterMode);
    if (!counterMode)
        cmbFrequencyGateTime->setCurrentIndex(0);
}

std::optional<analog::TypeAndFormat> ZR6480setup::extendedFields()
{
    const int mode = cmbMode->currentIndex();
    const int gate = cmbCounterGateMode->currentIndex();
    QString problem;
    if (mode < 0 || mode > 1)
        problem = QStringLiteral("Sorry! Please choose the mode first!");
    else if (gate < 0 || gate > 2)
        problem = QStringLiteral("Sorry! Please choose the counter gate mode first!");
    if (!problem.isEmpty()) {
        Messages::error(this, kError, problem);
        return std::nullopt;
    }
    // Without a gate time chosen (counter mode) the module keeps its own.
    const int gateTime = cmbFrequencyGateTime->currentIndex();
    // Entry 1 of the list is the 1.0 sec gate. With no entry chosen, bit 2 of the data format that
    // was read decides, so a write in counter mode does not alter it.
    const bool longGate = gateTime >= 0 ? gateTime == 1 : dataFormatBit(2) == QLatin1String("1");
    // The gate mode does not fit into type and format. It is kept here for afterExtendedWrite,
    // which sends it as a command of its own.
    gateMode_ = gate;
    // The first digit of the format carries the checksum and the second the gate time, each as bit
    // 2, which is 4. Frequency with checksum on and 1.0 sec gives "51" and "44"; Counter with
    // checksum off and the short gate gives "50" and "00".
    return analog::TypeAndFormat{mode == 0 ? QStringLiteral("50") : QStringLiteral("51"),
                                 QString(cmbChecksum->currentIndex() == 1 ? "4" : "0") + (longGate ? "4" : "0")};
}

bool ZR6480setup::afterExtendedWrite()
{
    // The gate mode follows the type write after 200 ms. If the dialog closes in that time, it is
    // not sent and the result is false.
    if (!waitMs(200))
        return false;
    // This write does not run inside userAction, so a lost port has to be caught and told here.
    try {
        return writeJudged(protocol::SetGateMode(oldID, gateMode_));
    } catch (const PortError&) {
        portLost();
        return false;
    }
}

// ---------------------------------------------------------------------------
// Counter channels

void ZR6480setup::CountingStatusClick(int channel, int box)
{
    QCheckBox* x = chkCountingStatus[channel][box];
    QCheckBox* y = chkCountingStatus[channel][1 - box];
    const bool checked = x->isChecked();
    const Outcome done = userAction([&] {
        // Raises the partner's handler when its state changes. That one finds this box already
        // opposite, so its own setChecked changes nothing and the chain ends there. Both handlers
        // then write the same status, the partner's first.
        y->setChecked(!checked);
        write(protocol::SetCountingStatus(oldID, channel, box == 1 ? checked : !checked));
    });
    // The body did not run, so the partner still stands as before and only the clicked box goes
    // back.
    if (done == Outcome::NotTaken)
        revertBox(x, !checked);
}

void ZR6480setup::CounterSetButton(int channel)
{
    userAction([&] {
        // Both counts go out: each must be the module's own or the user's.
        if (!requireReported({txtPresetCount[channel], txtMaxCount[channel]}, kCountUnknown))
            return;
        // The boxes take the plain form of their numbers before the check, so "1 000" shows as
        // "1000". A text that is no number stays for the user to see.
        for (QLineEdit* box : {txtPresetCount[channel], txtMaxCount[channel]})
            if (const std::optional<double> v = counter::boxNumber(box->text()))
                box->setText(counter::numberText(*v));
        // Both counts are checked before either goes out. A maximum out of range thus keeps a good
        // preset count from being sent alone.
        const std::optional<QString> preset = counter::countField(txtPresetCount[channel]->text());
        const std::optional<QString> maximum = counter::countField(txtMaxCount[channel]->text());
        if (!preset || !maximum) {
            outOfRange(QStringLiteral("0 ~ 4294967295"));
            return;
        }
        // The maximum goes out only when the preset count was acknowledged and the dialog is still
        // open after the 100 ms pause.
        if (!writeJudged(protocol::SetPresetCount(oldID, channel, *preset)) || !pauseMs(100))
            return;
        writeJudged(protocol::SetMaxCount(oldID, channel, *maximum));
    });
}

void ZR6480setup::ClearCounterButton(int channel)
{
    userAction([&] { write(protocol::ClearCounter(oldID, channel)); });
}

// ---------------------------------------------------------------------------
// Input signal

void ZR6480setup::SignalModeClick(int input, int box)
{
    QCheckBox* x = chkCounterSingnalMode[input][box];
    QCheckBox* y = chkCounterSingnalMode[input][1 - box];
    const bool checked = x->isChecked();
    if (!loaded()) {
        if (strayChange())
            revertBox(x, !checked);
        return;
    }
    // Taken before the action, because the body flips the partner. The code below needs both old
    // states to put the pair back.
    const bool partner = y->isChecked();
    if (!isReported(signalGroup())) {
        // The code carries both inputs: without the module's own, a click
        // would set the other input to whatever the boxes happen to show.
        revertBox(x, !checked);
        revertBox(y, partner);
        return;
    }
    // Only the outermost click clears the note. The partner's nested handler must leave it to the
    // whole action, since it may be the one whose write was taken.
    if (actionDepth_ == 0)
        signalModeTaken_.clear();
    // The partner's handler sends first, then this one sends the same code.
    // When the module took neither, the pair shows what it showed before
    // the click; once it took one, the pair shows the code it holds.
    const auto shownCode = [this] {
        return counter::signalModeCode(chkCounterSingnalMode[0][0]->isChecked(),
                                       chkCounterSingnalMode[1][0]->isChecked());
    };
    const Outcome done = userAction([&] {
        // With IN 0 on TTL and IN 1 on Photo the code is 2. Checking TTL for IN 1 unchecks Photo
        // through this line, and the code to send becomes 0.
        y->setChecked(!checked);
        const QString code = shownCode();
        if (acknowledged(protocol::SetSignalMode(oldID, code)))
            signalModeTaken_ = code;
    });
    // A failed action can still have changed the module: the first of the two equal writes may be
    // acknowledged and the second lost. The boxes then stay, as they show the code that was taken;
    // in the other cases both go back.
    if (done != Outcome::Done && !(done == Outcome::Failed && signalModeTaken_ == shownCode())) {
        revertBox(x, !checked);
        revertBox(y, partner);
    }
}

void ZR6480setup::LevelChange(bool high)
{
    LevelSlider* slider = high ? Slider1 : Slider2;
    (high ? txtHighLevel : txtLowLevel)->setText(FormatDot(slider->value() / 10.0, QStringLiteral("0.00")));
    // The loading shows what the module holds; a held slider writes when it
    // is let go.
    if (!loading_ && !slider->held())
        stepLevel(high);
}

void ZR6480setup::stepLevel(bool high)
{
    LevelSlider* slider = high ? Slider1 : Slider2;
    if (!isReported(slider)) {
        // A level the module did not tell is no place to step from.
        restoreLevel(high);
        return;
    }
    // The slider and its box have moved; the write of the level they show
    // follows once no exchange runs, one for all the steps made meanwhile.
    requestStepWrite(slider, [this, high] { LevelRelease(high); });
}

void ZR6480setup::restoreLevel(bool high)
{
    LevelSlider* slider = high ? Slider1 : Slider2;
    // Blocked, so LevelChange does not run and no write follows from going back. It also means
    // that the box has to be set by hand below.
    const QSignalBlocker block(slider);
    slider->setValue(levelShown_[high ? 0 : 1]);
    (high ? txtHighLevel : txtLowLevel)->setText((high ? lblHighBuffer : lblLowBuffer)->text());
}

void ZR6480setup::settleLevel(bool high)
{
    // Takes the display as it stands, which is right after a loading. After a write, LevelRelease
    // gives the level it sent instead, as the slider may have moved on since.
    settleLevel(high, (high ? Slider1 : Slider2)->value(), (high ? txtHighLevel : txtLowLevel)->text());
}

void ZR6480setup::settleLevel(bool high, int level, const QString& text)
{
    // Index 0 is the high level and 1 the low one. The number and the text must change together,
    // because restoreLevel puts back the slider from one and the box from the other.
    levelShown_[high ? 0 : 1] = level;
    (high ? lblHighBuffer : lblLowBuffer)->setText(text);
}

void ZR6480setup::LevelRelease(bool high)
{
    LevelSlider* slider = high ? Slider1 : Slider2;
    QLineEdit* box = high ? txtHighLevel : txtLowLevel;
    if (!isReported(slider)) {
        restoreLevel(high);
        return;
    }
    // Needed beside the Outcome: when a check below refuses the level, the body just returns and
    // the action counts as Done although nothing was sent. Only `taken` tells that the module
    // holds the new level.
    bool taken = false;
    // What goes out: the slider may move on while the write waits for its
    // reply (the next step write takes that).
    const int level = slider->value();
    const QString levelText = FormatDot(level / 10.0, QStringLiteral("0.00"));
    const Outcome done = userAction([&] {
        // The box shows the level the slider shows, and that is what goes out.
        box->setText(levelText);
        // The low level may not stand above the high one: a low level is
        // not compared with a high level the module did not tell.
        if (!high && !requireReported({Slider1}, kHighLevelUnknown))
            return;
        // Both boxes as numbers; one that holds no number, or the low level
        // the module did not tell, counts as 0.
        const auto levelOf = [this](LevelSlider* s, QLineEdit* b) {
            return isReported(s) ? counter::boxNumber(b->text()).value_or(0) : 0.0;
        };
        const double low = levelOf(Slider2, txtLowLevel);
        const double highLevel = levelOf(Slider1, txtHighLevel);
        // Equal levels pass: a low of 2.50 under a high of 2.50 is sent, a low of 2.60 is not. An
        // unreported low counts as 0, so it does not stand in the way of a high level.
        if (low > highLevel) {
            Messages::error(this, kError, QStringLiteral("Sorry! The High level voltage must greater than Low level voltage "));
            return;
        }
        if (const std::optional<QString> field = counter::levelField(levelText))
            taken = acknowledged(protocol::SetTriggerLevel(oldID, high, *field));
    });
    // What was sent becomes the level to go back to. In the other cases the slider and its box
    // return to the last settled level together.
    if (done == Outcome::Done && taken)
        settleLevel(high, level, levelText);
    else
        restoreLevel(high);
}

void ZR6480setup::WidthSetButton(bool high)
{
    QLineEdit* box = high ? txtHighWidth : txtLowWidth;
    userAction([&] {
        if (!requireReported({box}, kWidthUnknown))
            return;
        if (const std::optional<double> v = counter::boxNumber(box->text()))
            box->setText(counter::numberText(*v));
        // The width goes out as five digits, so 100 is sent as "00100". A fraction or a number
        // outside the range gets the message and nothing is sent.
        const std::optional<QString> field = counter::widthField(box->text());
        if (!field) {
            outOfRange(QStringLiteral("2 ~ 65535"));
            return;
        }
        writeJudged(protocol::SetMinPulseWidth(oldID, high, *field));
    });
}

// ---------------------------------------------------------------------------
// Alarms and outputs

void ZR6480setup::AlarmModeClick(int index)
{
    if (index < 0)
        return;
    if (!loaded()) {
        if (strayChange())
            revertList(cmbAlarmMode);
        return;
    }
    // Copied before the action, so the tab can return to exactly what it showed if the module
    // refuses the change.
    AlarmView before = alarmView();
    bool alarmsOff = false;  // the module took a disable that goes before the mode
    const Outcome done = userAction([&] {
        const bool single = index != 0;
        // The new mode's lists start at "Disable": the module's alarms go off
        // first, then the mode goes out.
        const QStringList disables = single ? QStringList{protocol::DisableAlarm(oldID)}
                                            : QStringList{protocol::DisableChannelAlarm(oldID, 0),
                                                          protocol::DisableChannelAlarm(oldID, 1)};
        // Stops at the first disable that is not acknowledged. On the way to mode 0, a failure of
        // the second one leaves alarmsOff set by the first, and the mode command is then not sent.
        for (const QString& command : disables) {
            if (!acknowledged(command))
                return;
            // One disable taken ends the alarm of mode 1, and the first
            // input's alarm of mode 0.
            alarmsOff = true;
        }
        if (!acknowledged(protocol::SetAlarmMode(oldID, index)))
            return;
        // The module holds the mode, its alarms off: the tab shows it.
        const auto startAtDisable = [](QComboBox* list) {
            // Choosing entry 0 with signals on would run the alarm handler and send another
            // disable. As the handler's wrapper does not run either, lastIndex is set by hand.
            const QSignalBlocker block(list);
            list->setCurrentIndex(0);
            list->setProperty("lastIndex", 0);
        };
        Label19_6->setVisible(!single);
        cmbAlarm1->setVisible(!single);
        if (single) {
            fillList(cmbAlarm0, {QStringLiteral("Disable"), QStringLiteral("Momentary"), QStringLiteral("Latch")});
            startAtDisable(cmbAlarm0);
        } else {
            fillList(cmbAlarm0, {QStringLiteral("Disable"), QStringLiteral("Enabel")});
            startAtDisable(cmbAlarm0);
            fillList(cmbAlarm1, {QStringLiteral("Disable"), QStringLiteral("Enabel")});
            startAtDisable(cmbAlarm1);
            txtIN1->setEnabled(true);
            cmdClearcounter[1]->setEnabled(true);
        }
        setAlarmMarks(QString(), QString());
        cmdClearLatch->hide();
        lblHialarm0->setVisible(single);
        lblHialarm1->setVisible(single);
    });
    // NotTaken needs no repair of the tab, because the body never ran. The mode list itself goes
    // back in both cases, further down.
    if (done == Outcome::Failed) {
        // The tab goes back to the mode the module kept; when it took a
        // disable but not the mode, its alarms show as off.
        if (alarmsOff) {
            for (AlarmView::List* l : {&before.alarm0, &before.alarm1}) {
                // Only lists that begin with Disable are reset. The single "temp" entry that fills
                // the hidden second list of mode 1 is left alone.
                if (!l->items.isEmpty() && l->items.first() == QLatin1String("Disable")) {
                    l->index = 0;
                    l->lastIndex = 0;
                }
            }
            before.mark0.clear();
            before.mark1.clear();
            before.clearLatchShown = false;
        }
        showAlarmView(before);
    }
    if (done != Outcome::Done)
        revertList(cmbAlarmMode);
}

ZR6480setup::AlarmView ZR6480setup::alarmView() const
{
    auto list = [](const QComboBox* c) {
        AlarmView::List l;
        for (int i = 0; i < c->count(); ++i)
            l.items << c->itemText(i);
        l.index = c->currentIndex();
        l.lastIndex = c->property("lastIndex");
        return l;
    };
    AlarmView v;
    v.alarm0 = list(cmbAlarm0);
    v.alarm1 = list(cmbAlarm1);
    v.mark0 = Label14->text();
    v.mark1 = Label10->text();
    // isHidden() is asked instead of isVisible(): a control on a tab that is not in front is not
    // visible though nobody hid it, and showAlarmView would then hide it for good.
    v.in1Caption = !Label19_6->isHidden();
    v.alarm1Shown = !cmbAlarm1->isHidden();
    v.hiShown = !lblHialarm0->isHidden();
    v.hiHiShown = !lblHialarm1->isHidden();
    v.clearLatchShown = !cmdClearLatch->isHidden();
    v.in1Enabled = txtIN1->isEnabled();
    v.clear1Enabled = cmdClearcounter[1]->isEnabled();
    return v;
}

void ZR6480setup::showAlarmView(const AlarmView& view)
{
    auto list = [](QComboBox* c, const AlarmView::List& l) {
        // Blocked, since clearing and refilling the list would otherwise raise the alarm handler.
        // The index is set after the entries it points to, and lastIndex comes back too, so a
        // later revertList finds the right choice.
        const QSignalBlocker block(c);
        c->clear();
        c->addItems(l.items);
        c->setCurrentIndex(l.index);
        c->setProperty("lastIndex", l.lastIndex);
    };
    list(cmbAlarm0, view.alarm0);
    list(cmbAlarm1, view.alarm1);
    setAlarmMarks(view.mark0, view.mark1);
    Label19_6->setVisible(view.in1Caption);
    cmbAlarm1->setVisible(view.alarm1Shown);
    lblHialarm0->setVisible(view.hiShown);
    lblHialarm1->setVisible(view.hiHiShown);
    cmdClearLatch->setVisible(view.clearLatchShown);
    txtIN1->setEnabled(view.in1Enabled);
    cmdClearcounter[1]->setEnabled(view.clear1Enabled);
}

void ZR6480setup::Alarm0Click(int index)
{
    if (index < 0)
        return;
    if (!loaded()) {
        if (strayChange())
            revertList(cmbAlarm0);
        return;
    }
    // The list has a different meaning in each mode: in mode 0 entry 1 enables the alarm of the
    // first input alone, in mode 1 the entries 0, 1 and 2 are disable, momentary and latch of the
    // shared alarm. With no mode chosen nothing is sent.
    const int mode = cmbAlarmMode->currentIndex();
    const Outcome done = userAction([&] {
        if (mode == 0) {
            if (!acknowledged(index == 1 ? protocol::EnableChannelAlarm(oldID, 0)
                                         : protocol::DisableChannelAlarm(oldID, 0)))
                return;
            Label14->setText(index == 1 ? kAlarm : QString());
            cmdClearLatch->hide();
        } else if (mode == 1) {
            if (!acknowledged(index == 0   ? protocol::DisableAlarm(oldID)
                              : index == 1 ? protocol::EnableMomentaryAlarm(oldID)
                                           : protocol::EnableLatchAlarm(oldID)))
                return;
            // The alarm of mode 1 belongs to both outputs' marks, so they change together. Only
            // Latch, entry 2, offers the button that clears it.
            setAlarmMarks(index == 0 ? QString() : kAlarm, index == 0 ? QString() : kAlarm);
            cmdClearLatch->setVisible(index == 2);
        }
    });
    if (done != Outcome::Done)
        revertList(cmbAlarm0);
}

void ZR6480setup::Alarm1Click(int index)
{
    if (index < 0)
        return;
    if (!loaded()) {
        if (strayChange())
            revertList(cmbAlarm1);
        return;
    }
    // In mode 1 the second list is hidden and holds no real choice, so it must not send a command.
    if (cmbAlarmMode->currentIndex() != 0)
        return;
    const Outcome done = userAction([&] {
        if (acknowledged(index == 1 ? protocol::EnableChannelAlarm(oldID, 1) : protocol::DisableChannelAlarm(oldID, 1)))
            Label10->setText(index == 1 ? kAlarm : QString());
    });
    if (done != Outcome::Done)
        revertList(cmbAlarm1);
}

void ZR6480setup::AlarmSetButton(int limit)
{
    userAction([&] {
        const int mode = cmbAlarmMode->currentIndex();
        // Without an alarm mode it is not known whether the two limits depend on each other, so no
        // limit is sent.
        if (mode < 0)
            return;
        QLineEdit* box = txtAlarmValue[limit];
        if (!requireReported({box}, kAlarmUnknown))
            return;
        if (mode == 1) {
            // Hi may not stand above Hi-Hi: neither is compared with a
            // partner that is neither the module's nor the user's own.
            const int partner = 1 - limit;
            if (!requireReported({txtAlarmValue[partner]}, partner == 1 ? kHiHiAlarmUnknown : kHiAlarmUnknown))
                return;
            // Both boxes as numbers; an empty box, or one that holds no
            // number, counts as 0.
            const double hi = counter::boxNumber(txtAlarmValue[0]->text()).value_or(0);
            const double hiHi = counter::boxNumber(txtAlarmValue[1]->text()).value_or(0);
            // Equal limits pass. With Hi at 500 and Hi-Hi at 400 nothing is sent, and the box
            // whose Set was pressed returns to the text it had at the last mouse press in it. In
            // mode 0 the limits belong to separate inputs and are not compared.
            if (hi > hiHi) {
                Messages::error(this, kError, QStringLiteral("Sorry! The High-High alarm must greater than High-alarm! "));
                box->setText(lblAlarmValueBuffer[limit]->text());
                return;
            }
        }
        const std::optional<QString> field = counter::countField(box->text());
        if (!field) {
            outOfRange(QStringLiteral("0 ~ 4294967295"));
            return;
        }
        writeJudged(protocol::SetAlarmLimit(oldID, limit, *field));
    });
}

void ZR6480setup::ClearLatchButton()
{
    userAction([&] { write(protocol::ClearLatchedAlarm(oldID)); });
}

void ZR6480setup::DoLampClick(int output)
{
    userAction([&] {
        // Until the live loop has read the outputs, a write would guess the
        // other output: the lamps stay as they are and nothing is sent.
        if (imgDO0->state() == AlarmLamp::State::Unpainted || imgDO1->state() == AlarmLamp::State::Unpainted)
            return;
        // The clicked lamp turns on when it is off and off otherwise; the
        // lamps show it once the module has taken it.
        const bool on0 = output == 0 ? imgDO0->isOff() : imgDO0->isOn();
        const bool on1 = output == 1 ? imgDO1->isOff() : imgDO1->isOn();
        // DO0 counts 1 and DO1 counts 2. With DO0 off and DO1 on, a click on DO0 gives "03"; with
        // both on, a click on DO1 gives "01". Both outputs go out in one code, which is why the
        // state of the other must be known.
        const QString code = QStringLiteral("0") + QString::number((on0 ? 1 : 0) + (on1 ? 2 : 0));
        if (acknowledged(protocol::SetDigitalOutputPair(oldID, code), protocol::DigitalOutputAck()))
            alarm::paintPair(*imgDO0, *imgDO1, code);
    });
}

bool ZR6480setup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int l = 0; l < 2; ++l)
            if (watched == txtAlarmValue[l])
                lblAlarmValueBuffer[l]->setText(txtAlarmValue[l]->text());
    }
    // The press is only noted, never consumed: the base class still decides, and the box gets its
    // click.
    return AioSetupDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// LED display

void ZR6480setup::LedSourceChange(int index)
{
    if (index < 0)
        return;
    const Outcome done = userAction([&] {
        if (acknowledged(protocol::SetLedSource(oldID, index))) {
            // Runs during loading as well, when acknowledged() is true without a write, so the
            // button fits the source that the module reported.
            cmdLEDSET->setEnabled(index == 2);
            // While loading, the module has not been asked to take anything, and loadAlarmBlock
            // sets the mark from its reply. Afterwards an acknowledged choice is known to be the
            // module's source.
            if (!loading_)
                markReported(cmbLed);
        }
    });
    if (done != Outcome::Done)
        revertList(cmbLed);
}

// Reached from the Set button and from the filter on the box, so both ways share the same check
// and exchange.
void ZR6480setup::LedSet()
{
    userAction([&] {
        const std::optional<QString> value = analog::formatUnsignedLedValue(txtLED->text());
        if (!value) {
            Messages::error(this, kError, analog::kUnsignedLedRangeMessage);
            txtLED->clear();
            return;
        }
        // The box shows the formatted text, which is exactly what goes out. It stays there even if
        // the module refuses the value.
        txtLED->setText(*value);
        writeJudged(protocol::SetLedValue(oldID, *value));
    });
}

}  // namespace zr
