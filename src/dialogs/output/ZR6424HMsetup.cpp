#include "dialogs/output/ZR6424HMsetup.h"

#include "catalogue/Formats.h"
#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "protocol/Common.h"
#include "protocol/Output.h"
#include "protocol/ReplyFields.h"
#include "settings/Host.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

namespace zr {

namespace {

constexpr int kSlewEntries = 16;
constexpr auto kRanges = output::RangeSet::FourOutputH;

AnalogOutputDialog::Options options6424HM()
{
    AnalogOutputDialog::Options o;
    o.ownerName = QStringLiteral("ZR6424HMsetup");
    o.channels = 4;
    o.perChannelLists = true;
    o.dataFormatList = false;
    o.clientHeightTwips = 5760;
    o.narrowWidth = 4050;
    o.wideWidth = 14115;
    o.closedWidth = 4050;
    o.startDetect = true;
    o.protocolRow = true;
    o.postSendOnExit = true;
    return o;
}

// Places a control of the Extend panel by its window coordinates (twips).
template <class W>
W* at(W* w, int left, int top, int width, int height)
{
    placeTwips(w, left - 3960, top, width, height);
    return w;
}

}  // namespace

ZR6424HMsetup::ZR6424HMsetup(Host& host, QWidget* parent) : AnalogOutputDialog(host, options6424HM(), parent)
{
    setObjectName(QStringLiteral("ZR6424HMsetup"));
    setWindowTitle(QStringLiteral("ZR6424HM"));
    // The lists stay filled between openings; the slew lists follow the range.
    for (int i = 0; i < 4; ++i) {
        cmbRANGE[i]->addItems(output::rangeTexts(kRanges));
        cmbRANGE[i]->setCurrentIndex(-1);
        connect(cmbRANGE[i], &QComboBox::currentIndexChanged, this, [this, i](int index) {
            fillSlewList(cmbSlew[i], output::outputRange(kRanges, index), kSlewEntries);
        });
        // What the user picks is his to write; a range he picks starts its
        // slew list at the rate it shows.
        knownWhenUserSets(cmbRANGE[i]);
        knownWhenUserSets(cmbSlew[i]);
        connect(cmbRANGE[i], &QComboBox::activated, this, [this, i] {
            if (cmbSlew[i]->currentIndex() >= 0)
                markReported(cmbSlew[i]);
        });
        lbl6424HMtype[i] = controls::hiddenLabel(this, QStringLiteral("lbl6424HMtype(%1)").arg(i), "");
        lbl6424HMSlew[i] = controls::hiddenLabel(this, QStringLiteral("lbl6424HMSlew(%1)").arg(i), "");
        lblSend[i]->setText(QStringLiteral("+00.000"));

        lblPoweron[i] = controls::label(extendPanel, QStringLiteral("lblPoweron(%1)").arg(i), "", 0, 0, 0, 0);
        lblSafe[i] = controls::label(extendPanel, QStringLiteral("lblSafe(%1)").arg(i), "", 0, 0, 0, 0);
        controls::label(extendPanel, QStringLiteral("Label14(%1)").arg(i), "Power on value:", 0, 0, 0, 0);
        controls::label(extendPanel, QStringLiteral("Label15(%1)").arg(i), "Safe value:", 0, 0, 0, 0);

        auto* frame = new QGroupBox(QStringLiteral("Emergency Input"), extendPanel);
        frame->setObjectName(QStringLiteral("Frame1(%1)").arg(i));
        auto* di = new QLabel(QStringLiteral("DI: %1").arg(i), frame);
        di->setObjectName(QStringLiteral("lblDI(%1)").arg(i));
        optInputEnable[i] = new QRadioButton(QStringLiteral("Enable"), frame);
        optInputEnable[i]->setObjectName(QStringLiteral("optInputEnable(%1)").arg(i));
        optInputDisable[i] = new QRadioButton(QStringLiteral("Disable"), frame);
        optInputDisable[i]->setObjectName(QStringLiteral("optInputDisable(%1)").arg(i));
        optInputEnable[i]->installEventFilter(this);
        optInputDisable[i]->installEventFilter(this);
        // The keyboard chooses an option by a click of its own (an arrow key
        // moving the choice, the space bar); a mouse click is written by its
        // release.
        for (const bool on : {true, false}) {
            connect(on ? optInputEnable[i] : optInputDisable[i], &QRadioButton::clicked, this, inTurn([this, i, on] {
                if (!releaseTaken_[std::size_t(i)])
                    QTimer::singleShot(0, this, [this, i, on] { SetEmergencyInput(i, on); });
            }));
        }
    }
    controls::label(extendPanel, "Label16", "Note: The emergency input will cause the AO change to safe value !", 0, 0,
                    0, 0);
    // Lamps 0..3 stand in the Emergency Input frames; 4..15 are never seen.
    imgDIled.create(extendPanel, QStringLiteral("imgDIled"), 0, 0);
    for (int k = 4; k < LampRow::Size; ++k)
        imgDIled.lamp(k)->hide();
    for (int k = 0; k < 4; ++k)
        digitLabels[k] = controls::hiddenLabel(this, QStringLiteral("Label%1").arg(9 + k), "");
    for (int k = 0; k < 8; ++k)
        lblSS[k] = controls::hiddenLabel(this, QStringLiteral("lblSS(%1)").arg(k), "");
    lblEmergency = controls::hiddenLabel(this, "lblEmergency", "");
    lblMsg = controls::hiddenLabel(this, "lblMsg", "");
    placeStatusProtocolRow();
    layoutExtendPanel();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { TimedExtendedSetting(); });
    cmdExtSet->installEventFilter(this);
}

