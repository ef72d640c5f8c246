#include "dialogs/analog/alarm/AIOAlarmSetup.h"

#include "catalogue/Formats.h"
#include "catalogue/Text.h"
#include "dialogs/analog/generic/LedDisplay.h"
#include "dialogs/common/Controls.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "protocol/Alarm.h"
#include "protocol/Analog.h"
#include "protocol/Digital.h"
#include "settings/Host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTabWidget>

#include <algorithm>

namespace zr {

namespace {

// The Extend panel begins at this x (twips) of the window.
constexpr int kPanelLeft = 3960;

void place(QWidget* w, int left, int top, int width, int height)
{
    placeTwips(w, left, top, width, height);
}

QLineEdit* readOnlyBox(QWidget* parent, const QString& name, int l, int t, int w)
{
    QLineEdit* box = controls::textBox(parent, name, QString(), l, t, w, 300);
    box->setReadOnly(true);
    return box;
}

QLineEdit* hiddenBox(QWidget* parent, const QString& name, const QString& text)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->hide();
    return box;
}

QPixmap drawLed(const QColor& centre, const QColor& rim)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(9, 9), 11);
    g.setColorAt(0, centre.lighter(140));
    g.setColorAt(1, centre);
    p.setBrush(g);
    p.setPen(QPen(rim, 1.2));
    p.drawEllipse(QRectF(2, 2, 18, 18));
    return pm;
}

const QString kRangeTexts[] = {
    QStringLiteral("Sorry! The value is out of range, please fix it to -10.000 ~ +10.000"),
    QStringLiteral("Sorry! The value is out of range, please fix it to -5.0000 ~ +5.0000"),
    QStringLiteral("Sorry! The value is out of range, please fix it to -1.0000 ~ +1.0000"),
    QStringLiteral("Sorry! The value is out of range, please fix it to -500.00 ~ +500.00"),
    QStringLiteral("Sorry! The value is out of range, please fix it to -150.00 ~ +150.00"),
    QStringLiteral("Sorry! The value is out of range, please fix it to -20.000 ~ +20.000"),
};

}  // namespace

// ---------------------------------------------------------------------------
// Lamps

AlarmLamp::AlarmLamp(QWidget* parent, const QString& name) : QLabel(parent)
{
    setObjectName(name);
    // A picture of its own that looks like the unlit one.
    setPixmap(offPicture().copy());
    setAlignment(Qt::AlignCenter);
}

const QPixmap& AlarmLamp::onPicture()
{
    static const QPixmap pm = drawLed(QColor(220, 20, 20), QColor(120, 0, 0));
    return pm;
}

const QPixmap& AlarmLamp::offPicture()
{
    static const QPixmap pm = drawLed(QColor(160, 160, 160), QColor(90, 90, 90));
    return pm;
}

void AlarmLamp::paint(bool on)
{
    state_ = on ? State::On : State::Off;
    setPixmap(on ? onPicture() : offPicture());
}

void AlarmLamp::unpaint()
{
    state_ = State::Unpainted;
    setPixmap(offPicture().copy());
}

void AlarmLamp::copyFrom(const AlarmLamp& other)
{
    state_ = other.state_;
    setPixmap(other.pixmap());
}

void AlarmLamp::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && isEnabled())
        emit clicked();
}

// ---------------------------------------------------------------------------
// Tables and value rules

