#include "dialogs/common/ModuleDialog.h"

#include "catalogue/Catalogue.h"
#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "dialogs/common/WatchdogOwnerTable.h"
#include "dialogs/common/Watchdogform.h"
#include "dialogs/common/msgForm.h"
#include "link/Link.h"
#include "platform/Clock.h"
#include "platform/WindowTurn.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/Twips.h"
#include "protocol/Common.h"
#include "settings/Host.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace zr {

namespace {

const char* const kRates[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
constexpr int kLoadBaudIndex = 3;  // 9600

int hexDigit(const QString& c)
{
    if (c.size() != 1 || !isHexText(c))
        return -1;
    return c.toInt(nullptr, 16);
}

}  // namespace

// ---------------------------------------------------------------------------
// Exchange guard

ModuleDialog::ExchangeScope::ExchangeScope(ModuleDialog& d) : d_(d), owned_(!d.busy_)
{
    if (owned_)
        d_.busy_ = true;
}

ModuleDialog::ExchangeScope::~ExchangeScope()
{
    if (!owned_)
        return;
    d_.busy_ = false;
    // What the user asked for while the exchange waited for the line takes
    // its turn now, in its order.
    if (!d_.inPass_)
        d_.turn_->freed();
    // Step writes that waited for this exchange go out next.
    d_.scheduleStepWrites();
    if (d_.postSendPending_) {
        d_.sendPendingPostSend();
        return;
    }
    if (d_.activationPending_ && !d_.closing_) {
        d_.activationPending_ = false;
        d_.requestActivation();
    }
}

// ---------------------------------------------------------------------------
// Construction

ModuleDialog::ModuleDialog(Host& host, QWidget* parent, BaudCaption baudCaption)
    : QDialog(parent), host_(host), turn_(std::make_unique<WindowTurn>(*this, [this] { return busy_ || inPass_; }))
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Unknow module"));
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(9);
    setFont(f);
    buildFrame(baudCaption);
    LoadDialogLists();
}

ModuleDialog::~ModuleDialog()
{
    WatchdogOwnerTable::leave(this);
}

void ModuleDialog::buildFrame(BaudCaption baudCaption)
{
    fixClientHeight(this, twips(4410));

    statusPanel = new QFrame(this);
    statusPanel->setObjectName(QStringLiteral("statusPanel"));
    statusPanel->setFrameShape(QFrame::StyledPanel);
    controls::place(statusPanel, 120, 240, 3720, 1695);
    configPanel = new QFrame(this);
    configPanel->setObjectName(QStringLiteral("configPanel"));
    configPanel->setFrameShape(QFrame::StyledPanel);
    controls::place(configPanel, 120, 2160, 3720, 1695);

    QFont heading = font();
    heading.setPointSizeF(9.75);
    Label5[0] = controls::label(this, "Label5(0)", "The module's configuration", 240, 120, 3015, 255);
    Label5[1] = controls::label(this, "Label5(1)", "Change module's configuration", 240, 2040, 3495, 255);
    for (QLabel* l : Label5)
        l->setFont(heading);

    Label1[0] = controls::label(this, "Label1(0)", "Module's Name:", 240, 480, 1575, 255);
    Label1[1] = controls::label(this, "Label1(1)", "Module's  ID:", 240, 840, 1575, 255);
    Label1[2] = controls::label(this, "Label1(2)", "Module's Baudrate", 240, 1200, 2055, 255);
    Label1[3] = controls::label(this, "Label1(3)", "Module's Checksum:", 240, 1560, 2295, 255);
    Label1[7] = controls::label(this, "Label1(7)", "Module's Name:", 240, 2400, 1695, 255);
    Label1[6] = controls::label(this, "Label1(6)", "Module's  ID:", 240, 2760, 1455, 255);
    Label1[5] = controls::label(this, "Label1(5)",
                                baudCaption == BaudCaption::Colon ? "Module's Baudrate:" : "Module's Baudrate", 240,
                                3120, 2175, 255);
    Label1[4] = controls::label(this, "Label1(4)", "Module's Checksum:", 240, 3480, 2175, 255);

    lblstatus[0] = controls::label(this, "lblstatus(0)", "", 2040, 480, 1695, 255);
    lblstatus[1] = controls::label(this, "lblstatus(1)", "", 2520, 840, 1215, 255);
    lblstatus[2] = controls::label(this, "lblstatus(2)", "", 2520, 1200, 1215, 255);
    lblstatus[3] = controls::label(this, "lblstatus(3)", "", 2520, 1560, 1215, 255);
    for (QLabel* l : lblstatus)
        l->setFrameShape(QFrame::Box);

    txtname = controls::textBox(this, "txtname(0)", "", 2040, 2400, 1695, 315);
    connect(txtname, &QLineEdit::returnPressed, this, inTurn([this] { NameEnterKey(); }));

    cmbID = controls::list(this, "cmbID", 2520, 2760, 1215, 345);
    cmbBaudrate = controls::list(this, "cmbBaudrate", 2520, 3120, 1215, 345);
    cmbChecksum = controls::list(this, "cmbChecksum", 2520, 3480, 1215, 345);

    cmdset = controls::button(this, "cmdset", "Setting", 2160, 3960, 855, 375);
    cmdexit = controls::button(this, "cmdexit", "Exit", 3120, 3960, 735, 375);
    cmdset->setEnabled(false);  // until the configuration has been read
    connect(cmdset, &QPushButton::clicked, this, inTurn([this] { BasicSetting(); }));
    connect(cmdexit, &QPushButton::clicked, this, stopInTurn([this] { ExitDialog(); }));

    // Hidden fields.
    cmbProtocol = controls::list(this, "cmbProtocol", 0, 0, 0, 0);
    cmbProtocol->hide();
    cmdLoopStop = controls::button(this, "cmdDILOOPstop", "status loop stop", 0, 0, 0, 0);
    cmdLoopStop->setEnabled(false);
    cmdLoopStop->hide();
    lblConfig = controls::hiddenLabel(this, "config", "");
    for (int i = 0; i < 8; ++i)
        lblDataformat[i] = controls::hiddenLabel(this, controls::indexed("lblDataformat", i), "");
    lblFixID = controls::hiddenLabel(this, "fixID", "");
    ggg = controls::hiddenLabel(this, "ggg", "");
    Label4 = controls::hiddenLabel(this, "Label4", "");
    WDT = controls::hiddenLabel(this, "WDT", "WDT/O");
    lblWDTstatus = controls::hiddenLabel(this, "lblWDTstatus", "WDT status");
}