void ZR6424HMsetup::layoutExtendPanel()
{
    // Each output a row 1080 twips high: its caption, the range and slew
    // lists, the value sent and read back, the slider between its end
    // labels, and the stored power-on and safe values; at the right the
    // Emergency Input frame of the digital input of the same number.
    auto find = [this](const QString& name) { return extendPanel->findChild<QLabel*>(name); };
    for (int i = 0; i < 4; ++i) {
        const int t = 1080 * i;
        const auto n = [i](const char* name) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); };
        Label19[i]->setText(QStringLiteral("AO:%1").arg(i));
        at(Label19[i], 4140, 840 + t, 495, 255);
        at(find(n("Label1r")), 4680, 840 + t, 735, 255);
        at(cmbRANGE[i], 5520, 840 + t, 1335, 330);
        at(find(n("Label1s")), 4440, 1200 + t, 1035, 255);
        at(cmbSlew[i], 5520, 1200 + t, 1335, 330);
        // The first row stands 30 twips further left.  "Send:" begins 60
        // twips before its place, so that it fits before its value.
        const int x = i == 0 ? -30 : 0;
        at(find(n("Label7")), 7020 + x, 960 + t, 435, 255);
        at(lblSend[i], 7470 + x, 960 + t, 795, 255);
        at(Label8[i], 8310 + x, 960 + t, 600, 255);
        at(lblReceive[i], 8910 + x, 960 + t, 795, 255);
        at(lblMin[i], 7080, 1320 + t, 345, 255);
        at(Slider[i], 7440, 1320 + t, 2295, 255);
        at(lblMax[i], 9735, 1320 + t, 555, 255);
        at(find(n("Label14")), 9960, 840 + t, 1215, 255);
        at(find(n("Label15")), 11235, 840 + t, 975, 255);
        at(lblPoweron[i], 10320, 1200 + t, 855, 255);
        at(lblSafe[i], 11280, 1200 + t, 855, 255);

        // Inside the frame: the input's caption with its lamp below it, the
        // two options beside them.
        auto* frame = extendPanel->findChild<QGroupBox*>(n("Frame1"));
        at(frame, 12240, 720 + t, 1695, 975);
        placeTwips(frame->findChild<QLabel*>(n("lblDI")), 120, 240, 465, 255);
        imgDIled.lamp(i)->setParent(frame);
        placeTwips(imgDIled.lamp(i), 180, 555, 330, 330);
        imgDIled.lamp(i)->show();
        placeTwips(optInputEnable[i], 600, 240, 1035, 255);
        placeTwips(optInputDisable[i], 600, 600, 1035, 255);
    }
    at(find(QStringLiteral("Label16")), 8400, 360, 5535, 255);

    // The buttons in one row below the outputs; Stop Detect beside the title.
    cmdPoweron->setText(QStringLiteral("Set now AO to Power on value"));
    cmdSafe->setText(QStringLiteral("Set now AO to Safe value"));
    at(Command1, 4080, 5040, 1335, 375);
    at(cmdExtSet, 5520, 5040, 1455, 375);
    at(cmdPoweron, 7080, 5040, 2535, 375);
    at(cmdSafe, 9720, 5040, 2415, 375);
    at(cmdextralexit, 12240, 5040, 1695, 375);
    at(cmdStopDetect, 6480, 240, 1455, 375);
}