namespace alarm {

std::span<const analog::InputRange> voltageAlarmRanges()
{
    static const std::vector<analog::InputRange> rows = [] {
        struct Limits {
            const char* pattern;
            double low, high;
        };
        const Limits limits[] = {{"00.000", -10, 10},   {"0.0000", -5, 5},     {"0.0000", -1, 1},
                                 {"000.00", -500, 500}, {"000.00", -150, 150}, {"00.000", -20, 20}};
        std::vector<analog::InputRange> v;
        const auto base = analog::voltageRanges();
        for (std::size_t i = 0; i < base.size() && i < std::size(limits); ++i) {
            analog::InputRange r = base[i];
            r.pattern = QString::fromLatin1(limits[i].pattern);
            r.low = limits[i].low;
            r.high = limits[i].high;
            r.message = kRangeTexts[i];
            v.push_back(r);
        }
        return v;
    }();
    return rows;
}

std::span<const analog::InputRange> millivoltAlarmRanges()
{
    static const std::vector<analog::InputRange> rows = [] {
        struct Limits {
            const char* unit;
            const char* pattern;
            double low, high;
            const char* range;  // as the out-of-range message writes it
        };
        const Limits limits[] = {
            {"mV", "00.000", -15, 15, "-15.000 ~ +15.000"},
            {"mV", "00.000", -50, 50, "-50.000 ~ +50.000"},
            {"mV", "000.00", -100, 100, "-100.00 ~ +100.00"},
            {"mV", "000.00", -500, 500, "-500.00 ~ +500.00"},
            {"V", "0.0000", -1, 1, "-1.0000 ~ +1.0000"},
            {"V", "0.0000", -2.5, 2.5, "-2.5000 ~ +2.5000"},
            {"mA", "00.000", -20, 20, "-20.000 ~ +20.000"},
            {nullptr, "000.00", -210, 760, "-210.00 ~ +760.00"},     // J
            {nullptr, "0000.0", -270, 1372, "-0270.0 ~ +1372.0"},    // K
            {nullptr, "000.00", -270, 400, "-270.00 ~ +400.00"},     // T
            {nullptr, "0000.0", -270, 1000, "-0270.0 ~ +1000.0"},    // E
            {nullptr, "0000.0", 0, 1768, "0000.0 ~ +1768.0"},        // R
            {nullptr, "0000.0", 0, 1768, "0000.0 ~ +1768.0"},        // S
            {nullptr, "0000.0", 0, 1820, "0000.0 ~ +1820.0"},        // B
            {nullptr, "0000.0", -270, 1300, "-0270.0 ~ +1300.0"},    // N
            {nullptr, "0000.0", 0, 2320, "0000.0 ~ +2320.0"},        // C
        };
        // The ranges and, after them, the thermocouple types that have limits
        // here (L and M do not).
        std::vector<analog::InputRange> base(analog::millivoltRanges().begin(), analog::millivoltRanges().end());
        base.insert(base.end(), analog::thermocoupleTypes().begin(), analog::thermocoupleTypes().end());
        std::vector<analog::InputRange> v;
        for (std::size_t i = 0; i < base.size() && i < std::size(limits); ++i) {
            analog::InputRange r = base[i];
            if (limits[i].unit)
                r.unit = QString::fromLatin1(limits[i].unit);
            r.pattern = QString::fromLatin1(limits[i].pattern);
            r.low = limits[i].low;
            r.high = limits[i].high;
            r.message = QStringLiteral("Sorry! The value is out of range, please fix it to ")
                        + QString::fromLatin1(limits[i].range);
            v.push_back(r);
        }
        return v;
    }();
    return rows;
}

bool isOutputsCode(const QString& text, int outputs)
{
    // Upper-case digits only, and no bit above the last output.
    if (text.size() != 2 || text[0] != '0' || !isHexText(text) || text != text.toUpper())
        return false;
    return text.toInt(nullptr, 16) < (1 << outputs);
}

QString outputsCode(std::span<AlarmLamp* const> lamps)
{
    int value = 0;
    for (std::size_t i = 0; i < lamps.size(); ++i) {
        if (lamps[i]->state() == AlarmLamp::State::Unpainted)
            return QString();
        value |= lamps[i]->isOn() ? 1 << i : 0;
    }
    return QStringLiteral("0") + QString::number(value, 16).toUpper();
}

void paintOutputs(std::span<AlarmLamp* const> lamps, const QString& code)
{
    if (!isOutputsCode(code, int(lamps.size())))
        return;
    const int v = code.toInt(nullptr, 16);
    for (std::size_t i = 0; i < lamps.size(); ++i)
        lamps[i]->paint(v & (1 << i));
}

QStringList outputPairCodes(std::span<AlarmLamp* const> lamps)
{
    QStringList codes;
    for (std::size_t p = 0; p + 1 < lamps.size(); p += 2) {
        const QString code = outputsCode(lamps.subspan(p, 2));
        if (!code.isEmpty())
            codes << QString::number(p / 2) + code.right(1);
    }
    return codes;
}

QString pairCode(const AlarmLamp& do0, const AlarmLamp& do1)
{
    if (do0.state() == AlarmLamp::State::Unpainted || do1.state() == AlarmLamp::State::Unpainted)
        return QString();
    return QStringLiteral("0") + QString::number((do0.isOn() ? 1 : 0) + (do1.isOn() ? 2 : 0));
}

bool isPairCode(const QString& text) { return isOutputsCode(text, 2); }

void paintPair(AlarmLamp& do0, AlarmLamp& do1, const QString& code)
{
    AlarmLamp* const lamps[] = {&do0, &do1};
    paintOutputs(lamps, code);
}

QString togglePair(AlarmLamp& do0, AlarmLamp& do1, int output)
{
    AlarmLamp& lamp = output == 0 ? do0 : do1;
    lamp.paint(lamp.isOff());
    return pairCode(do0, do1);
}

std::optional<QString> limitText(const analog::InputRange& row, const QString& sign, const QString& entry)
{
    const QString t = entry.trimmed();
    // The sign comes from its own list: an entry with a sign is no limit.
    if (t.startsWith('+') || t.startsWith('-'))
        return std::nullopt;
    const std::optional<double> v = parseNumber(t);
    if (!v)
        return std::nullopt;
    const QString text = sign + FormatDot(*v, row.pattern);
    const std::optional<double> sent = parseNumber(text);
    if (!sent || *sent < row.low || *sent > row.high)
        return std::nullopt;
    return text;
}

std::optional<QString> ledHostValue(const QString& typed)
{
    const std::optional<double> value = parseNumber(typed);
    if (!value)
        return std::nullopt;
    const QString work = (!typed.startsWith('+') && *value >= 0) ? "+" + typed : typed;
    // Characters before the point, the sign counted; -1 without a point.
    const QString pattern = analog::ledPattern(int(work.indexOf('.')), QStringLiteral("00000."));
    if (pattern.isEmpty())
        return std::nullopt;
    const std::optional<double> digits = parseNumber(work.mid(1));
    if (!digits)
        return std::nullopt;
    const QString text = (*value >= 0 ? "+" : "-") + FormatDot(*digits, pattern);
    const std::optional<double> shown = parseNumber(text);
    if (!shown || *shown <= -20000 || *shown >= 20000)
        return std::nullopt;
    return text;
}

std::optional<QString> mappingSourceField(const QString& text, const QString& pattern)
{
    const std::optional<double> v = parseNumber(text);
    if (!v || pattern.isEmpty())
        return std::nullopt;
    const QString f = FormatDot(*v, pattern);
    return f.startsWith('-') ? f : "+" + f;
}

std::optional<QString> mappingTargetField(const QString& text)
{
    std::optional<double> v = parseNumber(text);
    // A second pass writes a value that rounding carried into one more digit.
    for (int pass = 0; pass < 2 && v; ++pass) {
        const QString f = FormatByMagnitude(*v);
        if (f.isEmpty())
            return std::nullopt;
        const QString field = f.startsWith('-') ? f : "+" + f;
        if (field.size() == 7)
            return field;
        v = parseNumber(f);
    }
    return std::nullopt;
}

}  // namespace alarm

// ---------------------------------------------------------------------------
// Construction

AIOAlarmSetup::AIOAlarmSetup(Host& host, const AlarmOptions& options, QWidget* parent)
    : AioSetupDialog(host, Options{QString(), options.clientHeight, false, false}, parent), alarmOptions_(options)
{
    setObjectName(options.ownerName);
    setWindowTitle(options.caption);
    enableHostWatchdog(options.ownerName, GivesModelName::Yes);
    setModbusPostSendOnExit(true);

    imgRed = controls::hiddenLabel(this, "imgRed", QString());
    imgRed->setPixmap(AlarmLamp::onPicture());
    imgGray = controls::hiddenLabel(this, "imgGray", QString());
    imgGray->setPixmap(AlarmLamp::offPicture());
    PP = controls::hiddenLabel(this, "PP", "PP");
    SS = controls::hiddenLabel(this, "SS", "SS");
    lblrange = controls::hiddenLabel(this, "lblrange", QString());
    txtAI1 = hiddenBox(this, "txtAI1", QString());
    txtHighBuffer = hiddenBox(this, "txtHighBuffer", "Text3");
    txtLowBuffer = hiddenBox(this, "txtLowBuffer", "Text3");

    retireChannelRows();
    layoutPanel();
}

AIOAlarmSetup::~AIOAlarmSetup() = default;

QString AIOAlarmSetup::alarmOnNote()
{
    return QStringLiteral("Alarm already enable, so the DO status can't be change...");
}

void AIOAlarmSetup::layoutPanel()
{
    QWidget* p = extendPanel;
    placeTwips(p, kPanelLeft, 0, alarmOptions_.wideWidth - kPanelLeft - 120, alarmOptions_.clientHeight);

    place(Label5x, 120, 120, 2055, 255);
    place(Label1x[9], 120, 510, 1095, 255);
    place(cmbRANGE, 1260, 480, 1815, 330);
    place(Label1x[10], 120, 870, 1095, 255);
    place(cmbDATAFORMAT, 1260, 840, 1815, 330);
    place(Label1x[11], 3240, 510, 855, 255);
    place(cmbRejection, 4080, 480, 1695, 330);
    place(Label1x[12], 3240, 870, 855, 255);
    place(cmbMode, 4080, 840, 1695, 330);
    place(cmdExtSet, 4080, 1200, 1695, 330);
    if (!alarmOptions_.modeList) {
        // No mode: the Setting takes the mode list's place.
        Label1x[12]->hide();
        cmbMode->hide();
        place(cmdExtSet, 4080, 840, 1695, 330);
    }

    Label19_9 = controls::label(p, "Label19(9)", "AI:", 120, 1230, 375, 255);
    Text2 = readOnlyBox(p, "Text2", 540, 1200, 1815);
    Label19_9->hide();
    Text2->hide();

    SSTab1 = new QTabWidget(p);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    place(SSTab1, 120, 1620, 5655, 2880);
    buildAnalogTab();
    buildDigitalTab();
    buildAlarmTab();
    if (alarmOptions_.linearMapping)
        buildLinearTab();

    place(cmdStopDetect, 120, 4620, 1575, 375);
    place(Command1, 2160, 4620, 1575, 375);
    place(cmdextralexit, 4080, 4620, 1695, 375);
}