QLabel* ModuleDialog::addStatusRow(const QString& captionName, const QString& caption, int captionWidth)
{
    resizeTwips(statusPanel, placedTwips(statusPanel).width(), 1695 + kStatusRowTwips);
    controls::label(this, captionName, caption, 240, 1920, captionWidth, 255);
    QLabel* status = controls::label(this, QStringLiteral("lblstatus(4)"), QString(), 2520, 1920, 1215, 255);
    status->setFrameShape(QFrame::Box);
    for (QWidget* w : std::initializer_list<QWidget*>{Label5[1], configPanel, Label1[7], Label1[6], Label1[5],
                                                      Label1[4], txtname, cmbID, cmbBaudrate, cmbChecksum})
        moveTwips(w, placedTwips(w).x(), placedTwips(w).y() + kStatusRowTwips);
    return status;
}

void ModuleDialog::LoadDialogLists(int widthTwips, bool withProtocol)
{
    setWindowWidthTwips(widthTwips);
    cmbID->clear();
    for (int i = 0; i <= 255; ++i)
        cmbID->addItem(QString::number(i));
    cmbID->setCurrentIndex(0);
    cmbBaudrate->clear();
    for (const char* r : kRates)
        cmbBaudrate->addItem(QString::fromLatin1(r));
    cmbBaudrate->setCurrentIndex(kLoadBaudIndex);
    cmbChecksum->clear();
    cmbChecksum->addItems({QStringLiteral("Disable"), QStringLiteral("Enable")});
    cmbChecksum->setCurrentIndex(0);
    if (withProtocol) {
        cmbProtocol->clear();
        cmbProtocol->addItems({QStringLiteral("ASCII"), QStringLiteral("Modbus")});
        cmbProtocol->setCurrentIndex(-1);
    }
}

void ModuleDialog::setWindowWidthTwips(int outerTwips)
{
    widthTwips_ = outerTwips;
    // The outer width includes the 3-pixel border of a fixed single frame.
    fixClientWidth(this, std::max(1, twips(outerTwips) - 3));
}

// ---------------------------------------------------------------------------
// Marks and hidden fields

QString ModuleDialog::wdtMark() const { return WDT->text(); }
void ModuleDialog::setWdtMark(const QString& text) { WDT->setText(text); }
QString ModuleDialog::wdtRequest() const { return lblWDTstatus->text(); }
void ModuleDialog::setWdtRequest(const QString& text) { lblWDTstatus->setText(text); }

QString ModuleDialog::config() const { return lblConfig->text(); }
void ModuleDialog::setConfig(const QString& text) { lblConfig->setText(text); }
QString ModuleDialog::fixID() const { return lblFixID->text(); }
QString ModuleDialog::dataFormatBit(int i) const
{
    return (i >= 0 && i < 8) ? lblDataformat[i]->text() : QString();
}

// ---------------------------------------------------------------------------
// Framing and exchanges

ModuleDialog::Framing ModuleDialog::framingOf(const QString& checksumText)
{
    if (checksumText == QLatin1String("Disable"))
        return Framing::Plain;
    if (checksumText == QLatin1String("Enable"))
        return Framing::Checksum;
    return Framing::None;
}

bool ModuleDialog::framingKnownOrTell(QWidget* parent, const QString& checksumText, const QString& whose)
{
    if (framingOf(checksumText) != Framing::None)
        return true;
    // No frame can be built without knowing whether the device expects the
    // checksum.
    Messages::error(parent, QStringLiteral("Error message!"),
                    "Sorry! The " + whose + " checksum status \"" + checksumText +
                        "\" is neither Enable nor Disable, so nothing was sent. Please research again!");
    return false;
}

ModuleDialog::Framing ModuleDialog::framing() const { return framingOf(lblstatus[3]->text()); }

QString ModuleDialog::protocolDigit(const QString& reply)
{
    if (!reply.startsWith(QLatin1Char('!')) || reply.size() < 4)
        return QString();
    return reply.right(1);
}

bool ModuleDialog::sendFramed(const QString& text)
{
    const Framing f = framing();
    if (f == Framing::None)
        return false;
    openPort();
    // An earlier command's late reply must not be read as this one's.
    host_.lineRecord().settle(host_.port());
    sendCommand(host_.port(), text, f == Framing::Checksum);
    return true;
}

QString ModuleDialog::exchangeUntilCr(const QString& text, const ReplyForm& form, int limitMs, AskAgain again)
{
    return exchangeRead(text, form, {limitMs, false, again});
}

QString ModuleDialog::exchangeAfterWait(const QString& text, const ReplyForm& form, int ms, AskAgain again)
{
    return exchangeRead(text, form, {ms, true, again});
}

QString ModuleDialog::readOnceUntilCr(const QString& text, const ReplyForm& form, int limitMs)
{
    return exchangeRead(text, form, {limitMs, false, AskAgain::Yes, true});
}

QString ModuleDialog::readOnceAfterWait(const QString& text, const ReplyForm& form, int ms)
{
    return exchangeRead(text, form, {ms, true, AskAgain::Yes, true});
}