void ZR6424HMsetup::placeStatusProtocolRow()
{
    // The status panel shows the protocol the module reported in a fifth
    // row; the configuration panel and the buttons stand one row lower.
    lblProtocolStatus = addStatusRow(QStringLiteral("Label1(20)"), QStringLiteral("Protocol:"), 1575);
    for (QWidget* w : std::initializer_list<QWidget*>{lblProtocolCaption, cmbProtocol, cmdControl, cmdset, cmdexit})
        moveTwips(w, placedTwips(w).x(), placedTwips(w).y() + kStatusRowTwips);
    Label1[4]->setText(QStringLiteral("Module's Checksum(CRC):"));
}

bool ZR6424HMsetup::timerArmed() const { return Timer1->isActive(); }

QString ZR6424HMsetup::valueText(int position) const { return FormatSigned(position); }

bool ZR6424HMsetup::pause(int ms) { return waitMs(ms); }

// ---------------------------------------------------------------------------
// Activation

void ZR6424HMsetup::activationSteps()
{
    copySelectedModule();
    openPort();
    if (isClosing())
        return;
    readConfiguration(configWaitMs());
    if (canSend()) {
        const QString reply = readOnceUntilCr(protocol::ReadProtocol(oldID), protocol::ProtocolReply(), 500);
        const QString digit = protocolDigit(reply);
        if (digit.isEmpty()) {
            // No protocol digit: the Setting still sends the protocol step,
            // with the protocol the user chooses (no guess from a lost reply).
            cmbProtocol->setPlaceholderText(QString());
            cmbProtocol->setCurrentIndex(-1);
        } else {
            const bool ascii = digit == QLatin1String("0");
            lblProtocolStatus->setText(ascii ? QStringLiteral("ASCII") : QStringLiteral("Modbus"));
            cmbProtocol->setCurrentIndex(ascii ? 0 : 1);
        }
        for (int i = 0; i < 4 && !isClosing(); ++i) {
            const QString t =
                readOnceUntilCr(protocol::ReadOutputType(oldID, QString::number(i)), protocol::OutputTypeCodeReply(), 500);
            lbl6424HMtype[i]->setText(answeredField(t, 4, 2));
            lbl6424HMSlew[i]->setText(answeredField(t, 6, 2));
            if (!pause(100))
                return;
        }
        const QString status = readOnceUntilCr(protocol::ReadModuleStatus(oldID), protocol::ModuleStatusReply(), 500);
        const QString byte = answeredField(status, 4, 2);
        lblEmergency->setText(byte);
        const bool statusRead = byte.size() == 2 && isHexText(byte);
        if (statusRead) {
            const int v = byte.toInt(nullptr, 16);
            for (int k = 0; k < 8; ++k)
                lblSS[k]->setText((v >> k) & 1 ? "1" : "0");
        }
        // The emergency settings the options may show.
        markReported(lblEmergency, statusRead);
    } else {
        // Nothing read: no type or status of an earlier reading stays.
        for (int i = 0; i < 4; ++i) {
            lbl6424HMtype[i]->clear();
            lbl6424HMSlew[i]->clear();
        }
        markUnknown(lblEmergency);
    }
    decodeConfiguration();
    if (isClosing())
        return;
    consumeWatchdogRequest();
}