void AIOAlarmSetup::buildAnalogTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabAnalogInput"));
    controls::label(page, "lblAIValue", "AI value:", 120, 180, 975, 255);
    txtAI = readOnlyBox(page, "txtAI", 1140, 150, 1815);

    // The frame lies under the group, so it is made first.
    Shape1 = new QFrame(page);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    place(Shape1, 60, 600, 5460, 1620);
    Label1x[13] = controls::label(page, "Label1(13)", "LED status:", 180, 660, 1215, 255);
    optLed[2] = new QRadioButton(QStringLiteral("Host control"), page);
    optLed[2]->setObjectName(QStringLiteral("optLed(2)"));
    place(optLed[2], 300, 1020, 1455, 255);
    Label1_16 = controls::label(page, "Label1(16)", "Host control test:", 1860, 1020, 1575, 255);
    txtLED = controls::textBox(page, "txtLED", "+00000.", 3480, 990, 975, 300);
    txtLED->setMaxLength(7);
    txtLED->setAlignment(Qt::AlignRight);
    cmdLEDSET = controls::button(page, "cmdLEDSET", "set", 4560, 990, 735, 330);
    optLed[1] = new QRadioButton(QStringLiteral("Module control"), page);
    optLed[1]->setObjectName(QStringLiteral("optLed(1)"));
    place(optLed[1], 300, 1500, 1695, 255);
    // Usable once host control is chosen.
    setLedBoxEnabled(false);

    for (int i : {1, 2})
        connect(optLed[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                takeTurn([this, i] { LedSourceClick(i); });
        });
    connect(cmdLEDSET, &QPushButton::clicked, this, inTurn([this] { LedSetButton(); }));
    new analog::LedBoxFilter(txtLED, this, [this] { LedSetButton(); });

    SSTab1->addTab(page, QStringLiteral("Analog Input"));
}

void AIOAlarmSetup::buildDigitalTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabDigitalIO"));
    controls::label(page, "lblDI", "DI:", 120, 180, 495, 255);
    imgDI = new AlarmLamp(page, "imgDI");
    place(imgDI, 660, 150, 330, 330);
    controls::label(page, "lblCounter", "Event counter:", 1440, 180, 1335, 255);
    txtCounter = readOnlyBox(page, "txtCounter", 2820, 150, 1215);
    txtCounter->setText(QStringLiteral("counter"));
    cmdClearEventcounter = controls::button(page, "cmdClearEventcounter", "clear", 4140, 150, 735, 330);
    connect(cmdClearEventcounter, &QPushButton::clicked, this, inTurn([this] { EventCounterClearButton(); }));

    SSTab2 = new QTabWidget(page);
    SSTab2->setObjectName(QStringLiteral("SSTab2"));
    place(SSTab2, 60, 600, 5460, 1800);
    const QString tip = QStringLiteral("You can click here to change the Digital output status");

    // A row of lamps DO0.. on a tab.  Two outputs are named imgDO0, imgDO1
    // (imgDO01, imgDO11 on the power-on tab ...), four imgDO(0)..imgDO(3)
    // (imgDO1(0).. on the power-on tab ...).
    const int outputs = alarmOptions_.outputs;
    const int step = outputs > 2 ? 840 : 1440;
    auto lampRow = [&](QWidget* tab, const QString& suffix, std::vector<AlarmLamp*>& lamps) {
        for (int i = 0; i < outputs; ++i) {
            const QString caption = QStringLiteral("DO%1:").arg(i);
            controls::label(tab, tab->objectName() + caption.chopped(1), caption, 120 + i * step, 180, 495, 255);
            const QString name = outputs > 2 ? controls::indexed("imgDO" + suffix, i)
                                             : "imgDO" + QString::number(i) + suffix;
            lamps.push_back(new AlarmLamp(tab, name));
            place(lamps.back(), 600 + i * step + (outputs > 2 ? 0 : 60), 150, 330, 330);
        }
    };

    auto* live = new QWidget;
    live->setObjectName(QStringLiteral("tabDOStatus"));
    lampRow(live, QString(), imgDO);
    for (AlarmLamp* lamp : imgDO) {
        lamp->setEnabled(false);  // until the status loop has drawn them
        lamp->setToolTip(tip);
    }
    Label14 = controls::label(live, "Label14", "(low alarm)", outputs > 2 ? 60 : 360, 540, outputs > 2 ? 840 : 1095, 255);
    Label10 = controls::label(live, "Label10", "(high alarm)", outputs > 2 ? 900 : 1800, 540, outputs > 2 ? 900 : 1095, 255);
    Label14->hide();
    Label10->hide();
    cmdPoweron = controls::button(live, "cmdPoweron", "Power on value", 3480, 120, 1695, 330);
    cmdPoweron->setToolTip(QStringLiteral("You can lock the DO status on poweron value"));
    cmdSafe = controls::button(live, "cmdSafe", "Safe value", 3480, 540, 1695, 330);
    cmdSafe->setToolTip(QStringLiteral("You can lock the DO status on safe value"));
    Label6 = controls::label(live, "Label6", "Alarm status.....", 120, 960, 5100, 255);
    for (int i = 0; i < outputs; ++i)
        connect(imgDO[std::size_t(i)], &AlarmLamp::clicked, this, inTurn([this, i] { DoImageClick(i); }));
    connect(cmdPoweron, &QPushButton::clicked, this, inTurn([this] { PowerOnValueButton(); }));
    connect(cmdSafe, &QPushButton::clicked, this, inTurn([this] { SafeValueButton(); }));
    SSTab2->addTab(live, QStringLiteral("DO Status"));

    auto* powerOn = new QWidget;
    powerOn->setObjectName(QStringLiteral("tabPowerOnValue"));
    lampRow(powerOn, QStringLiteral("1"), imgDO1);
    controls::label(powerOn, alarmOptions_.powerOnNote, "The status will enable after power on", 120, 600, 4800, 255);
    SSTab2->addTab(powerOn, QStringLiteral("Power on Value"));

    auto* safe = new QWidget;
    safe->setObjectName(QStringLiteral("tabSafeValue"));
    lampRow(safe, QStringLiteral("2"), imgDO2);
    controls::label(safe, alarmOptions_.safeNote, "The status will enable after WDT on", 120, 600, 4800, 255);
    SSTab2->addTab(safe, QStringLiteral("Safe Value"));

    // Every click on the tabs redraws the stored values, whichever tab it picks.
    connect(SSTab2, &QTabWidget::tabBarClicked, this, inTurn([this] { DoTabClick(); }));
    connect(SSTab2, &QTabWidget::currentChanged, this, inTurn([this] { DoTabClick(); }));

    SSTab1->addTab(page, QStringLiteral("Digital I/O"));
}