ExchangeOutcome ModuleDialog::exchangeFramed(const QString& text, bool checksum, const ReplyForm& form,
                                             ExchangeRead read)
{
    openPort();
    return exchangeOnLine(text, checksum, form, std::move(read));
}

QString ModuleDialog::exchangeRead(const QString& text, const ReplyForm& form, ExchangeRead read)
{
    // A command whose reply is not examined (a reset) leaves what the last
    // examined answer told, and is never asked again for it.
    if (form.examined)
        setAnswerUnclear(false);
    else
        read.again = AskAgain::No;
    const Framing f = framing();
    if (f == Framing::None)
        return QString();
    if (inPass_) {
        // A stopped loop's pass sends nothing more.
        if (loopStopped())
            throw LoopStopped();
        read.interrupt = [this] { return waitInPass(); };
    }
    openPort();
    const ExchangeOutcome outcome = exchangeOnLine(text, f == Framing::Checksum, form, read);
    if (outcome.kind == ExchangeOutcome::Kind::Stopped)
        throw LoopStopped();
    if (form.examined)
        setAnswerUnclear(outcome.kind == ExchangeOutcome::Kind::Unclear);
    return outcome.answer();
}

ExchangeOutcome ModuleDialog::exchangeOnLine(const QString& text, bool checksum, const ReplyForm& form,
                                             ExchangeRead read)
{
    read.doubted = [this](std::uint64_t taken) { valueDoubted(taken); };
    if (!read.interrupt)
        read.interrupt = [this] { return waitInExchange(); };
    read.readingOn = [this] { waitInExchange(); };
    // Outside the loop's pass (a user's write) a held value is shown before
    // the send, never over what the write changes.
    if (!inPass_)
        showHeldValue();
    const ExchangeOutcome outcome = host_.lineRecord().exchange(host_.port(), text, checksum, form, read);
    lastTaken_ = nullptr;
    if (outcome.taken) {
        lastTaken_ = outcome.takenAddressed ? &addressed_ : &addressless_;
        *lastTaken_ = {outcome.taken, {}};
    }
    showHeldValue();
    return outcome;
}

void ModuleDialog::forgetWhenDoubted(std::function<void()> forget)
{
    if (lastTaken_ && lastTaken_->id)
        lastTaken_->forget = std::move(forget);
}

void ModuleDialog::valueDoubted(std::uint64_t taken)
{
    if (taken && taken == held_.id)
        held_ = {};
    for (TakenValue* value : {&addressless_, &addressed_}) {
        if (!taken || taken != value->id)
            continue;
        const std::function<void()> forget = std::exchange(*value, {}).forget;
        if (forget)
            forget();
    }
}

void ModuleDialog::showWhenLookedBehind(std::function<void()> show)
{
    if (lastTaken_ && lastTaken_->id)
        held_ = {lastTaken_->id, std::move(show)};
}

void ModuleDialog::showHeldValue()
{
    if (!held_.id)
        return;
    bool looked = false;
    try {
        looked = host_.port().isOpen() &&
                 host_.lineRecord().lookedBehind(host_.port(), held_.id,
                                                 [this](std::uint64_t taken) { valueDoubted(taken); });
    } catch (const PortError&) {
        // The next exchange finds the port gone and tells it.
    }
    const std::function<void()> show = std::exchange(held_, {}).show;
    if (looked && show)
        show();
}

void ModuleDialog::lookAtLine()
{
    if ((!addressless_.id && !addressed_.id) || !host_.port().isOpen())
        return;
    try {
        host_.lineRecord().look(host_.port(), [this](std::uint64_t taken) { valueDoubted(taken); });
    } catch (const PortError&) {
        // The write's own exchange finds the port gone and tells it.
    }
    showHeldValue();
}

void ModuleDialog::tellNoAnswer()
{
    switch (noAnswer_) {
    case NoAnswer::Unclear: Messages::replyUnclear(this); break;
    case NoAnswer::NotTaken: Messages::settingNotTaken(this); break;
    case NoAnswer::Silent: Messages::cantFindModule(this); break;
    }
}

void ModuleDialog::exchangePlainUntilCr(const QString& text, int limitMs)
{
    exchangeFramed(text, false, ReplyForm::unchecked(), {limitMs, false, AskAgain::No});
}

bool ModuleDialog::waitMs(int ms)
{
    // A wait inside a pass takes every event: what it runs is no part of
    // the pass.  What the user asks for meanwhile waits for the exchange
    // under way, if any (a pause of an opening is one), else it runs then.
    const QScopedValueRollback outsidePass(inPass_, false);
    const WindowTurn::Waiting waiting(*turn_);
    const WindowTurn::Between between(*turn_);
    WaitMs(ms);
    return !closing_;
}

// ---------------------------------------------------------------------------
// Activation

void ModuleDialog::requestActivation()
{
    if (closing_)
        return;
    QTimer::singleShot(0, this, [this] { runQueuedActivation(); });
}

void ModuleDialog::runQueuedActivation()
{
    if (closing_ || !isVisible())
        return;
    if (busy_) {
        activationPending_ = true;
        return;
    }
    ActivateDialog();
}

QList<QPushButton*> ModuleDialog::activationButtons() const { return {cmdexit}; }

QString ModuleDialog::lineSettingsFor(const QString& baud) const { return baud + QStringLiteral(",n,8,1"); }

