#include "dialogs/analog/excitation/ExcitationDialog.h"

#include "catalogue/Formats.h"
#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "platform/Messages.h"
#include "protocol/Excitation.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <cmath>
#include <vector>

namespace zr {

namespace excitation {

std::span<const analog::InputRange> inputRanges()
{
    // The 6411's millivolt, volt and current rows 00..06 (limits, patterns,
    // messages), under the excitation modules' own list texts.
    static const std::vector<analog::InputRange> rows = [] {
        const char* const texts[] = {
            "-15 ~ +15mV", "-50 ~ +50mV", "-100 ~ +100mV", "-500 ~ +500mV", "-1 ~ +1V", "-2.5  ~ +2.5V", "-20  ~ +20mA",
        };
        const std::span<const analog::InputRange> base = alarm::millivoltAlarmRanges();
        std::vector<analog::InputRange> v;
        for (std::size_t i = 0; i < std::size(texts) && i < base.size(); ++i) {
            v.push_back(base[i]);
            v.back().text = QString::fromLatin1(texts[i]);
        }
        return v;
    }();
    return rows;
}

std::optional<int> sliderPosition(const QString& reading)
{
    const std::optional<double> volts = parseNumber(reading);
    if (!volts)
        return std::nullopt;
    const double whole = roundHalfEven(*volts, 0);
    if (!(whole >= 0 && whole <= 10))
        return std::nullopt;
    return int(whole);
}

QString voltageText(int position) { return FormatDot(position, QStringLiteral("+00.000")); }

}  // namespace excitation

// ---------------------------------------------------------------------------
// Construction

ExcitationDialog::AlarmOptions ExcitationDialog::excitationOptions(const QString& ownerName, const QString& caption,
                                                                   bool linearMapping, int wideWidth)
{
    AlarmOptions o;
    o.ownerName = ownerName;
    o.caption = caption;
    o.limitSetText = QStringLiteral("You already change the configuration!");
    o.linearMapping = linearMapping;
    o.outputs = 4;
    o.wideWidth = wideWidth;
    o.clientHeight = 4530;
    o.modeList = false;
    o.limitSetCloses = false;
    o.mappingForm = protocol::MappingForm::At;
    o.strictMapping = true;
    o.alarmNote = QStringLiteral("Alarm already enable, so the DO0,DO1 status can't be change...");
    // The copy of the reading is kept up to date but not shown: the
    // "Analog I/O" tab shows the reading.
    o.headReading = false;
    return o;
}

ExcitationDialog::ExcitationDialog(Host& host, const AlarmOptions& options, QWidget* parent)
    : AIOAlarmSetup(host, options, parent)
{
    setModbusPostSendOnExit(false);

    // The label at the head of the panel names the input channel (where a
    // dialog shows it).
    lblAIChannel = Label19_9;
    lblAIChannel->setObjectName(QStringLiteral("lblAIChannel"));
    lblAIChannel->setText(QStringLiteral("Analog Input Channel :"));
    controls::place(lblAIChannel, 120, 1230, 2415, 255);
    controls::place(Text2, 2580, 1200, 1815, 300);

    // The window is lower than the alarm design's: the tabs and the bottom
    // row move up.
    controls::place(SSTab1, 120, 1560, 5655, 2445);
    controls::place(cmdStopDetect, 120, 4080, 1575, 375);
    controls::place(Command1, 2160, 4080, 1575, 375);
    controls::place(cmdextralexit, 4080, 4080, 1695, 375);

    layoutAnalogTab();
    layoutDigitalTab();
}

ExcitationDialog::~ExcitationDialog() = default;

void ExcitationDialog::layoutAnalogTab()
{
    SSTab1->setTabText(0, QStringLiteral("Analog I/O"));
    QWidget* page = txtAI->parentWidget();

    // "AI Status:", then the reading behind its caption "AI:".
    controls::label(page, "lblAIStatus", "AI Status:", 120, 60, 975, 255);
    if (auto* caption = page->findChild<QLabel*>(QStringLiteral("lblAIValue"))) {
        caption->setText(QStringLiteral("AI:"));
        controls::place(caption, 1140, 60, 375, 255);
    }
    controls::place(txtAI, 1560, 30, 1815, 300);

    // The LED group, made lower to leave room for the excitation output.
    controls::place(Shape1, 60, 390, 5460, 900);
    controls::place(Label1x[13], 180, 420, 1215, 255);
    controls::place(optLed[2], 300, 705, 1455, 255);
    controls::place(Label1_16, 1860, 705, 1575, 255);
    controls::place(txtLED, 3480, 675, 975, 300);
    controls::place(cmdLEDSET, 4560, 660, 735, 330);
    controls::place(optLed[1], 300, 1005, 1695, 255);

    // The excitation output: the slider between its marks "0" and "10".
    controls::label(page, "Label1(17)", "Excitation Volt Output:", 120, 1380, 1995, 255);
    Slider1 = new QSlider(Qt::Horizontal, page);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setRange(0, 10);
    Slider1->setPageStep(1);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setTickInterval(1);
    // The module is written once the user lets the slider go.
    Slider1->setTracking(false);
    controls::place(Slider1, 2400, 1350, 1515, 330);
    QLabel* low = controls::label(page, "Label1(18)", "0", 2160, 1380, 195, 255);
    low->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls::label(page, "Label1(19)", "10", 3960, 1380, 255, 255);
    lblAO = controls::label(page, "lblAO", "+00.000", 4320, 1380, 795, 255);
    controls::label(page, "Label1(20)", "V", 5160, 1380, 195, 255);
    controls::label(page, "Label1(21)", "Set the value to start-up voltage", 120, 1770, 3375, 255);
    Command3 = controls::button(page, "Command3", "set", 3600, 1740, 735, 330);

    connect(Slider1, &QSlider::valueChanged, this, [this](int p) { SliderChange(p); });
    connect(Command3, &QPushButton::clicked, this, inTurn([this] { StartupVoltageButton(); }));
    // Nothing to step from until the module's voltage is read.
    showExcitationKnown();
}

void ExcitationDialog::showExcitationKnown()
{
    const bool known = isReported(Slider1);
    Slider1->setEnabled(known);
    Command3->setEnabled(known);
}

void ExcitationDialog::layoutDigitalTab()
{
    QWidget* page = imgDI->parentWidget();

    // "DI Status:", the lamp behind its caption "DI:", then the event counter.
    controls::label(page, "lblDIStatus", "DI Status:", 120, 60, 975, 255);
    if (auto* caption = page->findChild<QLabel*>(QStringLiteral("lblDI")))
        controls::place(caption, 1140, 60, 375, 255);
    controls::place(imgDI, 1560, 15, 330, 330);
    if (auto* caption = page->findChild<QLabel*>(QStringLiteral("lblCounter")))
        controls::place(caption, 2040, 60, 1335, 255);
    controls::place(txtCounter, 3420, 30, 1215, 300);
    controls::place(cmdClearEventcounter, 4740, 15, 735, 330);
    controls::place(SSTab2, 60, 420, 5460, 1650);
}

// ---------------------------------------------------------------------------
// Design hooks

std::span<const analog::InputRange> ExcitationDialog::alarmRanges() const { return excitation::inputRanges(); }

void ExcitationDialog::readExtendedSettings()
{
    AIOAlarmSetup::readExtendedSettings();
    // Close extend or Stop Detect during the reads' pause: nothing more.
    if (isClosing() || !cmdLoopStop->isEnabled())
        return;
    readExcitationVoltage();
    readAfterExcitation();
}

// A refused or unanswered Setting keeps the dialog, so that the user can try again.
void ExcitationDialog::settingRefused() { ModuleDialog::settingRefused(); }

void ExcitationDialog::shownAgain()
{
    AIOAlarmSetup::shownAgain();
    // Shown for another module, the voltage shown is that module's.
    showExcitationKnown();
}

// ---------------------------------------------------------------------------
// Excitation output

void ExcitationDialog::readExcitationVoltage()
{
    const QString reply = exchangeUntilCr(protocol::ReadExcitationVoltage(oldID), protocol::ExcitationVoltageReply());
    // The voltage counts only as the whole field: a digit lost or a
    // character too many is no voltage, whatever its digits say.
    const std::optional<QString> field = protocol::ExcitationVoltageField(reply);
    const std::optional<int> position = field ? excitation::sliderPosition(*field) : std::nullopt;
    if (!position) {
        // No usable reading: the slider and its label stay as they are, and
        // nothing is written or stepped from them.
        markUnknown(Slider1);
        showExcitationKnown();
        return;
    }
    {
        // The module's own voltage is not written back.
        const QSignalBlocker block(Slider1);
        Slider1->setValue(*position);
    }
    sliderShown_ = *position;
    lblAO->setText(*field);
    markReported(Slider1);
    showExcitationKnown();
}

void ExcitationDialog::SliderChange(int)
{
    // Each step (key, wheel notch, click on the track; a drag once let go)
    // moves the slider at once; the write of the voltage shown follows when
    // no exchange runs, steps made meanwhile merged into it.
    requestStepWrite(Slider1, [this] { writeSliderShown(); });
}

void ExcitationDialog::writeSliderShown()
{
    auto undo = [this] {
        const QSignalBlocker block(Slider1);
        Slider1->setValue(sliderShown_);
    };
    // No step from a voltage this module did not report.
    if (!isReported(Slider1)) {
        undo();
        return;
    }
    const int position = Slider1->value();
    if (position == sliderShown_)
        return;
    // The label shows a voltage once the module has taken it.
    const QString volts = excitation::voltageText(position);
    if (!writeShownAlone(protocol::SetExcitationVoltage(oldID, volts), undo))
        return;
    sliderShown_ = position;
    lblAO->setText(volts);
}

void ExcitationDialog::StartupVoltageButton()
{
    // The module stores the voltage it holds: only once that was read.
    if (isClosing() || !isReported(Slider1))
        return;
    ExchangeScope scope(*this);
    if (scope)
        sendUserCommand(protocol::StoreExcitationStartup(oldID));
}

}  // namespace zr