void AIOAlarmSetup::buildAlarmTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabAlarm"));
    controls::label(page, "lblHighAlarm", "High Alarm:", 120, 180, 1095, 255);
    cmbHigh = controls::list(page, "cmbHigh", 1260, 150, 615, 330);
    txtHighAlarm = controls::textBox(page, "txtHighAlarm", "high alarm", 1920, 150, 1215, 300);
    cmdHighalarmSet = controls::button(page, "cmdHighalarmSet", "set", 3240, 150, 735, 330);
    controls::label(page, "lblLowAlarm", "Low Alarm:", 120, 600, 1095, 255);
    cmbLow = controls::list(page, "cmbLow", 1260, 570, 615, 330);
    txtLowAlarm = controls::textBox(page, "txtLowAlarm", "low alarm", 1920, 570, 1215, 300);
    cmdLowalarmSet = controls::button(page, "cmdLowalarmSet", "set", 3240, 570, 735, 330);
    // A sign the user picks is his value; otherwise only the limit read sets it.
    knownWhenUserSets(cmbHigh);
    knownWhenUserSets(cmbLow);

    chkMomentaryAlarm = new QCheckBox(QStringLiteral("Enable momentary alarm"), page);
    chkMomentaryAlarm->setObjectName(QStringLiteral("chkMomentaryAlarm"));
    place(chkMomentaryAlarm, 120, 1080, 2535, 255);
    chkLatchAlarm = new QCheckBox(QStringLiteral("Enable Latch alarm"), page);
    chkLatchAlarm->setObjectName(QStringLiteral("chkLatchAlarm"));
    place(chkLatchAlarm, 120, 1440, 2535, 255);

    alarmStatusLabels[0] = controls::label(page, "Label19(7)", "High Alarm status:", 2880, 1080, 1695, 255);
    imgHighAlarm = new AlarmLamp(page, "imgHighAlarm");
    place(imgHighAlarm, 4620, 1050, 330, 330);
    alarmStatusLabels[1] = controls::label(page, "Label19(8)", "Low Alarm status:", 2880, 1440, 1695, 255);
    imgLowAlarm = new AlarmLamp(page, "imgLowAlarm");
    place(imgLowAlarm, 4620, 1410, 330, 330);

    connect(chkMomentaryAlarm, &QCheckBox::toggled, this,
            [this](bool on) { takeTurn([this, on] { AlarmModeClick(chkMomentaryAlarm, on); }); });
    connect(chkLatchAlarm, &QCheckBox::toggled, this,
            [this](bool on) { takeTurn([this, on] { AlarmModeClick(chkLatchAlarm, on); }); });
    connect(cmdHighalarmSet, &QPushButton::clicked, this, inTurn([this] { AlarmSetButton(true); }));
    connect(cmdLowalarmSet, &QPushButton::clicked, this, inTurn([this] { AlarmSetButton(false); }));

    SSTab1->addTab(page, QStringLiteral("Alarm"));
}

void AIOAlarmSetup::buildLinearTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tabLinear"));
    chkLinearMapping = new QCheckBox(QStringLiteral("Enable Linear Mapping"), page);
    chkLinearMapping->setObjectName(QStringLiteral("chkLinearMapping"));
    place(chkLinearMapping, 120, 180, 2295, 255);
    Label16 = controls::label(page, "Label16", "AI value=(AI-SL)/(SH-SL)*(TH-TL)+TL", 2460, 180, 3135, 255);
    Label16->hide();
    controls::label(page, "lblSource", "Source", 600, 600, 1215, 255);
    controls::label(page, "lblTarget", "Target", 2400, 600, 1215, 255);
    controls::label(page, "lblLow", "Low:", 120, 960, 495, 255);
    controls::label(page, "lblHigh", "High:", 120, 1380, 495, 255);
    txtLowSource = controls::textBox(page, "txtLowSource", "SL", 600, 930, 1215, 300);
    txtHighSource = controls::textBox(page, "txtHighSource", "SH", 600, 1350, 1215, 300);
    txtLowTarget = controls::textBox(page, "txtLowTarget", "TL", 2400, 930, 1215, 300);
    txtHighTarget = controls::textBox(page, "txtHighTarget", "TH", 2400, 1350, 1215, 300);
    Command2 = controls::button(page, "Command2", "set", 3840, 1140, 735, 330);

    lblSLBuf = controls::hiddenLabel(this, "lblSLBuf", QString());
    lblSHBuf = controls::hiddenLabel(this, "lblSHBuf", QString());
    lblTLBuf = controls::hiddenLabel(this, "lblTLBuf", QString());
    lblTHBuf = controls::hiddenLabel(this, "lblTHBuf", QString());
    const char* const fields[] = {"SL", "SH", "TL", "TH"};
    for (int i = 0; i < 4; ++i)
        mappingFields[std::size_t(i)] = controls::hiddenLabel(this, fields[i], fields[i]);
    controls::hiddenLabel(this, "Label9", "linear mapping value for command:");

    connect(chkLinearMapping, &QCheckBox::toggled, this,
            [this](bool on) { takeTurn([this, on] { MappingEnableClick(on); }); });
    connect(Command2, &QPushButton::clicked, this, inTurn([this] { MappingSetButton(); }));

    SSTab1->addTab(page, QStringLiteral("Linear"));
}

// ---------------------------------------------------------------------------
// Activation: the configuration alone

void AIOAlarmSetup::readModule() { readConfiguration(configWaitMs()); }

void AIOAlarmSetup::activationSteps()
{
    // While the activation waits for the module nothing takes input: the
    // frame disables its buttons, this the boxes and lists and the panel.
    QList<QWidget*> held;
    for (QWidget* w : std::initializer_list<QWidget*>{txtname, cmbID, cmbBaudrate, cmbChecksum, extendPanel}) {
        if (w->isEnabledTo(this)) {
            held << w;
            w->setEnabled(false);
        }
    }
    const auto release = qScopeGuard([&held] {
        for (QWidget* w : held)
            w->setEnabled(true);
    });
    AioSetupDialog::activationSteps();
}

void AIOAlarmSetup::shownAgain()
{
    AioSetupDialog::shownAgain();
    // The lamps keep their pictures, but the outputs they show may be
    // another module's: no click writes them until the status loop has
    // painted this module's (a click writes every output).
    for (AlarmLamp* lamp : imgDO) {
        lamp->forget();
        lamp->setEnabled(false);
    }
    // Shown again for the module it read, the panel keeps what it read.
    if (isReported(panelValues()))
        return;
    // For another module: likewise the stored values (a store writes both,
    // so neither may be another module's); the lamps of their tabs keep what
    // they show.  The lists, limits and boxes keep what they show too, but
    // no Set takes them until this module's values are read into the panel.
    PP->setText(QStringLiteral("PP"));
    SS->setText(QStringLiteral("SS"));
    // A module without an LED display hid the group for its opening; this
    // opening asks its own module again.
    for (QWidget* w : ledGroupControls())
        w->show();
}