// ---------------------------------------------------------------------------
// Setting: name, soft INIT, protocol, configuration, reset

void ZR6424HMsetup::BasicSetting()
{
    ExchangeScope scope(*this);
    if (!beginSetting(scope))
        return;
    const bool plain = framing() == Framing::Plain;
    const QString nn = composeNN();
    const QString cc = composeCC();
    const QString ff = composeFF();
    bool accepted = false;
    try {
        writeModuleName();  // its reply never stops the Setting
        if (isClosing())
            return closeDialog();
        if (plain && !pause(200))
            return;
        for (const QString& cmd : {protocol::SendT20(oldID), protocol::SendI(oldID)}) {
            Label4->setText(exchangeUntilCr(cmd, ReplyForm::unexaminedAck(), 500));
            if (plain && !pause(200))
                return;
        }
        // Refused or unanswered, the configuration and the reset still go out.
        writeProtocol(QString::number(cmbProtocol->currentIndex()), true);
        if (isClosing() || (plain && !pause(200)))
            return;
        QString reply = writeConfiguration(nn, cc, ff);
        if (!pause(200))
            return;
        // The reset goes where the module is: at its new address once it
        // acknowledged the configuration, else still at the old one.  What
        // it put in force that the Setting could not confirm is read there.
        const bool taken = reply.startsWith('!');
        exchangeUntilCr(protocol::SendRS(taken ? nn : oldID), ReplyForm::unexaminedAck(), 500);
        reply = readConfigurationAfterReset(reply);
        if (taken)
            readProtocolAfterReset(nn);
        if (!isClosing())
            accepted = judgeWriteReply(reply, initToGndText());
    } catch (const PortError&) {
        Messages::cantFindModule(this);
    }
    if (isClosing())
        return;
    if (accepted) {
        // A new rate or checksum comes in force at the module's next
        // power-up; a new protocol at the reset the Setting sent.
        showSettingSuccess(lineSettingsChanged()
                               ? QStringLiteral("You successfully changed the configuration settings!\r\rPlease reboot the module.")
                               : QStringLiteral("You successfully changed the configuration settings!"));
        hide();
        rewriteResultRow();
    }
    closeDialog();
}

// ---------------------------------------------------------------------------
// Extend panel

void ZR6424HMsetup::extendStarting() { cmdexit->setEnabled(false); }

QList<QPushButton*> ZR6424HMsetup::activationButtons() const
{
    QList<QPushButton*> buttons = AnalogOutputDialog::activationButtons();
    buttons.removeAll(cmdexit);
    return buttons;
}

void ZR6424HMsetup::openExtendPanel()
{
    for (int i = 0; i < 4; ++i)
        showOutputType(i);
    if (!pause(100))
        return;
    for (int i = 0; i < 4; ++i) {
        readOutputValue(i);
        if (!pause(100))
            return;
    }
    for (int i = 0; i < 4; ++i) {
        lblPoweron[i]->setText(answeredField(readOnceUntilCr(protocol::ReadPowerOnOutput(oldID, QString::number(i)),
                                                             protocol::OutputValueReply(true), 650),
                                             4, 7));
        if (!pause(100))
            return;
        lblSafe[i]->setText(answeredField(
            readOnceUntilCr(protocol::ReadSafeOutput(oldID, QString::number(i)), protocol::OutputValueReply(true), 650),
            4, 7));
        if (!pause(100))
            return;
    }
    for (int j = 0; j < 4; ++j) {
        // A status the module did not report shows neither setting.
        std::optional<bool> on;
        if (isReported(lblEmergency))
            on = lblSS[3 + j]->text() == QLatin1String("1");
        emergencyShown_[std::size_t(j)] = on;
        showEmergency(j);
    }
    setPanelWidth(options().wideWidth);
}