void ModuleDialog::ActivateDialog()
{
    if (closing_)
        return;
    ExchangeScope scope(*this);
    if (!scope) {
        activationPending_ = true;
        return;
    }
    const bool settingWasEnabled = cmdset->isEnabled();
    const bool readBefore = configRead_;
    const QList<QPushButton*> buttons = activationButtons();
    for (QPushButton* b : buttons)
        b->setEnabled(false);
    cmdset->setEnabled(false);

    // Only what this activation reads counts: a configuration left from an
    // earlier one may be another module's.
    setConfig(QString());
    for (QLabel* bit : lblDataformat)
        bit->clear();
    configRead_ = false;

    bool ok = true;
    try {
        activationSteps();
    } catch (const ActivationFailure&) {
        ok = false;
    } catch (const PortError&) {
        ok = false;
    }
    ++activationCount_;

    if (!closing_) {
        if (!ok) {
            Messages::cantFindModule(this);
            closeDialog();
        } else {
            for (QPushButton* b : buttons)
                b->setEnabled(true);
            cmdset->setEnabled(configRead_ && (settingWasEnabled || !readBefore));
        }
    }
    emit activationFinished();
}

void ModuleDialog::activationSteps()
{
    copySelectedModule();
    openPort();
    if (closing_)
        return;
    readModule();
    if (closing_)
        return;
    decodeConfiguration();
    readAfterDecode();
    if (closing_)
        return;
    if (hasHostWatchdog())
        consumeWatchdogRequest();
    if (closing_)
        return;
    finishActivation();
}

void ModuleDialog::copySelectedModule()
{
    repaint();
    const SelectedModule& sel = host_.selected;
    setWindowTitle(sel.tosetupname + QStringLiteral("  configuration"));
    lblstatus[1]->setText(sel.tosetupID);
    lblstatus[0]->setText(sel.tosetupname);
    lblstatus[2]->setText(sel.tosetupbaudrate);
    lblstatus[3]->setText(sel.tosetupchecksum);

    // The address between the brackets: 10[A] gives "0A".
    const QString id = lblstatus[1]->text();
    const int open = id.indexOf('[');
    if (open < 0)
        throw ActivationFailure("address without [");
    QString hex = id.mid(open + 1);
    const int close = hex.indexOf(']');
    if (close >= 0)
        hex = hex.left(close);
    if (hex.size() == 1)
        hex.prepend('0');
    // Two hex digits only: anything else would make every command malformed.
    if (hex.size() != 2 || !isHexText(hex))
        throw ActivationFailure("bad address");
    oldID = hex.toUpper();

    txtname->setText(lblstatus[0]->text());
    const int address = oldID.toInt(nullptr, 16);
    if (address > 255)
        throw ActivationFailure("address above FF");
    cmbID->setCurrentIndex(address);

    const QString baud = lblstatus[2]->text();
    const int bi = cmbBaudrate->findText(baud, Qt::MatchExactly);
    if (protocol::isKnownBaud(baud) && bi >= 0) {
        cmbBaudrate->setCurrentIndex(bi);
        host_.port().setSettings(lineSettingsFor(baud));
    } else {
        // A rate none of the list's: the list shows no rate (not one chosen
        // for the module a kept form showed before, nor a default that the
        // Setting would write); the configuration read may still tell it.
        cmbBaudrate->setCurrentIndex(-1);
    }
    cmbChecksum->setCurrentIndex(lblstatus[3]->text() == QLatin1String("Disable") ? 0 : 1);
}

// At the activation, and at every exchange: a port found closed there (its
// device went while the dialog stood open, and may be back) is opened again
// as the activation opens it; when that fails, its PortError is the
// exchange's, which the handler tells.
void ModuleDialog::openPort()
{
    if (host_.port().isOpen())
        return;
    host_.port().open();
    if (waitAfterOpenMs() > 0)
        waitMs(waitAfterOpenMs());
}

void ModuleDialog::readModule() { readConfiguration(configWaitMs()); }

void ModuleDialog::readConfiguration(int ms)
{
    if (!canSend())
        return;  // nothing read: the decoding fails
    setConfig(readOnceAfterWait(protocol::ReadConfiguration(oldID), protocol::ConfigurationReply(), ms));
}

void ModuleDialog::decodeConfiguration()
{
    const QString cfg = config();
    // The fields count only in a reply of the configuration's full length.
    const std::optional<QString> ff = protocol::ConfigurationFormatField(cfg);
    if (!ff)
        throw ActivationFailure("configuration unreadable");
    const int low = hexDigit(ff->right(1));
    const int high = hexDigit(ff->left(1));
    for (int i = 0; i < 4; ++i) {
        lblDataformat[i]->setText((low >> i) & 1 ? "1" : "0");
        lblDataformat[i + 4]->setText((high >> i) & 1 ? "1" : "0");
    }
    // fixID: the last two of the model name's leading digits.
    const QString name = lblstatus[0]->text().trimmed();
    int n = 0;
    while (n < name.size() && name[n].isDigit() && name[n].unicode() < 128)
        ++n;
    QString digits = name.left(n);
    while (digits.size() > 1 && digits.startsWith('0'))
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    lblFixID->setText(digits.right(2));
    // A row whose baud rate is none of the list's: the list shows the rate
    // the module reports, when its code is one of the eight.
    if (cmbBaudrate->currentIndex() < 0) {
        const QString rate = protocol::baudFromCode(mid(cfg, 6, 2));
        const int bi = rate.isEmpty() ? -1 : cmbBaudrate->findText(rate, Qt::MatchExactly);
        if (bi >= 0)
            cmbBaudrate->setCurrentIndex(bi);
    }
    configRead_ = true;
}

// ---------------------------------------------------------------------------
// Setting

void ModuleDialog::NameEnterKey()
{
    if (!enterRunsSetting_ || !configRead_ || !txtname->isEnabled())
        return;
    BasicSetting();
}

bool ModuleDialog::checkNameText()
{
    // An empty name is sent as it is: it clears the module's name.
    const QString name = txtname->text();
    if (!isPrintableAscii(name)) {
        Messages::error(this, QStringLiteral("Error message!"),
                        QStringLiteral("Sorry! The module's name may hold printable ASCII characters only!"));
        return false;
    }
    return true;
}