std::vector<QWidget*> AIOAlarmSetup::ledGroupControls() const
{
    return {optLed[1], optLed[2], Label1x[13], Label1_16, txtLED, cmdLEDSET, Shape1};
}

// ---------------------------------------------------------------------------
// Extend panel

std::span<const analog::InputRange> AIOAlarmSetup::alarmRanges() const { return alarm::voltageAlarmRanges(); }

QString AIOAlarmSetup::ledValueCommand(const QString& value) const { return protocol::SetLedValue(oldID, value); }

// The tabs stand for the panel's values in the record of what was reported.
const QObject* AIOAlarmSetup::panelValues() const { return SSTab1; }

bool AIOAlarmSetup::checkPanelRead()
{
    if (isReported(panelValues()))
        return true;
    Messages::error(this, QStringLiteral("Error message!"),
                    QStringLiteral("Sorry! The Extend panel still shows another module's values, "
                                   "please open the Extend panel again!"));
    return false;
}

std::optional<analog::TypeAndFormat> AIOAlarmSetup::extendedFields()
{
    if (!checkPanelRead())
        return std::nullopt;
    std::optional<analog::TypeAndFormat> fields =
        analog::encode(alarmRanges(), int(analog::dataFormatTexts(analog::ModelLine::Line17).size()),
                       alarmOptions_.modeList, cmbRANGE->currentIndex(), cmbDATAFORMAT->currentIndex(),
                       cmbRejection->currentIndex(), cmbMode->currentIndex(), cmbChecksum->currentIndex());
    if (!fields)
        Messages::error(this, QStringLiteral("Error message!"),
                        alarmOptions_.modeList
                            ? QStringLiteral("Sorry! Please choose the input range, data format, rejection and mode first!")
                            : QStringLiteral("Sorry! Please choose the input range, data format and rejection first!"));
    return fields;
}

bool AIOAlarmSetup::openExtendPanel()
{
    Label6->clear();
    setPanelWidth(alarmOptions_.wideWidth);
    fillAlarmLists();
    Label19_9->setVisible(alarmOptions_.headCaption);
    Text2->setVisible(alarmOptions_.headReading);
    readBackConfiguration();
    if (canSend()) {
        readExtendedSettings();
        // Close extend or Stop Detect during the reads' pause: no loop.
        if (isClosing() || !cmdLoopStop->isEnabled())
            return false;
    }
    markReported(panelValues());
    DoTabClick();
    return true;
}

void AIOAlarmSetup::clearExtendLists()
{
    AioSetupDialog::clearExtendLists();
    cmbHigh->clear();
    cmbLow->clear();
    Text2->hide();
    Label19_9->hide();
}

void AIOAlarmSetup::fillAlarmLists()
{
    clearExtendLists();
    for (const analog::InputRange& r : alarmRanges())
        cmbRANGE->addItem(r.text);
    cmbDATAFORMAT->addItems(analog::dataFormatTexts(analog::ModelLine::Line17));
    cmbRejection->addItems({QStringLiteral("60Hz"), QStringLiteral("50Hz")});
    if (alarmOptions_.modeList)
        cmbMode->addItems(analog::modeTexts());
    for (QComboBox* c : {cmbRANGE, cmbDATAFORMAT, cmbRejection, cmbMode})
        c->setCurrentIndex(-1);
    cmbHigh->addItems({QStringLiteral("+"), QStringLiteral("-")});
    cmbHigh->setCurrentIndex(0);
    cmbLow->addItems({QStringLiteral("+"), QStringLiteral("-")});
    cmbLow->setCurrentIndex(-1);
    // The lists' first choice is no sign of the module's.
    markUnknown(cmbHigh);
    markUnknown(cmbLow);
}

void AIOAlarmSetup::readBackConfiguration()
{
    const std::span<const analog::InputRange> rows = alarmRanges();
    const QString tt = mid(config(), 4, 2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].code != tt)
            continue;
        cmbRANGE->setCurrentIndex(int(i));
        lblType->setText(rows[i].unit);
        lblrange->setText(rows[i].pattern);
    }
    const QString format = charAt(config(), 9);
    if (format == QLatin1String("0")) {
        cmbDATAFORMAT->setCurrentIndex(0);
    } else if (format == QLatin1String("1")) {
        cmbDATAFORMAT->setCurrentIndex(1);
        lblType->setText(QStringLiteral("%"));
    } else if (format == QLatin1String("2")) {
        cmbDATAFORMAT->setCurrentIndex(2);
        lblType->clear();
    }
    auto pick = [](QComboBox* list, const QString& bit) {
        if (bit == QLatin1String("0") || bit == QLatin1String("1"))
            list->setCurrentIndex(bit.toInt());
    };
    pick(cmbRejection, dataFormatBit(7));
    if (alarmOptions_.modeList)
        pick(cmbMode, dataFormatBit(5));
}

void AIOAlarmSetup::readExtendedSettings()
{
    readLedSource();
    if (!waitMs(100) || !cmdLoopStop->isEnabled())
        return;
    readAlarmLimits();
    readPowerOnSafeValues();
    if (alarmOptions_.linearMapping)
        readMapping();
}

void AIOAlarmSetup::readLedSource()
{
    const QString reply = exchangeUntilCr(protocol::ReadLedSource(oldID), protocol::LedSourceReply());
    // No source in reply (none came, or a refusal): the module has no display.
    const QString source = reply.startsWith(u'!') ? charAt(reply, 4) : QString();
    if (source.isEmpty()) {
        // No display: the group goes for the rest of this opening.
        for (QWidget* w : ledGroupControls())
            w->hide();
        return;
    }
    if (source != QLatin1String("1") && source != QLatin1String("2"))
        return;  // no option for that source: the group stays as it is
    setFillingFromModule(true);
    optLed[source.toInt()]->setChecked(true);
    setFillingFromModule(false);
}

void AIOAlarmSetup::readAlarmLimits()
{
    struct Limit {
        QString command;
        QComboBox* sign;
        QLineEdit* box;
        QLineEdit* buffer;
    };
    const Limit limits[] = {{protocol::ReadHighAlarm(oldID), cmbHigh, txtHighAlarm, txtHighBuffer},
                            {protocol::ReadLowAlarm(oldID), cmbLow, txtLowAlarm, txtLowBuffer}};
    // A limit is a sign and six characters in any range's pattern: one
    // written in another range stays as it was written.
    const ReplyForm form = protocol::AlarmLimitReply();
    for (const Limit& l : limits) {
        // A limit the module does not tell reads as "-" and empty.
        const QString reply = exchangeUntilCr(l.command, form);
        const bool told = reply.startsWith(u'!');
        const QString sign = told ? charAt(reply, 4) : QString();
        l.sign->setCurrentIndex(sign == QLatin1String("+") ? 0 : 1);
        l.box->setText(told ? mid(reply, 5, 6) : QString());
        l.buffer->setText(l.box->text());
        // The "-" of a limit the module did not tell is no sign of its: the
        // Set asks for one until the user picks it.
        markReported(l.sign, told);
    }
}