bool ZR6424HMsetup::showOutputType(int i)
{
    const std::optional<int> range = rangeOfType(lbl6424HMtype[i]->text());
    if (!range) {
        // No range read: the lists show no choice of an earlier reading.
        cmbRANGE[i]->setCurrentIndex(-1);
        cmbSlew[i]->clear();
        markUnknown(cmbRANGE[i]);
        markUnknown(cmbSlew[i]);
        return false;
    }
    cmbRANGE[i]->setCurrentIndex(*range);
    markReported(cmbRANGE[i]);
    // setCurrentIndex refills the slew list only when the range changed.
    fillSlewList(cmbSlew[i], output::outputRange(kRanges, *range), kSlewEntries);
    const bool slewRead = selectIndex(cmbSlew[i], hexDigitValue(charAt(lbl6424HMSlew[i]->text(), 2)));
    if (!slewRead)
        cmbSlew[i]->setCurrentIndex(-1);
    markReported(cmbSlew[i], slewRead);
    applyRange(i, *output::outputRange(kRanges, *range));
    return true;
}

void ZR6424HMsetup::readOutputRange(int channel)
{
    const QString t =
        readOnceUntilCr(protocol::ReadOutputType(oldID, QString::number(channel)), protocol::OutputTypeCodeReply(), 500);
    lbl6424HMtype[channel]->setText(answeredField(t, 4, 2));
    lbl6424HMSlew[channel]->setText(answeredField(t, 6, 2));
    showOutputType(channel);
}

void ZR6424HMsetup::readOutputValue(int channel)
{
    const QString reply = readOnceUntilCr(protocol::ReadOutputValue(oldID, QString::number(channel)),
                                          protocol::OutputValueReply(true), 650);
    loadSlider(channel, protocol::OutputValueField(reply, true));
}

void ZR6424HMsetup::pollPass() { GetAIOFrom6424hm(); }

void ZR6424HMsetup::GetAIOFrom6424hm()
{
    for (int i = 0; i < 4; ++i) {
        if (!pollStep([this, i] {
                lblReceive[i]->setText(answeredField(exchangeUntilCr(protocol::ReadOutputReadback(oldID, QString::number(i)),
                                                                     protocol::OutputValueReply(true), 500),
                                                     4, 7));
            }))
            return;
        if (!pause(100))
            return;
    }
    if (!pollStep([this] {
            lblMsg->setText(QStringLiteral("偵測") + oldID + QStringLiteral("中…"));
            CheckDIStatus(answeredField(
                exchangeUntilCr(protocol::ReadDigitalInput(oldID), protocol::DigitalInputReply(), 500), 4, 2));
        }))
        return;
    pause(100);
}

void ZR6424HMsetup::CheckDIStatus(const QString& text)
{
    if (text.isEmpty())
        return;
    imgDIled.paintHex(text);
    QString t = text;
    if (t.size() == 2)
        t.prepend(QStringLiteral("00"));
    else if (t.size() == 3)
        t.prepend('0');
    for (int k = 0; k < 4; ++k)
        digitLabels[k]->setText(charAt(t, 4 - k));
}

void ZR6424HMsetup::CloseExtend()
{
    stopLoop();
    cmdexit->setEnabled(true);
    cmdset->setEnabled(configurationRead());
    cmdControl->setEnabled(true);
    setPanelWidth(options().closedWidth);
}

// ---------------------------------------------------------------------------
// Emergency inputs and the timed Setting