bool ModuleDialog::checkSettingInput()
{
    if (!checkNameText())
        return false;
    if (typeCode().size() != 2 || !isHexText(typeCode())) {
        // The type code goes back unchanged: without one the configuration
        // command would be malformed.
        Messages::cantFindModule(this);
        return false;
    }
    return checkBaudChoice();
}

bool ModuleDialog::checkBaudChoice()
{
    if (protocol::isKnownBaud(cmbBaudrate->currentText()))
        return true;
    // Neither the row nor the module told the baud rate, and the user chose
    // none.
    Messages::error(this, QStringLiteral("Error message!"),
                    QStringLiteral("Sorry! The module's baud rate is unknown, please choose the baud rate first!"));
    return false;
}

bool ModuleDialog::beginSetting(const ExchangeScope& scope)
{
    if (!configRead_ || closing_ || !scope)
        return false;
    if (!settingInputAccepted())
        return false;
    if (!canSend())
        return false;  // the module's checksum state is unknown: nothing can be framed
    cmdexit->setEnabled(false);
    protocolAnswer_ = ProtocolReply::Unanswered;
    protocolWritten_.clear();
    configWritten_.clear();
    nameAnswer_ = NameAnswer::Acknowledged;
    nameCommand_.clear();
    return true;
}

bool ModuleDialog::writeModuleName()
{
    // Its reply never stops the Setting; a name written twice is the same
    // name, so a doubtful answer is asked once more.
    nameCommand_ = protocol::SetModuleName(oldID, txtname->text());
    const QString reply = exchangeAfterWait(nameCommand_, ReplyForm::ack(), 500);
    Label4->setText(reply);
    noteNameReply(reply);
    return nameAcknowledged();
}

bool ModuleDialog::writeModuleNameUntilCr()
{
    // As writeModuleName: a doubtful answer is asked once more.
    nameCommand_ = protocol::SetModuleName(oldID, txtname->text());
    const QString reply = exchangeUntilCr(nameCommand_, ReplyForm::ack(), 500);
    Label4->setText(reply);
    noteNameReply(reply);
    waitMs(200);
    return nameAcknowledged();
}

QString ModuleDialog::writeUnexamined(const QString& text)
{
    const QString reply = exchangeUntilCr(text, ReplyForm::unexaminedAck(), 500);
    Label4->setText(reply);
    waitMs(200);
    return reply;
}

bool ModuleDialog::softInitTail(const QString& protocolDigit, const SettingFields& f, ConfigReading reading,
                                int pauseMs)
{
    // Soft INIT: lets the module take the protocol, baud rate and checksum.
    Label4->setText(exchangeUntilCr(protocol::SendT20(oldID), ReplyForm::unexaminedAck(), 500));
    Label4->setText(exchangeUntilCr(protocol::SendI(oldID), ReplyForm::unexaminedAck(), 500));
    if (!protocolDigit.isEmpty()) {
        writeProtocol(protocolDigit, true);  // refused or unanswered: the configuration still goes out
        if (closing_)
            return false;
    }
    if (!waitMs(200))
        return false;
    const QString reply = writeConfiguration(f.nn, f.tt, f.cc, f.ff, reading == ConfigReading::UntilCr);
    if (pauseMs > 0 ? !waitMs(pauseMs) : closing_)
        return false;
    // The reset goes to the new address only once the module took it: else
    // it would reset whatever module holds that address.
    if (reply.startsWith('!')) {
        exchangeUntilCr(protocol::SendRB(f.nn), ReplyForm::unexaminedAck(), 500);
        readProtocolAfterReset(f.nn);
    }
    return !closing_ && judgeWriteReply(reply, initToGndText());
}

QString ModuleDialog::composeNN() const { return hexAddress(std::max(0, cmbID->currentIndex())); }

QString ModuleDialog::composeCC() const { return protocol::baudCode(cmbBaudrate->currentText()); }

QString ModuleDialog::composeFF() const
{
    auto bit = [this](int i) { return lblDataformat[i]->text() == QLatin1String("1") ? 1 : 0; };
    const int c = cmbChecksum->currentIndex() == 1 ? 1 : 0;
    const int high = bit(4) + 2 * bit(5) + 4 * c + 8 * bit(7);
    const int low = bit(0) + 2 * bit(1) + 4 * bit(2) + 8 * bit(3);
    return QString::number(high, 16).toUpper() + QString::number(low, 16).toUpper();
}

QString ModuleDialog::typeCode() const { return mid(config(), 4, 2); }

bool ModuleDialog::lineSettingsChanged() const
{
    return cmbChecksum->currentText() != lblstatus[3]->text() || cmbBaudrate->currentText() != lblstatus[2]->text();
}

QString ModuleDialog::successText(bool pendingChange) const
{
    const bool reboot = pendingChange || lineSettingsChanged();
    return reboot ? QStringLiteral("You successfully changed the configuration settings! Please reboot the module")
                  : QStringLiteral("You successfully changed the configuration settings!");
}

QString ModuleDialog::initToGndText()
{
    return QStringLiteral("Sorry! To change the baudrate & data format, You should be INIT to GND first!  ");
}

QString ModuleDialog::protocolRefusedText()
{
    return QStringLiteral("Sorry! To change the protocol, You should be INIT to GND first!  ");
}

void ModuleDialog::showProtocolDigit(const QString& digit)
{
    if (digit == QLatin1String("0") || digit == QLatin1String("1"))
        cmbProtocol->setCurrentIndex(digit.toInt());
    else if (digit.isEmpty())
        cmbProtocol->setEnabled(false);
}

bool ModuleDialog::writeProtocolStep()
{
    if (!cmbProtocol->isEnabled())
        return !closing_;
    // Refused or unanswered, the configuration is still written.
    writeProtocol(QString::number(cmbProtocol->currentIndex()), false);
    return !closing_;
}