void AIOAlarmSetup::readPowerOnSafeValues()
{
    // Both values from one reply of its whole form, or neither is known.
    const QString reply = exchangeUntilCr(protocol::ReadPowerOnSafeDo(oldID), protocol::PowerOnSafeDoReply());
    const bool told = reply.startsWith(u'!');
    auto code = [told](const QString& field) {
        if (!told)
            return QString();
        return field == QLatin1String("  ") ? QStringLiteral("00") : field;
    };
    PP->setText(code(mid(reply, 4, 2)));
    SS->setText(code(mid(reply, 6, 2)));
}

// ---------------------------------------------------------------------------
// AI status loop

void AIOAlarmSetup::statusPass() { GetAIOFrom6412(); }

void AIOAlarmSetup::GetAIOFrom6412()
{
    if (!AIstatus->isEnabled())
        return;

    // Each value counts only from a reply of its whole form; anything else
    // (none came, a refusal) leaves what it shows as it is.
    const std::optional<QString> value =
        protocol::AnalogReadingField(exchangeUntilCr(protocol::ReadAnalogInput(oldID), protocol::AnalogReadingReply()));
    if (value) {
        txtAI->setText(*value + lblType->text());
        Text2->setText(txtAI->text());
        txtAI1->setText(QString::number(leadingNumber(*value)));
        // A frame of another's coming later leaves the unit alone.
        forgetWhenDoubted([this] {
            txtAI->setText(lblType->text());
            Text2->setText(txtAI->text());
            txtAI1->clear();
        });
    }

    const QString counter = exchangeUntilCr(protocol::ReadEventCounter(oldID), protocol::EventCounterReply());
    if (counter.startsWith(u'!'))
        txtCounter->setText(QString::number(static_cast<long long>(leadingNumber(mid(counter, 4, 5)))));

    const QString state = exchangeUntilCr(protocol::ReadDioAlarmState(oldID), protocol::DioAlarmStateReply());
    if (!state.startsWith(u'!'))
        return;  // nothing usable: lamps and alarm mode stay as they are
    // The module's own frame of the form right behind the reply shows that
    // the reply may have been another command's late one (the event count,
    // "!AA" and five digits, later than the bound): the lamps show nothing
    // of it, and take no click, until the next read.  The lamps are lit only
    // once the line has been looked at behind the reply: by the next pass's
    // first exchange, whose reply comes after such a frame would have (so
    // the pass waits for nothing and the lamps show one exchange later), or
    // before a click and where the loop stops.  No lamp ever shows such a
    // frame's digits, and no click starts from them.
    const auto forgetLamps = [this] {
        for (AlarmLamp* lamp : imgDO) {
            lamp->unpaint();
            lamp->setEnabled(false);
        }
        for (AlarmLamp* lamp : {imgDI, imgHighAlarm, imgLowAlarm})
            lamp->unpaint();
    };
    forgetWhenDoubted(forgetLamps);
    showWhenLookedBehind([this, state] { showAlarmState(state); });
}

void AIOAlarmSetup::showAlarmState(const QString& state)
{
    alarm::paintOutputs(imgDO, mid(state, 5, 2));
    // The lamps take clicks once all show the module's outputs: a click
    // writes them all.
    const bool drawn = !alarm::outputsCode(imgDO).isEmpty();
    for (AlarmLamp* lamp : imgDO)
        lamp->setEnabled(drawn);
    const QString input = mid(state, 7, 2);
    if (input.size() == 2 && isHexText(input))
        imgDI->paint(input != QLatin1String("00"));
    const QString mode = charAt(state, 4);
    if (mode == QLatin1String("0")) {
        setFromModule(chkMomentaryAlarm, false);
        setFromModule(chkLatchAlarm, false);
        for (QWidget* w : std::initializer_list<QWidget*>{alarmStatusLabels[0], alarmStatusLabels[1], imgHighAlarm,
                                                          imgLowAlarm})
            w->hide();
        imgHighAlarm->paint(false);
        imgLowAlarm->paint(false);
    } else if (mode == QLatin1String("1") || mode == QLatin1String("2")) {
        setFromModule(chkMomentaryAlarm, mode == QLatin1String("1"));
        setFromModule(chkLatchAlarm, mode == QLatin1String("2"));
        // DO1 is the high-alarm output, DO0 the low-alarm one.
        imgHighAlarm->copyFrom(*imgDO[1]);
        imgLowAlarm->copyFrom(*imgDO[0]);
    }
}

void AIOAlarmSetup::setFromModule(QCheckBox* box, bool checked)
{
    if (box->isChecked() == checked)
        return;
    const bool was = fillingFromModule();
    setFillingFromModule(true);
    box->setChecked(checked);
    setFillingFromModule(was);
}

// ---------------------------------------------------------------------------
// Alarm modes, limits, event counter

void AIOAlarmSetup::applyAlarmLayout(bool on)
{
    const QString note = alarmOptions_.alarmNote.isEmpty() ? alarmOnNote() : alarmOptions_.alarmNote;
    Label6->setText(on ? note : QString());
    Label10->setVisible(on);
    Label14->setVisible(on);
    cmdPoweron->setVisible(!on);
    cmdSafe->setVisible(!on);
    for (QWidget* w :
         std::initializer_list<QWidget*>{alarmStatusLabels[0], alarmStatusLabels[1], imgHighAlarm, imgLowAlarm})
        w->setVisible(on);
}

std::vector<QWidget*> AIOAlarmSetup::alarmDisplayControls() const
{
    return {Label10, Label14, cmdPoweron, cmdSafe, alarmStatusLabels[0], alarmStatusLabels[1], imgHighAlarm,
            imgLowAlarm};
}

AIOAlarmSetup::AlarmView AIOAlarmSetup::alarmView() const
{
    AlarmView v;
    v.momentary = chkMomentaryAlarm->isChecked();
    v.latch = chkLatchAlarm->isChecked();
    v.note = Label6->text();
    for (QWidget* w : alarmDisplayControls())
        v.shown.push_back(!w->isHidden());
    return v;
}

void AIOAlarmSetup::showAlarmView(const AlarmView& view)
{
    for (auto [box, checked] : {std::pair{chkMomentaryAlarm, view.momentary}, std::pair{chkLatchAlarm, view.latch}}) {
        const QSignalBlocker block(box);
        box->setChecked(checked);
    }
    Label6->setText(view.note);
    const std::vector<QWidget*> controls = alarmDisplayControls();
    for (std::size_t i = 0; i < controls.size() && i < view.shown.size(); ++i)
        controls[i]->setVisible(view.shown[i]);
}