bool ZR6424HMsetup::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == cmdExtSet && cmdExtSet->isEnabled()) {
        if (type == QEvent::MouseButtonPress) {
            stopLoop();
            AIstatus->setEnabled(false);
        } else if (type == QEvent::MouseButtonRelease && !Timer1->isActive() && !timedSettingRunning_) {
            Timer1->start();
        }
    }
    if (type == QEvent::MouseButtonRelease) {
        for (int j = 0; j < 4; ++j) {
            if (watched == optInputEnable[j] || watched == optInputDisable[j]) {
                // After the button has handled the release (and selected itself).
                const bool on = watched == optInputEnable[j];
                releaseTaken_[std::size_t(j)] = true;
                QTimer::singleShot(0, this, [this, j, on] { SetEmergencyInput(j, on); });
            }
        }
    }
    return AnalogOutputDialog::eventFilter(watched, event);
}

void ZR6424HMsetup::SetEmergencyInput(int input, bool on)
{
    const auto j = std::size_t(input);
    releaseTaken_[j] = false;
    if (isClosing())
        return;
    // The options go back, without writing, to the setting they showed.
    auto undo = [this, input] { showEmergency(input); };
    // The option the user chose shows once the module has taken it.
    undo();
    if (isBusy()) {
        // A pass's exchange runs (the choice was made just as it began):
        // the choice is written once the exchange ends, the last one made.
        requestStepWrite(optInputEnable[j], [this, input, on] { SetEmergencyInput(input, on); });
        return;
    }
    if (writeShownAlone(protocol::SetEmergencyInput(oldID, input, on), undo)) {
        // The module holds the setting the release wrote, also when the
        // option did not take the release (another button, or let go off it).
        (on ? optInputEnable[j] : optInputDisable[j])->setChecked(true);
        emergencyShown_[j] = on;
    }
}

void ZR6424HMsetup::showEmergency(int input)
{
    const auto j = std::size_t(input);
    if (emergencyShown_[j]) {
        (*emergencyShown_[j] ? optInputEnable[j] : optInputDisable[j])->setChecked(true);
        return;
    }
    // Neither option chosen: an exclusive pair unchecks only with its
    // exclusiveness off.
    for (QRadioButton* option : {optInputEnable[j], optInputDisable[j]}) {
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

std::optional<int> ZR6424HMsetup::rangeOfType(const QString& type)
{
    // Only the type codes of the range table: "30" to "35".
    if (type.size() != 2 || type[0] != QLatin1Char('3'))
        return std::nullopt;
    const int index = hexDigitValue(type.mid(1));
    if (!output::outputRange(kRanges, index))
        return std::nullopt;
    return index;
}

void ZR6424HMsetup::ExtendedSetting() { TimedExtendedSetting(); }

void ZR6424HMsetup::TimedExtendedSetting()
{
    if (timedSettingRunning_ || isClosing())
        return;
    // Only what the module reported, or the user chose, is written.
    auto chosen = [this](QComboBox* list) { return list->currentIndex() >= 0 && isReported(list); };
    for (int i = 0; i < 4; ++i) {
        if (!chosen(cmbRANGE[i]) || !chosen(cmbSlew[i])) {
            Messages::error(this, QStringLiteral("Error message!"),
                            QStringLiteral("Sorry! Please choose the output range and slew rate of every channel first!"));
            return;
        }
    }
    ExchangeScope scope(*this);
    if (!scope) {
        Timer1->start(100);  // a poll command is under way: try again shortly
        return;
    }
    timedSettingRunning_ = true;
    bool accepted = true;
    try {
        if (!pause(500))
            return;
        for (int i = 0; i < 4 && accepted; ++i) {
            const QString type = QStringLiteral("3") + QString::number(cmbRANGE[i]->currentIndex()) + "0"
                                 + QString::number(cmbSlew[i]->currentIndex(), 16).toUpper();
            accepted = acknowledged(
                exchangeUntilCr(protocol::SetOutputType(oldID, QString::number(i), type), ReplyForm::ack(), 500));
            if (!pause(100))
                return;
        }
    } catch (const PortError&) {
        Messages::cantFindModule(this);
        accepted = false;
    }
    timedSettingRunning_ = false;
    if (!accepted || isClosing())
        return;
    Messages::info(this, QStringLiteral("Note!"), QStringLiteral("You successfully changed the configuration settings!"));
    closeDialog();
}

}  // namespace zr