void ModuleDialog::BasicSetting()
{
    ExchangeScope scope(*this);
    if (!beginSetting(scope))
        return;
    const QString nn = composeNN();
    const QString cc = composeCC();
    const QString ff = composeFF();
    bool accepted = false;
    try {
        writeModuleName();  // its reply never stops the Setting
        if (!closing_ && writeBeforeConfiguration() && !closing_) {
            const QString reply = writeConfiguration(nn, settingTypeField(), cc, ff, false);
            if (!closing_)
                accepted = judgeWriteReply(reply, initToGndText());
        }
    } catch (const PortError&) {
        Messages::cantFindModule(this);
    }
    if (closing_)
        return;
    if (accepted) {
        showSettingSuccess(successText());
        rewriteResultRow();
    }
    cmdexit->setEnabled(true);
    if (accepted)
        settingAccepted();
    else
        settingRefused();
}

void ModuleDialog::settingAccepted() { hideDialog(); }

QString ModuleDialog::protocolText() const
{
    if (cmbProtocol->currentIndex() >= 0)
        return cmbProtocol->currentText();
    const int row = resultRow();
    return row < 0 ? QStringLiteral("ASCII") : host_.rows().cell(row, ResultRows::Protocol);
}

int ModuleDialog::resultRow() const
{
    const long long row = static_cast<long long>(leadingNumber(host_.selected.lblRow));
    return row >= 1 && row < ResultRows::Rows ? static_cast<int>(row) : -1;
}

void ModuleDialog::rewriteResultRow()
{
    const int r = resultRow();
    if (r < 0)
        return;
    const int address = std::max(0, cmbID->currentIndex());
    ResultRows& rows = host_.rows();
    rows.setCell(r, ResultRows::Address, ResultRows::addressText(address));
    if (nameAcknowledged())
        rows.setCell(r, ResultRows::Name, txtname->text());
    rows.setCell(r, ResultRows::Protocol, protocolText());
    rows.setCell(r, ResultRows::Baudrate, cmbBaudrate->currentText());
    rows.setCell(r, ResultRows::Checksum, cmbChecksum->currentText());
    rows.setCell(r, ResultRows::DataFormat, QStringLiteral("n,8,1"));
    if (nameAcknowledged())
        rows.setCell(r, ResultRows::Description, ModelDescription("!01" + txtname->text()));
}

// ---------------------------------------------------------------------------
// Exit, closing, loops

void ModuleDialog::ExitDialog()
{
    if (closing_ || exiting_)
        return;
    const QScopedValueRollback exiting(exiting_, true);
    stopLoop();
    hide();
    if (postSendOnExit_) {
        // While another exchange runs, the post-send follows it.
        postSendPending_ = true;
        if (!busy_)
            sendPendingPostSend();
    }
    closeDialog();
}

void ModuleDialog::sendPendingPostSend()
{
    postSendPending_ = false;
    ExchangeScope scope(*this);
    if (!scope)
        return;
    try {
        modbusPostSend();
    } catch (const PortError&) {
        // The dialog closes anyway; the next user of the port finds it.
    }
}

void ModuleDialog::modbusPostSend()
{
    if (host_.selected.tosetupProtocol != QLatin1String("Modbus"))
        return;
    if (oldID.isEmpty() || !host_.port().isOpen())
        return;  // the activation never reached the module
    // The module listens at the row's settings only.
    const QString baud = host_.selected.tosetupbaudrate;
    if (protocol::isKnownBaud(baud))
        host_.port().setSettings(lineSettingsFor(baud));
    exchangePlainUntilCr("~" + oldID + "2X041");
}

void ModuleDialog::closeDialog()
{
    closing_ = true;
    onlyHidden_ = false;
    stopLoop();
    // What the user asked of the window goes with it.
    turn_->drop();
    done(QDialog::Rejected);
}

void ModuleDialog::hideDialog()
{
    stopLoop();
    onlyHidden_ = true;
    turn_->drop();
    done(QDialog::Accepted);
}

void ModuleDialog::setLoopStopName(const QString& objectName) { cmdLoopStop->setObjectName(objectName); }

void ModuleDialog::stopLoop() { cmdLoopStop->setEnabled(false); }

void ModuleDialog::startLoopFlag() { cmdLoopStop->setEnabled(true); }

void ModuleDialog::portLost()
{
    const bool looping = cmdLoopStop->isEnabled();
    stopLoop();
    if (looping && !closing_)
        loopEndedByLostPort();
    Messages::cantFindModule(this);
}

void ModuleDialog::beginExtendControl(QPushButton* extendControl, QWidget* readerFlag)
{
    extendControl_ = extendControl;
    cmdset->setEnabled(false);
    extendControl->setEnabled(false);
    startLoopFlag();
    readerFlag->setEnabled(true);
    txtname->setEnabled(false);
}

void ModuleDialog::endExtendControl(QWidget* readerFlag)
{
    txtname->setEnabled(true);
    readerFlag->setEnabled(false);
}

void ModuleDialog::endExtendControlLost(QWidget* readerFlag, const std::function<void()>& closePanel)
{
    stopLoop();
    endExtendControl(readerFlag);
    if (closing_)
        return;
    if (closePanel) {
        cmdset->setEnabled(configRead_);
        if (extendControl_)
            extendControl_->setEnabled(true);
        closePanel();
    } else {
        loopEndedByLostPort();
    }
    // The window is usable again before the message speaks of it.
    Messages::cantFindModule(this);
}