void AIOAlarmSetup::AlarmModeClick(QCheckBox* box, bool checked)
{
    QCheckBox* partner = box == chkLatchAlarm ? chkMomentaryAlarm : chkLatchAlarm;
    if (fillingFromModule()) {
        // The module's own mode: the window follows it, nothing is written back.
        if (checked && partner->isChecked()) {
            const QSignalBlocker block(partner);
            partner->setChecked(false);
        }
        applyAlarmLayout(checked);
        return;
    }
    // What the window showed before the click; a state read since and not
    // shown yet never sets the boxes over it.
    forgetHeldValue();
    AlarmView before = alarmView();
    (box == chkLatchAlarm ? before.latch : before.momentary) = !checked;
    ExchangeScope scope(*this);
    if (!scope || isClosing()) {
        // Another exchange runs: the click is not taken.
        showAlarmView(before);
        return;
    }
    AlarmView undo = before;
    if (checked && partner->isChecked()) {
        // The module leaves the other mode first.
        {
            const QSignalBlocker block(partner);
            partner->setChecked(false);
        }
        if (!writeShown(protocol::DisableAlarm(oldID), [&] { showAlarmView(before); }))
            return;
        // The module took it: from here on it holds no alarm.
        applyAlarmLayout(false);
        undo = alarmView();
        (box == chkLatchAlarm ? undo.latch : undo.momentary) = false;
    }
    const QString command = !checked                ? protocol::DisableAlarm(oldID)
                            : box == chkLatchAlarm ? protocol::EnableLatchAlarm(oldID)
                                                   : protocol::EnableMomentaryAlarm(oldID);
    // The alarm display follows the mode once the module holds it.
    if (writeShown(command, [&] { showAlarmView(undo); }))
        applyAlarmLayout(checked);
}

const analog::InputRange* AIOAlarmSetup::selectedRange() const
{
    const std::span<const analog::InputRange> rows = alarmRanges();
    const int row = cmbRANGE->currentIndex();
    return row >= 0 && row < int(rows.size()) ? &rows[std::size_t(row)] : nullptr;
}

const analog::InputRange* AIOAlarmSetup::configuredRange() const
{
    for (const analog::InputRange& r : alarmRanges())
        if (r.code == typeCode())
            return &r;
    return nullptr;
}

void AIOAlarmSetup::AlarmSetButton(bool high)
{
    ExchangeScope scope(*this);
    if (isClosing() || !scope || !checkPanelRead())
        return;
    // Without a range there are no limits to check against.
    const analog::InputRange* chosen = limitRange();
    if (!chosen)
        return;
    QComboBox* sign = high ? cmbHigh : cmbLow;
    QLineEdit* box = high ? txtHighAlarm : txtLowAlarm;
    QLineEdit* buffer = high ? txtHighBuffer : txtLowBuffer;
    const analog::InputRange& range = *chosen;
    if (sign->currentIndex() < 0 || !isReported(sign)) {
        Messages::error(this, QStringLiteral("Error message!"),
                        QStringLiteral("Sorry! Please choose the sign of the alarm value first!"));
        return;
    }
    const std::optional<QString> value = alarm::limitText(range, sign->currentText(), box->text());
    if (!value) {
        Messages::error(this, QStringLiteral("Error message!"), range.message);
        box->setText(buffer->text());
        return;
    }
    box->setText(value->mid(1));  // the entry as it is sent, without its sign
    if (!canSend())
        return;
    QString reply;
    try {
        reply = exchangeUntilCr(high ? protocol::SetHighAlarm(oldID, *value) : protocol::SetLowAlarm(oldID, *value),
                                ReplyForm::ack());
    } catch (const PortError&) {
        portLost();
        return;
    }
    if (!judgeWriteReply(reply, QString()))
        return;  // the panel stays open and keeps reading
    Messages::info(this, QStringLiteral("Note!"), alarmOptions_.limitSetText);
    if (!alarmOptions_.limitSetCloses)
        return;  // the panel stays open and keeps reading
    stopLoop();
    hide();
    closeDialog();
}

void AIOAlarmSetup::EventCounterClearButton()
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (scope)
        sendUserCommand(protocol::ClearEventCounter(oldID));
}

// ---------------------------------------------------------------------------
// Digital outputs, power-on and safe values

void AIOAlarmSetup::DoImageClick(int output)
{
    // The watchdog question, and the activation it asks for, come before the
    // outputs are written.
    if (!askWatchdogBeforeWrite())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    if (output < 0 || output >= int(imgDO.size()))
        return;
    // The outputs not known yet: a write would guess the others.
    const auto known = [this] {
        return std::all_of(imgDO.begin(), imgDO.end(), [](const AlarmLamp* l) { return l->isEnabled(); });
    };
    if (!known())
        return;
    // A frame come since the lamps were painted may have made them unknown.
    lookAtLine();
    if (!known()) {
        Messages::error(this, QStringLiteral("Error message!"),
                        QStringLiteral("Sorry! The state of the outputs is unknown, nothing was sent!"));
        return;
    }
    int outputs = 0;
    for (std::size_t i = 0; i < imgDO.size(); ++i)
        outputs |= imgDO[i]->isOn() ? 1 << i : 0;
    AlarmLamp* lamp = imgDO[std::size_t(output)];
    const bool on = !lamp->isOn();
    outputs ^= 1 << output;
    if (!canSend())
        return;
    // Every pair is written on every click, DO0 and DO1 first, whatever the
    // module made of the pair before; each reply is judged on its own.  The
    // lamp shows its new state once the module has acknowledged the pair
    // that carries it.
    QStringList notTaken;  // the replies of the pairs the module did not take
    try {
        for (int pair = 0; 2 * pair + 1 < int(imgDO.size()); ++pair) {
            const QString code = QString::number(pair) + QString::number((outputs >> (2 * pair)) & 3);
            const QString reply =
                exchangeUntilCr(protocol::SetDigitalOutputPair(oldID, code), protocol::DigitalOutputAck());
            if (reply.isEmpty() || reply.startsWith('?'))
                notTaken << reply;
            else if (pair == output / 2)
                lamp->paint(on);
        }
    } catch (const PortError&) {
        portLost();
        return;
    }
    // Once the writes are done: a refusal and a silence are told, each once.
    bool refusalTold = false;
    bool silenceTold = false;
    for (const QString& reply : notTaken) {
        bool& told = reply.startsWith('?') ? refusalTold : silenceTold;
        if (!told)
            judgeWriteReply(reply, QString());
        told = true;
    }
}

void AIOAlarmSetup::storeOutputs(QLabel* target)
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    QString pp = PP->text();
    QString ss = SS->text();
    const QString code = alarm::outputsCode(imgDO);
    if (!code.isEmpty())
        (target == PP ? pp : ss) = code;
    // Both values always go together: without the other one known, the
    // command would carry a value the module never had, and both stay as
    // they were.
    const int outputs = int(imgDO.size());
    if (!alarm::isOutputsCode(pp, outputs) || !alarm::isOutputsCode(ss, outputs)) {
        Messages::error(this, QStringLiteral("Error message!"),
                        QStringLiteral("Sorry! The power on and safe values could not be read from the module, "
                                       "please open the Extend panel again!"));
        return;
    }
    // The labels (and the tabs that show them) take the values once the
    // module has stored them.
    if (!writeShown(protocol::SetPowerOnSafeDo(oldID, pp, ss), [] {}))
        return;
    PP->setText(pp);
    SS->setText(ss);
}

void AIOAlarmSetup::DoTabClick()
{
    alarm::paintOutputs(imgDO1, PP->text());
    alarm::paintOutputs(imgDO2, SS->text());
}

// ---------------------------------------------------------------------------
// Linear mapping

