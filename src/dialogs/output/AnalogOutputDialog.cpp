#include "dialogs/output/AnalogOutputDialog.h"

#include "catalogue/Formats.h"
#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "link/Link.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "protocol/Common.h"
#include "protocol/Output.h"
#include "settings/Host.h"

#include <climits>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>

namespace zr {

namespace {

constexpr int kPanelLeft = 3960;

QString indexed(const char* name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

// What a write that would start from an output the module did not report says.
QString outputUnknownText(int channel)
{
    return QStringLiteral("Sorry! The output value of CH:%1 is unknown, nothing was sent!").arg(channel);
}

// A control of the Extend panel placed by its window coordinates.
template <class W>
W* place(W* w, int l, int t, int width, int height)
{
    placeTwips(w, l - kPanelLeft, t, width, height);
    return w;
}

}  // namespace

AnalogOutputDialog::AnalogOutputDialog(Host& host, const Options& options, QWidget* parent)
    : ModuleDialog(host, parent), options_(options)
{
    setLoopStopName(QStringLiteral("cmdAILOOPstop"));
    enableHostWatchdog(options.ownerName, GivesModelName::Yes);
    setModbusPostSendOnExit(options.postSendOnExit);
    fixClientHeight(this, twips(options.clientHeightTwips));

    cmdControl = controls::button(this, "cmdControl", "Extend Control", 120, 3960, 1815, 375);
    if (options.protocolRow) {
        lblProtocolCaption = controls::label(this, "Label1(21)", "Protocol:", 240, 3840, 1455, 255);
        placeTwips(cmbProtocol, 2520, 3840, 1215, 345);
        cmbProtocol->setPlaceholderText(QStringLiteral("ASCII"));
        cmbProtocol->show();
        placeTwips(configPanel, 120, 2160, 3720, 2055);
        moveTwips(cmdControl, 120, 4320);
        moveTwips(cmdset, 2160, 4320);
        moveTwips(cmdexit, 3120, 4320);
    }
    lblProtocol = controls::hiddenLabel(this, "lblProtocol", "");
    AIstatus = controls::button(this, "AIstatus", "AIstatus", 0, 0, 0, 0);
    AIstatus->setEnabled(false);
    AIstatus->hide();
    connect(cmdControl, &QPushButton::clicked, this, inTurn([this] { ExtendControl(); }));
    buildExtendPanel();
    LoadDialogLists(options.narrowWidth, options.protocolRow);
    setPanelWidth(options.narrowWidth);
}

AnalogOutputDialog::~AnalogOutputDialog() = default;

void AnalogOutputDialog::buildExtendPanel()
{
    extendPanel = new QWidget(this);
    extendPanel->setObjectName(QStringLiteral("extendPanel"));
    const int right = options_.wideWidth;
    placeTwips(extendPanel, kPanelLeft, 0, right - kPanelLeft, options_.clientHeightTwips);
    QWidget* p = extendPanel;
    auto label = [&](const QString& name, const QString& text, int l, int t, int w, int h) {
        return place(controls::label(p, name, text, 0, 0, 0, 0), l, t, w, h);
    };
    label("Label5(2)", "Extend Control", 3960, 120, 2055, 255);

    const bool per = options_.perChannelLists;
    if (options_.dataFormatList) {
        label("Label1(10)", "Data Format:", 4080, 480, 1455, 255);
        cmbDATAFORMAT = place(controls::list(p, "cmbDATAFORMAT", 0, 0, 0, 0), 5640, 480, 1695, 330);
    }
    if (!per) {
        // One range and slew list for every output, above the output rows.
        label("Label1(9)", "Output Range:", 4080, 600, 1575, 255);
        cmbRANGE[0] = place(controls::list(p, "cmbRANGE", 0, 0, 0, 0), 5760, 600, 1695, 330);
        if (cmbDATAFORMAT) {
            place(p->findChild<QLabel*>(QStringLiteral("Label1(10)")), 4080, 960, 1575, 255);
            place(cmbDATAFORMAT, 5760, 960, 1695, 330);
        }
        label("Label1(11)", "Slew rate:", 4080, 1320, 1575, 255);
        cmbSlew[0] = place(controls::list(p, "cmbSlew", 0, 0, 0, 0), 5760, 1320, 1695, 330);
        label("Label1(12)", "AO Status", 4200, 2400, 1455, 255);
    }
    const int rowsTop = per ? 960 : 2760;
    const int rowHeight = per ? 840 : 360;
    for (int i = 0; i < options_.channels; ++i) {
        const int top = rowsTop + rowHeight * i;
        Label19[i] = label(indexed("Label19", i), QStringLiteral("CH:%1").arg(i), per ? 4080 : 4200, top, 495, 255);
        int sliderLeft = 4680;
        if (per) {
            label(indexed("Label1r", i), "Range:", 4680, top, 735, 255);
            cmbRANGE[i] = place(controls::list(p, indexed("cmbRANGE", i), 0, 0, 0, 0), 5520, top, 1335, 330);
            label(indexed("Label1s", i), "Slew rate:", 4440, top + 360, 1035, 255);
            cmbSlew[i] = place(controls::list(p, indexed("cmbSlew", i), 0, 0, 0, 0), 5520, top + 360, 1335, 330);
            sliderLeft = 7080;
        }
        label(indexed("Label7", i), "Send:", sliderLeft, top, 480, 255);
        lblSend[i] = label(indexed("lblSend", i), QStringLiteral("send%1").arg(i), sliderLeft + 480, top, 855, 255);
        Label8[i] = label(indexed("Label8", i), "Receive:", sliderLeft + 1380, top, 735, 255);
        lblReceive[i] = label(indexed("lblReceive", i), QStringLiteral("receive%1").arg(i), sliderLeft + 2100, top,
                              855, 255);
        for (QLabel* l : {lblSend[i], lblReceive[i]}) {
            l->setFrameShape(QFrame::Box);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        const int sTop = per ? top + 360 : top;
        const int sLeft = per ? sliderLeft : sliderLeft + 3000;
        lblMin[i] = label(indexed("lblMin", i), "n", sLeft, sTop, 435, 255);
        lblMin[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* s = new QSlider(Qt::Horizontal, p);
        s->setObjectName(options_.sliderNames.value(i, indexed("Slider", i)));
        place(s, sLeft + 480, sTop, 2055, 255);
        s->setSingleStep(1);
        s->setPageStep(1);
        // The slider follows the pointer: each position a drag takes is
        // written, in order.
        s->setTracking(true);
        // No range read yet.
        s->setEnabled(false);
        Slider[i] = s;
        lblMax[i] = label(indexed("lblMax", i), "x", sLeft + 2580, sTop, 555, 255);
        if (!per) {
            // The sent value, the slider between its end labels, the read-back.
            place(lblSend[i], 4920, top, 735, 255);
            place(lblMin[i], 5760, top, 345, 255);
            place(s, 6120, top, 2055, 255);
            place(lblMax[i], 8160, top, 480, 255);
            place(lblReceive[i], 8640, top, 735, 255);
            for (const char* caption : {"Label7", "Label8"})
                p->findChild<QLabel*>(indexed(caption, i))->hide();
        }
        connect(s, &QSlider::valueChanged, this, [this, i](int v) { SliderChange(i, v); });
        // A mouse press reaches pressSlider before the slider sees it; a
        // press made by code (setSliderDown) asks here.
        s->installEventFilter(this);
        connect(s, &QSlider::sliderPressed, this, [this, s] {
            if (!replayingPress_ && s->isEnabled())
                SliderPress();
        });
    }
    const int buttonsTop = options_.clientHeightTwips - 600;
    cmdExtSet = place(controls::button(p, "cmdExtSet", "Setting", 0, 0, 0, 0), 5520, buttonsTop - 420, 1455, 375);
    cmdPoweron = place(controls::button(p, "cmdPoweron", "Powe on value", 0, 0, 0, 0), 7080, buttonsTop - 420, 1695, 375);
    cmdPoweron->setToolTip(QStringLiteral("You can lock the DO status on poweron value"));
    cmdSafe = place(controls::button(p, "cmdSafe", "Safe value", 0, 0, 0, 0), 8880, buttonsTop - 420, 1575, 375);
    cmdSafe->setToolTip(QStringLiteral("You can lock the DO status on safe value"));
    if (!per) {
        // The Setting and the two store buttons beside the lists.
        place(cmdExtSet, 5760, 1680, 1695, 375);
        place(cmdPoweron, 7680, 1680, 1695, 330);
        place(cmdSafe, 7680, 2040, 1695, 330);
    }
    Command1 = place(controls::button(p, "Command1", "Watchdog", 0, 0, 0, 0), 4080, buttonsTop, 1455, 255);
    cmdStopDetect = place(controls::button(p, "cmdStopDetect", "Stop Detect", 0, 0, 0, 0), 5640, buttonsTop, 1455, 255);
    cmdextralexit = place(controls::button(p, "cmdextralexit", "Close extend", 0, 0, 0, 0), 7200, buttonsTop, 1695, 255);

    connect(cmdPoweron, &QPushButton::clicked, this, inTurn([this] { storeOutputs(true); }));
    connect(cmdSafe, &QPushButton::clicked, this, inTurn([this] { storeOutputs(false); }));
    connect(Command1, &QPushButton::clicked, this, inTurn([this] { OpenWatchdog(); }));
    connect(cmdStopDetect, &QPushButton::clicked, this, stopInTurn([this] { StopDetect(); }));
    connect(cmdextralexit, &QPushButton::clicked, this, stopInTurn([this] {
        // While the panel's opening holds the window's exchange (it waits
        // between its reads) the click waits for it.
        if (!isBusy())
            CloseExtend();
    }));
}

QList<QPushButton*> AnalogOutputDialog::activationButtons() const
{
    // While the Extend panel is open, Extend Control stays disabled: a second
    // click would nest a second poll.
    if (extendOpen_)
        return {cmdexit, Command1};
    return {cmdexit, cmdControl, Command1};
}

void AnalogOutputDialog::setPanelWidth(int twipsWidth)
{
    setWindowWidthTwips(twipsWidth);
    extendOpen_ = twipsWidth > options_.narrowWidth + 100;
    extendPanel->setVisible(extendOpen_);
}

bool AnalogOutputDialog::settingInputAccepted()
{
    if (!checkSettingInput())
        return false;
    if (options_.protocolRow && cmbProtocol->isEnabled() && cmbProtocol->currentIndex() < 0) {
        Messages::error(this, QStringLiteral("Error message!"), QStringLiteral("Sorry! Please choose the protocol first!"));
        return false;
    }
    return true;
}

int AnalogOutputDialog::hexDigitValue(const QString& c)
{
    return c.size() == 1 && isHexText(c) ? c.toInt(nullptr, 16) : -1;
}

QString AnalogOutputDialog::presentBaudCode()
{
    // A rate that has no code makes no frame.
    const QString rate = lblstatus[2]->text();
    const QString cc = protocol::isKnownBaud(rate) ? protocol::baudCode(rate) : QString();
    if (cc.isEmpty())
        Messages::error(this, QStringLiteral("Error message!"),
                        QStringLiteral("Sorry! The module's baud rate is unknown, please research again!"));
    return cc;
}

bool AnalogOutputDialog::selectIndex(QComboBox* list, int index)
{
    if (!list || index < 0 || index >= list->count())
        return false;
    list->setCurrentIndex(index);
    return true;
}

void AnalogOutputDialog::applyRange(int channel, const output::OutputRange& range)
{
    QSlider* s = Slider[channel];
    filling_ = true;
    s->setMinimum(range.low);
    s->setMaximum(range.high);
    filling_ = false;
    lblMin[channel]->setText(range.minText);
    lblMax[channel]->setText(range.maxText);
    rangeKnown_[std::size_t(channel)] = true;
    // The value follows (loadSlider): one read before the range was known
    // tells nothing of where the slider stands.
    valueTold_[std::size_t(channel)] = false;
    markUnknown(s);
    s->setEnabled(false);
}

void AnalogOutputDialog::forgetRanges()
{
    dropStepWrites();
    rangeKnown_.fill(false);
    valueTold_.fill(false);
    for (QSlider* s : Slider) {
        if (s) {
            markUnknown(s);
            s->setEnabled(false);
        }
    }
}

bool AnalogOutputDialog::outputKnown(int channel) const
{
    return rangeKnown_[std::size_t(channel)] && isReported(Slider[channel]);
}

bool AnalogOutputDialog::outputWritePending() const
{
    for (QSlider* s : Slider)
        if (s && stepWritePending(s))
            return true;
    return false;
}

QString AnalogOutputDialog::answeredField(const QString& reply, int start, int length)
{
    return reply.startsWith(QLatin1Char('!')) ? mid(reply, start, length) : QString();
}

void AnalogOutputDialog::loadSlider(int channel, const std::optional<QString>& valueRead)
{
    QSlider* s = Slider[channel];
    // The nearest whole number, when it lies within the slider's limits.
    const auto pos = valueRead ? output::sliderPosition(*valueRead, INT_MIN, INT_MAX) : std::nullopt;
    const bool inRange = rangeKnown_[std::size_t(channel)] && pos && *pos >= s->minimum() && *pos <= s->maximum();
    if (inRange) {
        filling_ = true;
        s->setValue(*pos);
        filling_ = false;
        sliderShown_[std::size_t(channel)] = *pos;
    }
    markReported(s, inRange);
    s->setEnabled(inRange);
    valueTold_[std::size_t(channel)] = valueRead.has_value();
    lblSend[channel]->setText(valueRead.value_or(QString()));
}

void AnalogOutputDialog::fillSlewList(QComboBox* slew, const std::optional<output::OutputRange>& range, int entries)
{
    slew->clear();
    if (!range)
        return;
    slew->addItems(output::SlewRateTable(range->current, entries));
    slew->setCurrentIndex(0);
}

void AnalogOutputDialog::clearExtendLists()
{
    if (cmbDATAFORMAT)
        cmbDATAFORMAT->clear();
    for (QComboBox* c : cmbRANGE)
        if (c)
            c->clear();
    for (QComboBox* c : cmbSlew)
        if (c)
            c->clear();
}

QString AnalogOutputDialog::valueText(int position) const { return FormatDot(position, QStringLiteral("00.000")); }

bool AnalogOutputDialog::acknowledged(const QString& reply) { return judgeWriteReply(reply, QString()); }

void AnalogOutputDialog::chooseFirstMessage()
{
    Messages::error(this, QStringLiteral("Error message!"),
                    QStringLiteral("Sorry! Please choose the output range, slew rate and data format first!"));
}

// ---------------------------------------------------------------------------
// Extend Control and the poll

void AnalogOutputDialog::ExtendControl()
{
    if (isClosing() || !configurationRead())
        return;
    // Detect clicked while the poll still runs (Stop Detect, then Detect,
    // before the poll saw the stop): the panel is read again and that poll
    // goes on; there is never a second one.
    const bool startsPoll = !polling_;
    bool lost = false;
    {
        ExchangeScope scope(*this);
        if (!scope)
            return;
        beginExtendControl(cmdControl, AIstatus);
        extendStarting();
        try {
            checkWatchdogTimeout(timeoutChars());
            if (isClosing())
                return;
            // Only the ranges this opening reads drive the outputs.
            forgetRanges();
            openExtendPanel();
        } catch (const PortError&) {
            lost = true;
        }
    }
    if (lost) {
        // The module could not be reached: the dialog is left as the
        // design's Close extend leaves it, ready for another try; Detect
        // keeps the open panel.
        endExtendControlLost(AIstatus, redetecting_ ? std::function<void()>() : [this] { CloseExtend(); });
        return;
    }
    if (isClosing() || !startsPoll)
        return;
    runPollLoop();
    if (isClosing())
        return;
    endExtendControl(AIstatus);
}

void AnalogOutputDialog::runPollLoop()
{
    if (polling_ || isClosing())
        return;
    polling_ = true;
    while (cmdLoopStop->isEnabled() && !isClosing()) {
        if (AIstatus->isEnabled() && readUnknownOutputs())
            pollPass();
        ++pollPasses_;
        // Also after a stopped pass: what the user asked for during it, the
        // stop among it, takes its turn inside the loop.
        betweenPasses();
    }
    polling_ = false;
}

bool AnalogOutputDialog::readUnknownOutputs()
{
    for (int ch = 0; ch < activeChannels() && ch < int(Slider.size()); ++ch) {
        const auto c = std::size_t(ch);
        if (!rangeKnown_[c]) {
            if (!pollStep([this, ch] { readOutputRange(ch); }))
                return false;
            if (!rangeKnown_[c])
                continue;
        }
        if (isReported(Slider[c]) || valueTold_[c])
            continue;
        if (!pollStep([this, ch] { readOutputValue(ch); }))
            return false;
    }
    return true;
}

bool AnalogOutputDialog::pollStep(const std::function<void()>& exchange)
{
    if (!AIstatus->isEnabled() || !cmdLoopStop->isEnabled() || isClosing())
        return false;
    ExchangeScope scope(*this);
    if (!scope)
        return true;
    try {
        // Each step is a pass of its own: the poll takes the window's events
        // between its steps (and some designs pause there).
        const PassScope inPass(*this);
        exchange();
    } catch (const LoopStopped&) {
        // Stopped while it waited for the line: the click takes its turn
        // next.
        return false;
    } catch (const PortError&) {
        passLostThePort();
        portLost();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Buttons of the panel

void AnalogOutputDialog::StopDetect()
{
    // The user's click waits for the window's exchange (a panel's opening
    // that waits between its reads) and is taken after it; nothing else
    // raises this in the middle of one.
    if (isBusy())
        return;
    const QString caption = cmdStopDetect->text();
    const bool running = options_.startDetect ? caption == QLatin1String("Stop Detect")
                                              : (caption == QLatin1String("Stop Detect") || caption == QLatin1String("Stop"));
    if (running) {
        cmdStopDetect->setText(stoppedCaption());
        stopLoop();
        AIstatus->setEnabled(false);
        return;
    }
    cmdStopDetect->setText(options_.startDetect ? QStringLiteral("Stop Detect") : QStringLiteral("Stop"));
    cmdControl->setEnabled(true);
    clearExtendLists();
    const QScopedValueRollback redetecting(redetecting_, true);
    ExtendControl();
}

QString AnalogOutputDialog::stoppedCaption() const
{
    return options_.startDetect ? QStringLiteral("Start Detect") : QStringLiteral("Detect");
}

void AnalogOutputDialog::loopEndedByLostPort() { cmdStopDetect->setText(stoppedCaption()); }

void AnalogOutputDialog::CloseExtend()
{
    dropStepWrites();
    clearExtendLists();
    stopLoop();
    cmdset->setEnabled(configurationRead());
    cmdControl->setEnabled(true);
    setPanelWidth(options_.closedWidth);
}

void AnalogOutputDialog::SliderChange(int channel, int position)
{
    const QString text = valueText(position);
    const auto ch = std::size_t(channel);
    if (filling_) {
        // The panel is showing what the module holds: nothing to write.
        sliderShown_[ch] = position;
        lblSend[ch]->setText(text);
        return;
    }
    // The slider goes back, without writing, to the value it showed; the
    // value sent keeps its text.
    auto undo = [this, ch] {
        const QSignalBlocker block(Slider[ch]);
        Slider[ch]->setValue(sliderShown_[ch]);
    };
    if (!outputKnown(channel)) {
        // Without its range the position means nothing to the module; a
        // step from a value the module did not report neither.
        undo();
        tellOutputUnknown(*Slider[ch]);
        return;
    }
    // The slider shows the step at once; the write follows when no exchange
    // runs: one for the steps made meanwhile, or, for those made while a
    // loop's exchange waited for the line, one for each, in order.
    requestStepWrite(Slider[ch], [this, channel, position] { writeOutput(channel, position); }, true);
}

void AnalogOutputDialog::writeOutput(int channel, int position)
{
    const auto ch = std::size_t(channel);
    if (isClosing() || !outputKnown(channel))
        return;
    if (position == sliderShown_[ch])
        return;  // back where the module stands
    const QString text = valueText(position);
    auto undo = [this, ch] {
        const QSignalBlocker block(Slider[ch]);
        Slider[ch]->setValue(sliderShown_[ch]);
    };
    // The value shows once the module has taken it; an output module
    // acknowledges its output write with ">".
    if (!writeShownAlone(protocol::SetAnalogOutput(oldID, channelDigit(channel), text), undo,
                         protocol::AnalogOutputAck())) {
        // The slider went back: the steps after it go with it.
        dropStepWrites(Slider[ch]);
        return;
    }
    sliderShown_[ch] = position;
    lblSend[ch]->setText(text);
}

void AnalogOutputDialog::tellOutputUnknown(const QSlider& slider)
{
    for (int ch = 0; ch < int(Slider.size()); ++ch) {
        if (Slider[std::size_t(ch)] != &slider)
            continue;
        if (isClosing())
            return;
        const QString text = rangeKnown_[std::size_t(ch)]
                                 ? outputUnknownText(ch)
                                 : QStringLiteral("Sorry! The output range of CH:%1 is unknown, nothing was sent!").arg(ch);
        Messages::error(this, QStringLiteral("Error message!"), text);
        return;
    }
}

bool AnalogOutputDialog::SliderPress()
{
    // The watchdog question, and the activation it asks for, come before any
    // move of the slider is written.
    return askWatchdogBeforeWrite();
}

bool AnalogOutputDialog::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A double click's second press acts as a press (QWidget's default).
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && !replayingPress_) {
        for (QSlider* s : Slider)
            if (s && watched == s)
                return pressSlider(*s, *static_cast<QMouseEvent*>(event));
    }
    return ModuleDialog::eventFilter(watched, event);
}

bool AnalogOutputDialog::pressSlider(QSlider& slider, const QMouseEvent& press)
{
    // A disabled slider (its range or setting unknown) takes no press: it
    // tells why nothing is sent.
    if (!slider.isEnabled()) {
        tellOutputUnknown(slider);
        return true;
    }
    // Not timed out: the slider takes the press as usual, a drag on the
    // handle, a step or a jump on the groove.
    if (wdtMark() != QLatin1String("enable"))
        return false;
    // A press on the groove moves the slider, and writes, as soon as the
    // slider sees it: the question, and the activation it asks for, come
    // first.  Another exchange running, or the dialog closing, takes the
    // press with nothing more.
    if (!SliderPress() || !slider.isVisible() || !slider.isEnabled())
        return true;
    // The user let the button go on the question, and that release never
    // reaches the slider: it gets the press now together with its release.
    // A press on the groove thus moves the slider once, by a step or to the
    // point as the style has it, and writes that value; a press on the
    // handle moves nothing, and a drag takes a new press.  Without the
    // release the groove would go on stepping, and writing, until the next
    // press.
    const QPointF at = press.position();
    QMouseEvent down(QEvent::MouseButtonPress, at, press.scenePosition(), press.globalPosition(), press.button(),
                     press.buttons() | press.button(), press.modifiers(), press.pointingDevice());
    QMouseEvent up(QEvent::MouseButtonRelease, at, press.scenePosition(), press.globalPosition(), press.button(),
                   (press.buttons() | press.button()) & ~press.button(), press.modifiers(), press.pointingDevice());
    replayingPress_ = true;
    QCoreApplication::sendEvent(&slider, &down);
    QCoreApplication::sendEvent(&slider, &up);
    replayingPress_ = false;
    return true;
}

void AnalogOutputDialog::storeOutputs(bool powerOn)
{
    if (isClosing() || isBusy())
        return;
    // The module stores the outputs it holds: the window must have shown
    // what they are, each of them, before one is stored.
    for (int i = 0; i < activeChannels(); ++i) {
        if (!outputKnown(i)) {
            Messages::error(this, QStringLiteral("Error message!"), outputUnknownText(i));
            return;
        }
    }
    ExchangeScope scope(*this);
    if (!scope)
        return;
    try {
        for (int i = 0; i < activeChannels() && !isClosing(); ++i) {
            const QString ch = channelDigit(i);
            exchangeUntilCr(powerOn ? protocol::StorePowerOnOutput(oldID, ch) : protocol::StoreSafeOutput(oldID, ch),
                            ReplyForm::ack(), 500);
            if (storePauseMs() > 0 && !waitMs(storePauseMs()))
                return;
        }
    } catch (const PortError&) {
        portLost();
    }
}

}  // namespace zr