void ModuleDialog::runStatusLoop(const std::function<void()>& pass)
{
    if (loopActive_ || closing_)
        return;
    loopActive_ = true;
    // What the user asked for during the panel's opening goes first.
    turn_->runWaiting();
    while (!loopStopped()) {
        {
            ExchangeScope scope(*this);
            if (scope) {
                try {
                    const PassScope inPass(*this);
                    pass();
                } catch (const LoopStopped&) {
                    // Stopped in the middle of the pass: the click that
                    // stopped it takes its turn next.
                } catch (const PortError&) {
                    passLostThePort();
                    loopActive_ = false;
                    portLost();
                    return;
                }
            }
        }
        // After every pass, a stopped one too, what the user asked for
        // during it takes its turn, so the stop's own handler (Close extend,
        // Exit, ...) runs inside the loop, before the loop ends; then the
        // window events.
        betweenPasses();
        timersOnLine_.ran(host_.port().lineTimeMs());
    }
    // No exchange follows the last pass: a value it holds is looked behind
    // now.
    if (!closing_)
        showHeldValue();
    loopActive_ = false;
}

ModuleDialog::PassScope::PassScope(ModuleDialog& d) : d_(d), outer_(!d.inPass_)
{
    if (outer_)
        d_.inPass_ = true;
}

ModuleDialog::PassScope::~PassScope()
{
    if (outer_)
        d_.inPass_ = false;
}

void ModuleDialog::passLostThePort()
{
    // The user is told that the module is gone; what he asked for during
    // the pass goes with the loop.
    turn_->drop();
}

void ModuleDialog::betweenPasses()
{
    turn_->runWaiting();
    // The wait between two passes: what the user asks for now runs at once,
    // also while the loop is itself a work's (Extend Control's).
    const WindowTurn::Between between(*turn_);
    WaitMs(0);
}

bool ModuleDialog::loopStopped() const { return closing_ || !cmdLoopStop->isEnabled(); }

bool ModuleDialog::waitInPass()
{
    turn_->handleEvents(windowTimersDue());
    return loopStopped();
}

bool ModuleDialog::waitInExchange()
{
    // The window takes the user's input; the window's timers run once they
    // have waited a while.
    turn_->handleEvents(windowTimersDue());
    return false;
}

bool ModuleDialog::windowTimersDue()
{
    return timersOnLine_.due(host_.port().lineTimeMs());
}

void ModuleDialog::takeTurn(std::function<void()> work)
{
    if (closing_ || exiting_)
        return;  // a click on a window that closes goes with it
    turn_->take(std::move(work));
}

void ModuleDialog::takeStopTurn(std::function<void()> work)
{
    if (closing_ || exiting_)
        return;
    // The stop is taken at once: the pass under way sends nothing more.
    if (turn_->take(std::move(work)))
        stopLoop();
}

int ModuleDialog::runModalChild(QDialog& child)
{
    const int r = showModal(child);
    if (!closing_)
        requestActivation();
    return r;
}

// ---------------------------------------------------------------------------
// Host watchdog

void ModuleDialog::enableHostWatchdog(const QString& ownerName, GivesModelName gives)
{
    watchdogOwner_ = ownerName;
    givesName_ = gives;
    WatchdogOwnerTable::join(ownerName, this);
}

bool ModuleDialog::checkWatchdogTimeout(const QString& timeoutChars)
{
    // Only an acknowledged status counts: in a refusal with checksum the
    // fifth character is a checksum digit.
    const QString data = exchangeUntilCr(protocol::ReadModuleStatus(oldID), protocol::ModuleStatusReply(), 500);
    const QString c = charAt(data, 5);
    if (!data.startsWith('!') || c.isEmpty() || !timeoutChars.contains(c))
        return false;
    setWdtMark(QStringLiteral("enable"));
    askWatchdogQuestion();
    return true;
}

bool ModuleDialog::askIfWatchdogTimedOut()
{
    if (wdtMark() != QLatin1String("enable"))
        return false;
    askWatchdogQuestion();
    return true;
}

void ModuleDialog::askWatchdogQuestion()
{
    msgForm form(host_, this);
    form.setMsgID(lblstatus[0]->text());
    runModalChild(form);
}

void ModuleDialog::OpenWatchdog()
{
    Watchdogform form(host_, this);
    form.setLblID(oldID);
    form.setPortOpener([this] { openPort(); });
    if (givesName_ == GivesModelName::Yes)
        form.setMsgName(host_.selected.tosetupname);
    showModal(form);
    if (form.lostPort()) {
        // The form has told the user; the status loop's next pass or an
        // activation would only tell it again.
        stopLoop();
        return;
    }
    if (!closing_)
        requestActivation();
}

void ModuleDialog::consumeWatchdogRequest()
{
    if (wdtRequest() != QLatin1String("enable"))
        return;
    OpenWatchdog();
    setWdtRequest(QString());
}

// ---------------------------------------------------------------------------
// Qt events

void ModuleDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    // A dialog shown again after it was only hidden starts its activation
    // afresh; nothing requested before the hide is still owed.
    const bool again = onlyHidden_;
    // A fresh opening, or a kept form shown for another module, starts with
    // nothing this module reported.
    const QString key = selectedModuleKey();
    if (!again || key != reportedFor_)
        forgetReported();
    reportedFor_ = key;
    // Which commands answered before tells nothing of this opening.
    host_.lineRecord().newOpening();
    closing_ = false;
    onlyHidden_ = false;
    activationPending_ = false;
    if (again)
        shownAgain();
    requestActivation();
}

void ModuleDialog::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return:
        e->accept();  // Esc does not close a module dialog; Enter presses no default button
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void ModuleDialog::closeEvent(QCloseEvent* e)
{
    // The title bar's close does what Exit does (in its turn); the object
    // stays until the opener destroys it.
    e->ignore();
    if (!closing_)
        takeStopTurn([this] { ExitDialog(); });
}

// ---------------------------------------------------------------------------
// The user's own writes