void AIOAlarmSetup::readMapping()
{
    // The values count only from a reply of its whole form: "!AA" and two
    // fields of a sign and six characters.
    const QString source =
        exchangeUntilCr(protocol::ReadMappingSource(oldID, alarmOptions_.mappingForm), protocol::MappingValuesReply());
    if (source.startsWith(u'!')) {
        txtLowSource->setText(mid(source, 4, 7));
        txtHighSource->setText(mid(source, 11, 7));
        lblSLBuf->setText(txtLowSource->text());
        lblSHBuf->setText(txtHighSource->text());
    } else {
        // A module that does not tell its mapping cannot switch it: the box
        // stays off for the rest of this opening.
        chkLinearMapping->setEnabled(false);
    }
    const QString target =
        exchangeUntilCr(protocol::ReadMappingTarget(oldID, alarmOptions_.mappingForm), protocol::MappingValuesReply());
    if (target.startsWith(u'!')) {
        txtLowTarget->setText(mid(target, 4, 7));
        txtHighTarget->setText(mid(target, 11, 7));
        lblTLBuf->setText(txtLowTarget->text());
        lblTHBuf->setText(txtHighTarget->text());
    }
    const QString enable =
        exchangeUntilCr(protocol::ReadMappingEnable(oldID, alarmOptions_.mappingForm), protocol::MappingEnableReply());
    if (!enable.startsWith(u'!'))
        return;  // no state in the reply: the tab stays as it is
    const QString state = charAt(enable, 4);
    const bool on = state != QLatin1String("0");
    setFromModule(chkLinearMapping, on);
    Command2->setEnabled(!on);
    Label16->setVisible(on);
}

void AIOAlarmSetup::MappingEnableClick(bool checked)
{
    // While the mapping is on, its values cannot be set.
    auto showMapping = [this](bool on) {
        Command2->setEnabled(!on);
        Label16->setVisible(on);
    };
    if (fillingFromModule()) {
        showMapping(checked);
        return;
    }
    auto undo = [&] {
        const QSignalBlocker block(chkLinearMapping);
        chkLinearMapping->setChecked(!checked);
        showMapping(!checked);
    };
    if (writeShownAlone(protocol::SetMappingEnable(oldID, checked, alarmOptions_.mappingForm), undo))
        showMapping(checked);
}

void AIOAlarmSetup::MappingSetButton()
{
    ExchangeScope scope(*this);
    if (isClosing() || !scope || !checkPanelRead())
        return;
    // Without a range chosen there is nothing to check the source against.
    const analog::InputRange* chosen = selectedRange();
    if (!chosen)
        return;
    const analog::InputRange& range = *chosen;
    // The source is written in the pattern of the module's range; before the
    // module told its range, in the pattern of the range chosen.  Strict
    // mapping writes and checks it by the chosen range alone, so that every
    // field keeps its width.
    const QString pattern =
        (alarmOptions_.strictMapping || lblrange->text().isEmpty()) ? range.pattern : lblrange->text();
    const std::optional<QString> sl = alarm::mappingSourceField(txtLowSource->text(), pattern);
    const std::optional<QString> sh = alarm::mappingSourceField(txtHighSource->text(), pattern);
    const std::optional<QString> tl = alarm::mappingTargetField(txtLowTarget->text());
    const std::optional<QString> th = alarm::mappingTargetField(txtHighTarget->text());
    const std::optional<QString> prepared[] = {sl, sh, tl, th};
    for (int i = 0; i < 4; ++i)
        mappingFields[std::size_t(i)]->setText(prepared[i].value_or(QString()));

    auto refuse = [this](const QString& text, QLineEdit* low, QLabel* lowBuf, QLineEdit* high, QLabel* highBuf) {
        Messages::error(this, QStringLiteral("Error message!"), text);
        low->setText(lowBuf->text());
        high->setText(highBuf->text());
    };
    auto value = [](const std::optional<QString>& f) { return leadingNumber(*f); };
    if (sl && sh && value(sh) <= value(sl)) {
        refuse(QStringLiteral("Sorry! The Source High value must greater than Source Low value."), txtLowSource,
               lblSLBuf, txtHighSource, lblSHBuf);
        return;
    }
    auto inRange = [&](const std::optional<QString>& f, double low, double high) {
        return f && value(f) >= low && value(f) <= high;
    };
    if (!inRange(sl, range.low, range.high) || !inRange(sh, range.low, range.high)) {
        refuse(range.message, txtLowSource, lblSLBuf, txtHighSource, lblSHBuf);
        return;
    }
    if (!inRange(tl, -19999, 19999) || !inRange(th, -19999, 19999)) {
        refuse(QStringLiteral("Sorry! The Target value is out of range, please fix it to -19999 ~ +19999"),
               txtLowTarget, lblTLBuf, txtHighTarget, lblTHBuf);
        return;
    }
    if (!canSend())
        return;
    try {
        if (!judgeWriteReply(
                exchangeUntilCr(protocol::SetMappingSource(oldID, *sl, *sh, alarmOptions_.mappingForm), ReplyForm::ack()),
                QString()))
            return;
        if (!waitMs(200))
            return;
        if (!judgeWriteReply(
                exchangeUntilCr(protocol::SetMappingTarget(oldID, *tl, *th, alarmOptions_.mappingForm), ReplyForm::ack()),
                QString()))
            return;
    } catch (const PortError&) {
        portLost();
        return;
    }
    Messages::info(this, QStringLiteral("Note!"), QStringLiteral("You successfully changed the configuration settings!"));
    stopLoop();
    hide();
    closeDialog();
}

// ---------------------------------------------------------------------------
// LED display

void AIOAlarmSetup::setLedBoxEnabled(bool on)
{
    txtLED->setEnabled(on);
    cmdLEDSET->setEnabled(on);
}

void AIOAlarmSetup::LedSourceClick(int index)
{
    if (fillingFromModule()) {
        ledChoice_ = index;
        setLedBoxEnabled(index == 2);
        return;
    }
    // The options go back to the source last read or written.
    auto undo = [this, index] {
        setFillingFromModule(true);
        if (ledChoice_ == 1 || ledChoice_ == 2) {
            optLed[ledChoice_]->setChecked(true);
        } else {
            optLed[index]->setAutoExclusive(false);
            optLed[index]->setChecked(false);
            optLed[index]->setAutoExclusive(true);
        }
        setFillingFromModule(false);
    };
    // The options may still show what another module's panel read.
    if (!isReported(panelValues())) {
        undo();
        checkPanelRead();
        return;
    }
    if (!writeShownAlone(protocol::SetLedSource(oldID, index), undo))
        return;
    ledChoice_ = index;
    setLedBoxEnabled(index == 2);
}

void AIOAlarmSetup::LedSetButton()
{
    if (isClosing() || !txtLED->isEnabled())
        return;
    ExchangeScope scope(*this);
    if (!scope || !checkPanelRead())
        return;
    const std::optional<QString> value = alarm::ledHostValue(txtLED->text());
    if (!value) {
        Messages::error(this, QStringLiteral("Error message!"), analog::kLedRangeMessage);
        txtLED->clear();
        return;
    }
    txtLED->setText(*value);
    sendUserCommand(ledValueCommand(*value));
}

}  // namespace zr
