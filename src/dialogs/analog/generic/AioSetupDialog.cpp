#include "dialogs/analog/generic/AioSetupDialog.h"

#include "catalogue/Text.h"
#include "dialogs/analog/generic/LedDisplay.h"
#include "dialogs/common/Controls.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "protocol/Analog.h"
#include "protocol/Common.h"
#include "settings/Host.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>

#include <algorithm>

namespace zr {

namespace {

using controls::indexed;
using controls::place;

// The Extend panel starts at this x; its controls are placed relative to it.
constexpr int kPanelLeft = 3960;

void placeInPanel(QWidget* w, int left, int top, int width, int height)
{
    place(w, left - kPanelLeft, top, width, height);
}

QLabel* panelLabel(QWidget* panel, const QString& name, const QString& text, int l, int t, int w, int h)
{
    return controls::label(panel, name, text, l - kPanelLeft, t, w, h);
}

QPushButton* panelButton(QWidget* panel, const QString& name, const QString& text, int l, int t, int w, int h)
{
    return controls::button(panel, name, text, l - kPanelLeft, t, w, h);
}

QComboBox* panelList(QWidget* panel, const QString& name, int l, int t)
{
    return controls::list(panel, name, l - kPanelLeft, t, 1815, 330);
}

const int kRowTops[] = {2520, 2880, 3240, 3600};

// The digit when it names a protocol the panel offers ("0" ASCII, "1"
// Modbus); otherwise empty.
QString offeredProtocol(const QString& digit)
{
    return (digit == QLatin1String("0") || digit == QLatin1String("1")) ? digit : QString();
}

}  // namespace

AioSetupDialog::AioSetupDialog(Host& host, const Options& options, QWidget* parent)
    : ModuleDialog(host, parent), options_(options)
{
    setLoopStopName(QStringLiteral("cmdAILOOPstop"));
    cmdLoopStop->setText(QStringLiteral("AI status loop stop"));
    fixClientHeight(this, twips(options.clientHeightTwips));
    if (!options.ownerName.isEmpty())
        enableHostWatchdog(options.ownerName, GivesModelName::No);

    cmdControl = controls::button(this, QStringLiteral("cmdControl"), QStringLiteral("Extend Control"), 240, 3960, 1815, 375);
    connect(cmdControl, &QPushButton::clicked, this, inTurn([this] { ExtendControl(); }));

    lblType = new QLabel(QStringLiteral("type"), this);
    lblType->setObjectName(QStringLiteral("lblType"));
    lblType->hide();
    lblProtocol = new QLabel(this);
    lblProtocol->setObjectName(QStringLiteral("lblProtocol"));
    lblProtocol->hide();
    AIstatus = controls::button(this, QStringLiteral("AIstatus"), QStringLiteral("AIstatus"), 0, 0, 0, 0);
    AIstatus->setEnabled(false);
    AIstatus->hide();

    lblProtocolCaption = new QLabel(QStringLiteral("Protocol:"), this);
    lblProtocolCaption->setObjectName(QStringLiteral("Label1(14)"));
    if (options.protocolRow) {
        // The protocol row sits below the checksum row, in a taller lower frame.
        place(lblProtocolCaption, 240, 3840, 1455, 255);
        place(cmbProtocol, 2520, 3840, 1215, 345);
        cmbProtocol->show();
        place(configPanel, 120, 2160, 3720, 2055);
        place(cmdControl, 240, 4320, 1815, 375);
        place(cmdset, 2160, 4320, 855, 375);
        place(cmdexit, 3120, 4320, 735, 375);
        Label1[4]->setText(QStringLiteral("Module's Checksum(CRC):"));
    } else {
        lblProtocolCaption->hide();
    }

    buildExtendPanel(options);
    LoadDialogLists(kNarrowWidth, true);
    setPanelWidth(kNarrowWidth);
}

AioSetupDialog::~AioSetupDialog() = default;

void AioSetupDialog::buildExtendPanel(const Options& options)
{
    extendPanel = new QWidget(this);
    extendPanel->setObjectName(QStringLiteral("extendPanel"));
    placeTwips(extendPanel, kPanelLeft, 0, 7650 - kPanelLeft, options.clientHeightTwips);

    QWidget* p = extendPanel;
    Label5x = panelLabel(p, QStringLiteral("Label5(2)"), QStringLiteral("Extend Control"), 3960, 120, 2055, 255);
    Label1x[9] = panelLabel(p, indexed("Label1", 9), QStringLiteral("Input Range:"), 4080, 480, 1455, 255);
    Label1x[10] = panelLabel(p, indexed("Label1", 10), QStringLiteral("Data Format:"), 4080, 840, 1455, 255);
    Label1x[11] = panelLabel(p, indexed("Label1", 11), QStringLiteral("Rejection:"), 4080, 1200, 1455, 255);
    Label1x[12] = panelLabel(p, indexed("Label1", 12), QStringLiteral("Mode:"), 4080, 1560, 1455, 255);
    cmbRANGE = panelList(p, QStringLiteral("cmbRANGE"), 5640, 480);
    cmbDATAFORMAT = panelList(p, QStringLiteral("cmbDATAFORMAT"), 5640, 840);
    cmbRejection = panelList(p, QStringLiteral("cmbRejection"), 5640, 1200);
    cmbMode = panelList(p, QStringLiteral("cmbMode"), 5640, 1560);

    cmdExtSet = panelButton(p, QStringLiteral("cmdExtSet"), QStringLiteral("Setting"), 5640, 1920, 1815, 255);
    connect(cmdExtSet, &QPushButton::clicked, this, inTurn([this] { ExtendedSetting(); }));

    Label1x[8] = panelLabel(p, indexed("Label1", 8), QStringLiteral("AI Status"), 4080, 2160, 1215, 255);

    if (options.ledGroup) {
        // The frame lies under the options, so it is made first.
        Shape1 = new QFrame(p);
        Shape1->setObjectName(QStringLiteral("Shape1"));
        Shape1->setFrameShape(QFrame::Box);
        placeInPanel(Shape1, 5760, 2400, 1695, 1575);
        Shape1->hide();
    }

    for (int i = 0; i < 8; ++i) {
        const int col = i < 4 ? 0 : 1800;
        const int top = kRowTops[i % 4];
        Label19[i] = panelLabel(p, indexed("Label19", i), QStringLiteral("AI:%1").arg(i), 4080 + col, top, 375, 255);
        checkAI[i] = new QCheckBox(p);
        checkAI[i]->setObjectName(indexed("checkAI", i));
        placeInPanel(checkAI[i], 4440 + col, top, 200, 225);
        connect(checkAI[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (filling_)
                return;
            // The boxes as this click left them: a click that waits its turn
            // writes them so, whatever clicks after it did meanwhile.
            std::array<bool, 8> enabled{};
            for (std::size_t c = 0; c < enabled.size(); ++c)
                enabled[c] = checkAI[c]->isChecked();
            takeTurn([this, i, on, enabled] { ChannelEnableClick(i, on, enabled); });
        });
        AI[i] = new QLineEdit(QStringLiteral("CH:%1").arg(i), p);
        AI[i]->setObjectName(indexed("AI", i));
        AI[i]->setReadOnly(true);
        placeInPanel(AI[i], 4680 + col, top, 975, 270);
    }

    if (options.ledGroup) {
        Label1x[13] = panelLabel(p, indexed("Label1", 13), QStringLiteral("LED status"), 5760, 2160, 1335, 255);
        Label1x[13]->hide();
        const char* const captions[] = {"Channel 0", "Channel 1", "Channel 2", "Host control"};
        for (int i = 0; i < 4; ++i) {
            optLed[i] = new QRadioButton(QString::fromLatin1(captions[i]), p);
            optLed[i]->setObjectName(indexed("optLed", i));
            placeInPanel(optLed[i], 5880, kRowTops[i], 1455, 255);
            optLed[i]->hide();
            connect(optLed[i], &QRadioButton::toggled, this, [this, i](bool on) {
                if (on)
                    takeTurn([this, i] { LedSourceClick(i); });
            });
        }
        txtLED1 = new QLineEdit(QStringLiteral("+00000."), p);
        txtLED1->setObjectName(QStringLiteral("txtLED1"));
        txtLED1->setAlignment(Qt::AlignRight);
        txtLED1->setMaxLength(7);
        placeInPanel(txtLED1, 5760, 4080, 855, 270);
        txtLED1->hide();
        new analog::LedBoxFilter(txtLED1, this, [this] { LedSetButton(); });
        cmdLEDSET = panelButton(p, QStringLiteral("cmdLEDSET"), QStringLiteral("set"), 6675, 4080, 765, 255);
        cmdLEDSET->hide();
        connect(cmdLEDSET, &QPushButton::clicked, this, inTurn([this] { LedSetButton(); }));
    }

    cmdStopDetect = panelButton(p, QStringLiteral("cmdStopDetect"), QStringLiteral("Stop Detect"), 4080, 4080, 1575, 255);
    connect(cmdStopDetect, &QPushButton::clicked, this, stopInTurn([this] { StopDetect(); }));
    Command1 = panelButton(p, QStringLiteral("Command1"), QStringLiteral("Watchdog"), 4080, 4440, 1575, 255);
    connect(Command1, &QPushButton::clicked, this, inTurn([this] {
        ExchangeScope scope(*this);
        if (scope)
            OpenWatchdog();
    }));
    cmdextralexit = panelButton(p, QStringLiteral("cmdextralexit"), QStringLiteral("Close extend"), 5760, 4440, 1695, 255);
    connect(cmdextralexit, &QPushButton::clicked, this, stopInTurn([this] { CloseExtend(); }));
}

void AioSetupDialog::setPanelWidth(int twipsWidth)
{
    setWindowWidthTwips(twipsWidth);
    // What lies beyond the window's edge is neither seen nor reached by keyboard.
    extendOpen_ = twipsWidth > kNarrowWidth;
    extendPanel->setVisible(extendOpen_);
}

// ---------------------------------------------------------------------------
// Activation

QList<QPushButton*> AioSetupDialog::activationButtons() const
{
    // While the Extend panel is open, Extend Control stays disabled: a second
    // click would start a second status loop.
    if (extendOpen_)
        return {cmdexit, Command1};
    return {cmdexit, cmdControl, Command1};
}

void AioSetupDialog::readModule()
{
    readConfiguration(configWaitMs());
    if (isClosing())
        return;
    // "!AA" and the digit (protocol::ProtocolReply).
    lblProtocol->setText(offeredProtocol(
        ModuleDialog::protocolDigit(readOnceUntilCr(protocol::ReadProtocol(oldID), protocol::ProtocolReply(), 500))));
}

void AioSetupDialog::finishActivation()
{
    const QString digit = lblProtocol->text();
    if (digit == QLatin1String("0"))
        cmbProtocol->setCurrentIndex(0);
    else if (digit == QLatin1String("1"))
        cmbProtocol->setCurrentIndex(1);
    else
        cmbProtocol->setCurrentIndex(-1);  // not reported in this activation: no Setting carries it
}

void AioSetupDialog::settingAccepted() { closeDialog(); }

void AioSetupDialog::settingRefused() { closeDialog(); }

// ---------------------------------------------------------------------------
// Extend panel

analog::ModelLine AioSetupDialog::extendLine() const { return analog::modelLine(fixID()); }

bool AioSetupDialog::sendUserCommand(const QString& command)
{
    try {
        // The acknowledgement is not examined: a clear is not sent twice for it.
        exchangeUntilCr(command, ReplyForm::ack(), 500, AskAgain::No);
        return true;
    } catch (const PortError&) {
        portLost();
        return false;
    }
}

void AioSetupDialog::retireChannelRows()
{
    // The channel rows have no place in such a panel: out of sight, out of
    // reach, and without the names the panel gives its own controls.
    QList<QWidget*> rows{Label1x[8]};
    for (int i = 0; i < 8; ++i)
        rows << Label19[i] << checkAI[i] << AI[i];
    for (QWidget* w : rows) {
        if (!w)
            continue;
        w->hide();
        w->setEnabled(false);
        w->setObjectName(QString());
    }
}

void AioSetupDialog::ExtendControl()
{
    if (isClosing())
        return;
    // When Stop Detect restarts detection from inside a running loop, the
    // panel is read again and that loop goes on: there is never a second one.
    const bool startsLoop = !loopRunning();
    bool panel = false;
    bool failed = false;
    bool asked = false;
    {
        ExchangeScope scope(*this);
        if (!scope)
            return;
        beginExtendControl(cmdControl, AIstatus);
        try {
            beforeWatchdogCheck();
            if (!isClosing())
                asked = checkWatchdogTimeout();
        } catch (const PortError&) {
            failed = true;
        }
    }
    if (asked && !failed && !isClosing() && activatesBeforePanel()) {
        // The question's closing asked for the activation: one pass over the
        // window events runs it.  It gives Extend Control back, which the
        // open panel keeps off.
        WaitMs(0);
        cmdControl->setEnabled(false);
    }
    if (!failed && !isClosing()) {
        ExchangeScope scope(*this);
        try {
            panel = scope && openExtendPanel();
        } catch (const PortError&) {
            failed = true;
        }
    }
    if (failed) {
        // The module could not be reached: the dialog is left as Close
        // extend leaves it, ready for another try; Detect keeps the open
        // panel.
        endExtendControlLost(AIstatus, redetecting_ ? std::function<void()>() : [this] { closeExtendPanel(); });
        return;
    }
    if (startsLoop) {
        if (panel && !failed)
            runStatusLoop([this] {
                ++readerPasses_;
                statusPass();
            });
        endExtendControl(AIstatus);
    }
}

bool AioSetupDialog::openExtendPanel()
{
    const analog::ModelLine line = extendLine();
    if (line == analog::ModelLine::None)
        return false;
    layoutForLine(line);
    setPanelWidth(kWideWidth);
    fillLists(line);
    readBackLists(line);
    if (line == analog::ModelLine::Line13)
        readLedSource();
    else
        readChannelEnables();
    return true;
}

void AioSetupDialog::layoutForLine(analog::ModelLine line)
{
    if (line == analog::ModelLine::Line17)
        return;
    moveTwips(cmdExtSet, placedTwips(cmdExtSet).x(), 1560);
    cmbMode->hide();
    Label1x[12]->hide();
    if (line != analog::ModelLine::Line13 || !options_.ledGroup)
        return;
    for (int i = 1; i < 8; ++i) {
        AI[i]->hide();
        checkAI[i]->hide();
        Label19[i]->hide();
    }
    checkAI[0]->hide();
    Label1x[9]->setText(QStringLiteral("Range:"));
    placeInPanel(cmbRANGE, 5040, 480, 2415, 330);
    placeInPanel(Shape1, 5760, 2760, 1695, 855);
    Shape1->show();
    moveTwips(txtLED1, placedTwips(txtLED1).x(), 3720);
    moveTwips(cmdLEDSET, placedTwips(cmdLEDSET).x(), 3720);
    optLed[1]->setText(QStringLiteral("Module control"));
    optLed[1]->show();
    optLed[2]->setText(QStringLiteral("Host control"));
    optLed[2]->show();
    Label1x[13]->show();
}

void AioSetupDialog::fillLists(analog::ModelLine line)
{
    clearExtendLists();
    for (const analog::InputRange& r : analog::rangeList(line))
        cmbRANGE->addItem(r.text);
    cmbDATAFORMAT->addItems(analog::dataFormatTexts(line));
    cmbRejection->addItems(analog::rejectionTexts());
    cmbMode->addItems(analog::modeTexts());
    // Filled lists start without a choice; the read-back makes it.
    for (QComboBox* c : {cmbRANGE, cmbDATAFORMAT, cmbRejection, cmbMode})
        c->setCurrentIndex(-1);
}

void AioSetupDialog::clearExtendLists()
{
    for (QComboBox* c : {cmbRANGE, cmbDATAFORMAT, cmbRejection, cmbMode})
        c->clear();
}

void AioSetupDialog::readBackLists(analog::ModelLine line)
{
    std::array<QString, 8> bits;
    for (int i = 0; i < 8; ++i)
        bits[std::size_t(i)] = dataFormatBit(i);
    const analog::ReadBack rb = analog::readBack(line, config(), bits);
    if (rb.range >= 0)
        cmbRANGE->setCurrentIndex(rb.range);
    if (rb.dataFormat >= 0)
        cmbDATAFORMAT->setCurrentIndex(rb.dataFormat);
    if (rb.rejection >= 0)
        cmbRejection->setCurrentIndex(rb.rejection);
    if (rb.mode >= 0)
        cmbMode->setCurrentIndex(rb.mode);
    if (rb.unit)
        lblType->setText(*rb.unit);
    afterReadBack(line);
}

void AioSetupDialog::readLedSource()
{
    if (!options_.ledGroup || !canSend())
        return;
    const QString reply = exchangeUntilCr(protocol::ReadLedSource(oldID), protocol::LedSourceReply(), 650);
    // No source in reply (none came, or a refusal): the module has no LED
    // display.
    const QString digit = reply.startsWith(u'!') ? charAt(reply, 4) : QString();
    if (digit.isEmpty()) {
        for (QRadioButton* o : optLed)
            o->hide();
        Label1x[13]->hide();
        Shape1->hide();
        return;
    }
    // Only an option this model shows can be the source.
    const int index = digit.size() == 1 && digit[0] >= '0' && digit[0] <= '3' ? digit[0].unicode() - '0' : -1;
    if (index < 0 || optLed[index]->isHidden())
        return;
    filling_ = true;
    optLed[index]->setChecked(true);
    filling_ = false;
    ledSource_ = index;
    showLedValueBox(index);
}

void AioSetupDialog::readChannelEnables()
{
    if (!canSend())
        return;
    showChannelMask(readOnceUntilCr(protocol::ReadChannelEnable(oldID), protocol::ChannelEnableReply(), 500), 8);
}

const QObject* AioSetupDialog::channelEnables() const { return checkAI[0]; }

void AioSetupDialog::readUnknownChannelEnables(int channels)
{
    if (!AIstatus->isEnabled() || !canSend() || isReported(channelEnables()) || isClosing())
        return;
    showChannelMask(readOnceUntilCr(protocol::ReadChannelEnable(oldID), protocol::ChannelEnableReply(), 500), channels);
}

void AioSetupDialog::showChannelMask(const QString& reply, int channels)
{
    // The mask counts only in a reply of its whole form: "!AA" and two hex
    // digits, nothing after them.
    const std::optional<int> field = protocol::ChannelMaskField(reply);
    if (!field) {
        // No mask in the reply: the boxes stay as they are, and until a read
        // tells the mask no box click writes one.
        markUnknown(channelEnables());
        return;
    }
    const int mask = *field;
    // Showing what the module holds writes nothing back.
    const QScopedValueRollback filling(filling_, true);
    for (int i = 0; i < channels && i < int(checkAI.size()); ++i) {
        const QSignalBlocker block(checkAI[std::size_t(i)]);
        checkAI[std::size_t(i)]->setChecked((mask >> i) & 1);
    }
    markReported(channelEnables());
}

void AioSetupDialog::StopDetect()
{
    // The user's click waits for the window's exchange (a panel's opening
    // that waits between its reads) and is taken after it; nothing else
    // raises this in the middle of one.
    if (isBusy())
        return;
    const QString caption = cmdStopDetect->text();
    const bool stop = caption == QLatin1String("Stop Detect") || caption == QLatin1String("Stop");
    cmdStopDetect->setText(stop ? QStringLiteral("Detect") : QStringLiteral("Stop"));
    if (stop) {
        stopLoop();
        AIstatus->setEnabled(false);
        return;
    }
    cmdControl->setEnabled(true);
    clearExtendLists();
    const QScopedValueRollback redetecting(redetecting_, true);
    ExtendControl();
}

void AioSetupDialog::loopEndedByLostPort() { cmdStopDetect->setText(QStringLiteral("Detect")); }

void AioSetupDialog::CloseExtend()
{
    clearExtendLists();
    stopLoop();
    cmdset->setEnabled(configurationRead());
    cmdControl->setEnabled(true);
    closeExtendPanel();
}

void AioSetupDialog::closeExtendPanel() { setPanelWidth(kClosedWidth); }

// ---------------------------------------------------------------------------
// Channel readers and enables

void AioSetupDialog::statusPass()
{
    // The channel enables the opening could not read (a reply lost or
    // doubtful) are read again once a pass, until they are known: which
    // readings show depends on them.
    const analog::ModelLine line = extendLine();
    if (line != analog::ModelLine::Line13 && line != analog::ModelLine::None && AIstatus->isEnabled() &&
        !isReported(channelEnables()))
        readChannelEnables();
    switch (line) {
    case analog::ModelLine::Line17: GetAIOFrom6417F(); break;
    case analog::ModelLine::Line18: GetAIOFrom6418P(); break;
    case analog::ModelLine::Line13: GetAIOFrom6413(); break;
    case analog::ModelLine::None: break;
    }
}

void AioSetupDialog::readChannels(int count, bool singleInput, bool emptyUnticked)
{
    if (!AIstatus->isEnabled())
        return;
    for (int n = 0; n < count; ++n) {
        const QString command =
            singleInput ? protocol::ReadAnalogInput(oldID) : protocol::ReadAnalogChannel(oldID, n);
        // Anything but a reading (none came, a refusal) shows the unit alone.
        const std::optional<QString> reading =
            protocol::AnalogReadingField(exchangeUntilCr(command, protocol::AnalogReadingReply(), 500));
        AI[n]->setText(reading.value_or(QString()) + lblType->text());
        if (emptyUnticked && !checkAI[n]->isChecked())
            AI[n]->clear();
        // A frame of another's coming later leaves the unit alone.
        forgetWhenDoubted([this, n] {
            if (!AI[n]->text().isEmpty())
                AI[n]->setText(lblType->text());
        });
    }
}

void AioSetupDialog::GetAIOFrom6417F()
{
    readChannels(8, false, true);
    cmdControl->setEnabled(false);
}

void AioSetupDialog::GetAIOFrom6418P() { readChannels(8, false, true); }

void AioSetupDialog::GetAIOFrom6413() { readChannels(1, true, false); }

void AioSetupDialog::GetAIOFrom6433() { readChannels(3, false, false); }

void AioSetupDialog::GetAIOFrom6436() { readChannels(6, false, false); }

void AioSetupDialog::ChannelEnableClick(int channel, bool on, const std::array<bool, 8>& enabled)
{
    // The box goes back, without writing, unless the module takes the mask.
    auto undo = [this, channel, on] {
        const QSignalBlocker block(checkAI[std::size_t(channel)]);
        checkAI[std::size_t(channel)]->setChecked(!on);
    };
    // The write carries every box: while the module has not told its mask
    // in this opening, the other boxes are guesses and nothing is sent.
    if (!isReported(channelEnables())) {
        undo();
        requireReported({channelEnables()}, channelMaskUnknownText());
        return;
    }
    bool mask[8];
    std::copy(enabled.begin(), enabled.end(), mask);
    writeShownAlone(protocol::SetChannelEnable(oldID, protocol::channelMask(mask)), undo);
}

QString AioSetupDialog::channelMaskUnknownText()
{
    return QStringLiteral("Sorry! The module did not report which channels are enabled, please read it again (Detect) "
                          "first!");
}

// ---------------------------------------------------------------------------
// Extended Setting

std::optional<analog::TypeAndFormat> AioSetupDialog::extendedFields()
{
    std::optional<analog::TypeAndFormat> fields =
        analog::encode(extendLine(), cmbRANGE->currentIndex(), cmbDATAFORMAT->currentIndex(),
                       cmbRejection->currentIndex(), cmbMode->currentIndex(), cmbChecksum->currentIndex());
    if (!fields)
        Messages::error(this, QStringLiteral("Error message!"),
                        QStringLiteral("Sorry! Please choose the input range, data format, rejection and mode first!"));
    return fields;
}

void AioSetupDialog::ExtendedSetting()
{
    if (isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    const std::optional<analog::TypeAndFormat> fields = extendedFields();
    if (!fields)
        return;
    const QString baud = lblstatus[2]->text();
    if (!protocol::isKnownBaud(baud)) {
        Messages::error(this, QStringLiteral("Error message!"),
                        QStringLiteral("Sorry! The module's baud rate is unknown, please search the module again!"));
        return;
    }
    if (!canSend())
        return;
    QString reply;
    try {
        reply = exchangeUntilCr(
            protocol::WriteConfiguration(oldID, oldID, fields->tt, protocol::baudCode(baud), fields->ff),
            ReplyForm::ack(), 500);
    } catch (const PortError&) {
        portLost();
        return;
    }
    if (!judgeWriteReply(reply, initToGndText()) || !afterExtendedWrite())
        return;  // the panel stays open and keeps reading
    Messages::info(this, QStringLiteral("Note!"), QStringLiteral("You successfully changed the configuration settings!"));
    stopLoop();
    hide();
    closeDialog();
}

// ---------------------------------------------------------------------------
// LED display

void AioSetupDialog::showLedValueBox(int index)
{
    if (!options_.ledGroup || fixID() != QLatin1String("13"))
        return;
    if (index == 1) {
        txtLED1->hide();
        cmdLEDSET->hide();
    } else if (index == 2) {
        txtLED1->show();
        cmdLEDSET->show();
    }
}

void AioSetupDialog::LedSourceClick(int index)
{
    if (filling_)
        return;
    // The options go back, without writing, to the source last read or
    // acknowledged (none selected before the first).
    auto undo = [this, index] {
        filling_ = true;
        if (ledSource_ >= 0) {
            optLed[std::size_t(ledSource_)]->setChecked(true);
        } else {
            optLed[std::size_t(index)]->setAutoExclusive(false);
            optLed[std::size_t(index)]->setChecked(false);
            optLed[std::size_t(index)]->setAutoExclusive(true);
        }
        filling_ = false;
    };
    // The value box follows the source once the module has taken it.
    if (!writeShownAlone(protocol::SetLedSource(oldID, index), undo))
        return;
    ledSource_ = index;
    showLedValueBox(index);
}

void AioSetupDialog::LedSetButton()
{
    if (!txtLED1 || isClosing())
        return;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    const std::optional<analog::LedValue> value = analog::formatLedValue(txtLED1->text());
    if (!value) {
        Messages::error(this, QStringLiteral("Error message!"), analog::kLedRangeMessage);
        txtLED1->clear();
        return;
    }
    txtLED1->setText(value->sent);
    try {
        exchangeUntilCr(protocol::SetLedValue(oldID, value->sent), ReplyForm::ack(), 500);
    } catch (const PortError&) {
        portLost();
    }
    txtLED1->setText(value->kept);
}

}  // namespace zr