bool ModuleDialog::askWatchdogBeforeWrite()
{
    if (closing_)
        return false;
    bool asked = false;
    {
        ExchangeScope scope(*this);
        if (!scope)
            return false;
        asked = askIfWatchdogTimedOut();
    }
    // The question's closing asked for the activation; one pass over the
    // window events runs it, and with it the watchdog dialog after a Yes.
    if (asked && !closing_)
        WaitMs(0);
    return !closing_;
}

bool ModuleDialog::writeShown(const QString& command, const std::function<void()>& undo,
                              const ReplyForm& form)
{
    return writeShown(framing(), command, undo, form);
}

bool ModuleDialog::writeShown(Framing framing, const QString& command, const std::function<void()>& undo,
                              const ReplyForm& form)
{
    if (framing == Framing::None) {
        undo();
        return false;
    }
    ExchangeOutcome outcome;
    try {
        openPort();
        outcome = exchangeOnLine(command, framing == Framing::Checksum, form,
                                 {500, false, form.examined ? AskAgain::Yes : AskAgain::No});
    } catch (const PortError&) {
        undo();
        portLost();
        return false;
    }
    setAnswerUnclear(outcome.kind == ExchangeOutcome::Kind::Unclear);
    const QString reply = outcome.answer();
    if (!reply.isEmpty() && !reply.startsWith(u'?'))
        return true;
    // The control goes back first, so that the message speaks of what the
    // window shows again.
    undo();
    judgeWriteReply(reply, QString());
    return false;
}

bool ModuleDialog::writeShownAlone(const QString& command, const std::function<void()>& undo,
                                   const ReplyForm& form)
{
    return writeShownAlone(framing(), command, undo, form);
}

bool ModuleDialog::writeShownAlone(Framing framing, const QString& command, const std::function<void()>& undo,
                                   const ReplyForm& form)
{
    ExchangeScope scope(*this);
    if (!scope || closing_) {
        // Another exchange runs: the click is not taken.
        undo();
        return false;
    }
    return writeShown(framing, command, undo, form);
}

// ---------------------------------------------------------------------------
// What this module reported in this opening

void ModuleDialog::markReported(const QObject* value, bool reported)
{
    if (!value)
        return;
    if (reported)
        reported_.insert(value);
    else
        reported_.remove(value);
}

bool ModuleDialog::isReported(const QObject* value) const { return value && reported_.contains(value); }

bool ModuleDialog::requireReported(std::initializer_list<const QObject*> values, const QString& message)
{
    // A frame come since the value was shown may have made it unknown.
    lookAtLine();
    for (const QObject* v : values) {
        if (!isReported(v)) {
            Messages::error(this, QStringLiteral("Error message!"), message);
            return false;
        }
    }
    return true;
}

void ModuleDialog::knownWhenUserSets(QLineEdit* box)
{
    connect(box, &QLineEdit::textEdited, this, [this, box] { markReported(box); });
}

void ModuleDialog::knownWhenUserSets(QComboBox* list)
{
    connect(list, &QComboBox::activated, this, [this, list] { markReported(list); });
}

void ModuleDialog::forgetReported()
{
    reported_.clear();
    addressless_ = {};
    addressed_ = {};
    held_ = {};
    lastTaken_ = nullptr;
}

QString ModuleDialog::selectedModuleKey() const
{
    const SelectedModule& sel = host_.selected;
    return QStringList{sel.tosetupname,
                       QString::number(host_.port().portNumber()),
                       sel.tosetupID,
                       sel.tosetupbaudrate,
                       sel.tosetupchecksum,
                       sel.tosetupProtocol,
                       sel.lblRow}
        .join(QChar(0x1f));
}

void ModuleDialog::forgetModule()
{
    forgetReported();
    // No opening's key is empty: the next showing counts as one for
    // another module.
    reportedFor_.clear();
}

// ---------------------------------------------------------------------------
// Per-step writes of a slider

void ModuleDialog::requestStepWrite(const QObject* slider, const std::function<void()>& write, bool positioned)
{
    if (closing_ || !slider)
        return;
    // A step made while another exchange waits for the line keeps its own
    // write when it carries its position.
    const bool apart = positioned && busy_ && !stepWriting_ && turn_->inWait();
    if (!apart) {
        for (qsizetype k = stepWrites_.size() - 1; k >= 0; --k) {
            if (stepWrites_[k].slider == slider) {
                stepWrites_[k].write = write;
                scheduleStepWrites();
                return;
            }
        }
    }
    stepWrites_.append({slider, write});
    scheduleStepWrites();
}

bool ModuleDialog::stepWritePending(const QObject* slider) const
{
    return std::any_of(stepWrites_.cbegin(), stepWrites_.cend(),
                       [slider](const StepWrite& w) { return w.slider == slider; });
}

void ModuleDialog::dropStepWrites(const QObject* slider)
{
    stepWrites_.removeIf([slider](const StepWrite& w) { return w.slider == slider; });
}

void ModuleDialog::scheduleStepWrites()
{
    if (stepWritesScheduled_ || stepWrites_.isEmpty())
        return;
    stepWritesScheduled_ = true;
    // Queued behind whatever input waits now (a held key's repeats), so
    // that they merge into one write.
    QTimer::singleShot(0, this, [this] {
        stepWritesScheduled_ = false;
        runStepWrites();
    });
}

void ModuleDialog::runStepWrites()
{
    if (closing_) {
        stepWrites_.clear();
        return;
    }
    // A running exchange schedules them again when it ends.
    while (!busy_ && !closing_ && !stepWriting_ && !stepWrites_.isEmpty()) {
        // What the user asked for during the write before goes first.
        turn_->runWaitingFirst();
        if (busy_ || closing_ || stepWrites_.isEmpty())
            break;
        const std::function<void()> write = stepWrites_.takeFirst().write;
        if (write) {
            const QPointer<ModuleDialog> self(this);
            stepWriting_ = true;
            write();
            if (!self)
                return;
            stepWriting_ = false;
        }
    }
}

}  // namespace zr
