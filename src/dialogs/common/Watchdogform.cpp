#include "dialogs/common/Watchdogform.h"

#include "catalogue/Text.h"
#include "dialogs/common/Controls.h"
#include "dialogs/common/ModuleDialog.h"
#include "dialogs/common/WatchdogOwnerTable.h"
#include "link/Link.h"
#include "platform/Messages.h"
#include "platform/Twips.h"
#include "platform/WindowWaitsForLine.h"
#include "protocol/Common.h"
#include "protocol/ReplyFields.h"
#include "protocol/Watchdog.h"
#include "settings/Host.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <cmath>

namespace zr {

namespace {

const QString kWrongTime = QStringLiteral("Sorry! The time value is wrong....     ");
const QString kMaxTime = QStringLiteral("Sorry! The Watchdog time maximum is 25.5");

}  // namespace

Watchdogform::Watchdogform(Host& host, QWidget* parent)
    : QDialog(parent), host_(host), turn_(std::make_unique<WindowTurn>(*this, [this] { return busy_; }))
{
    setObjectName(QStringLiteral("Watchdogform"));
    setWindowTitle(QStringLiteral("setting"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    fixClientSize(this, QSize(twips(6600), twips(2640)));
    placeWindow(this, WindowPlace::CentredOnOwner);

    auto* title = controls::label(this, "Label1", "Watchdog setting", 240, 120, 3000, 300);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);

    controls::label(this, "Label2", "Watchdog Timeout status:", 240, 600, 2295, 255);
    lblStatus = controls::label(this, "lblStatus", "Status", 2640, 600, 1335, 255);
    lblStatus->setFrameShape(QFrame::Box);
    cmdReset = controls::button(this, "cmdReset", "&reset", 4200, 540, 975, 375);

    controls::label(this, "Label3", "Watchdog's time:", 240, 1080, 1680, 255);
    lblTime = controls::label(this, "lblTime", "time", 1920, 1080, 735, 255);
    lblTime->setFrameShape(QFrame::Box);
    lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls::label(this, "Label4", "sec", 2700, 1080, 375, 255);
    txtTime = controls::textBox(this, "txtTime", "time", 3120, 1050, 735, 315);
    txtTime->setMaxLength(4);
    txtTime->setAlignment(Qt::AlignRight);
    txtTime->installEventFilter(this);
    controls::label(this, "Label5", "sec", 3900, 1080, 375, 255);
    cmdOn = controls::button(this, "cmdOn", "&on", 4320, 1020, 975, 375);
    cmdOff = controls::button(this, "cmdOff", "&off", 5400, 1020, 975, 375);

    controls::label(this, "Label6", "(timer range 1~25.5 sec)", 240, 1560, 3000, 255);
    controls::label(this, "Label7", "Note: If watchdog timeout status already enable, you can't change the output status...", 240,
          1920, 6120, 495)
        ->setWordWrap(true);

    lblID = controls::hiddenLabel(this, "lblID", "ID");

    // Nothing can be sent before the activation has read the module.
    for (QPushButton* b : {cmdReset, cmdOn, cmdOff})
        b->setEnabled(false);

    // Each button writes and ends the dialog: a click during an exchange
    // runs right after it.
    connect(cmdOn, &QPushButton::clicked, this,
            [this] { turn_->take([this] { switchWatchdog(QStringLiteral("1")); }); });
    connect(cmdOff, &QPushButton::clicked, this,
            [this] { turn_->take([this] { switchWatchdog(QStringLiteral("0")); }); });
    connect(cmdReset, &QPushButton::clicked, this, [this] { turn_->take([this] { reset(); }); });
}

Watchdogform::~Watchdogform() = default;

void Watchdogform::setLblID(const QString& aa) { lblID->setText(aa); }
void Watchdogform::setMsgName(const QString& name) { msgName_ = name; }

int Watchdogform::timePosition(const QString& modelName)
{
    // The leading number of the name written in decimal.
    const double n = leadingNumber(modelName);
    const QString digits = QString::number(static_cast<long long>(std::trunc(n)));
    return digits.endsWith(QLatin1String("412")) ? 4 : 5;
}

QString Watchdogform::timeText(const std::optional<QString>& hexField)
{
    const std::optional<long long> tenths = protocol::hexValue(hexField);
    return QString::number(tenths ? *tenths / 10.0 : 0.0, 'g', 10);
}

Watchdogform::TimeCheck Watchdogform::checkTime(const QString& typed)
{
    const double t = leadingNumber(typed);
    if (typed.isEmpty() || t == 0)
        return {QString(), kWrongTime};
    if (t > 25.5)
        return {QString(), kMaxTime};
    // The whole text must be a number, and a time below zero has no code.
    const std::optional<double> whole = parseNumber(typed);
    if (!whole || *whole < 0)
        return {QString(), kWrongTime};
    const long long tenths = roundToInt(*whole * 10);
    if (tenths < 0 || tenths > 255)
        return {QString(), kWrongTime};
    return {hexAddress(static_cast<int>(tenths)), QString()};
}

QString Watchdogform::exchange(const QString& text, const ReplyForm& form)
{
    if (!host_.port().isOpen()) {
        if (openPort_)
            openPort_();
        else
            host_.port().open();
    }
    const auto f = ModuleDialog::framingOf(host_.selected.tosetupchecksum);
    if (f == ModuleDialog::Framing::None) {
        // The read takes place (and waits) also when nothing could be sent.
        ReadUntil(host_.port(), QStringLiteral("\r"), 500);
        return QString();
    }
    // The window waits as the dialogs' own exchanges do.
    WindowWaitsForLine waiting(*turn_, host_.port());
    ExchangeRead read{500};
    read.interrupt = waiting.interrupt();
    read.readingOn = waiting.readingOn();
    const ExchangeOutcome outcome =
        host_.lineRecord().exchange(host_.port(), text, f == ModuleDialog::Framing::Checksum, form, read);
    unclear_ = outcome.kind == ExchangeOutcome::Kind::Unclear;
    return outcome.answer();
}

void Watchdogform::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (e->spontaneous() || activated_)
        return;
    QTimer::singleShot(0, this, [this] { activate(); });
}

void Watchdogform::activate()
{
    if (activated_ || !isVisible())
        return;
    activated_ = true;
    busy_ = true;
    const QString aa = lblID->text();
    const int pos = timePosition(msgName_);
    bool set = false;
    bool lost = false;
    QString timeReply;
    try {
        const QString status = exchange(protocol::ReadModuleStatus(aa), protocol::ModuleStatusReply());
        const QString c = charAt(status, 5);
        if (c == QLatin1String("4") || c == QLatin1String("C")) {
            set = true;
            lblStatus->setText(QStringLiteral("Set"));
            lblStatus->setStyleSheet(QStringLiteral("color: red"));
        } else if (c == QLatin1String("0") || c == QLatin1String("8")) {
            lblStatus->setText(QStringLiteral("Clear"));
            lblStatus->setStyleSheet(QString());
        }
        // A close asked for during the status read ends the window now.
        if (!closeWaits_)
            timeReply = exchange(protocol::ReadHostWatchdog(aa), protocol::HostWatchdogReply(pos));
    } catch (const PortError&) {
        // Told, and otherwise shown as a module that does not answer: what
        // was read stays, the time reads "0".
        lost = true;
        lostPort_ = true;
    }
    // A time cut short or garbled is no time: shown as no reply is, "0",
    // so that on and off send only a time the user typed.
    const QString t = timeText(protocol::HostWatchdogTimeField(timeReply, pos));
    lblTime->setText(t);
    // A time the user typed meanwhile stays.
    if (!txtTime->isModified())
        txtTime->setText(t);
    busy_ = false;
    if (lost) {
        // The device is gone: nothing can be sent any more, so the buttons
        // stay disabled rather than tell the same again at each press.
        Messages::cantFindModule(this);
        return;
    }
    cmdReset->setEnabled(true);
    cmdOn->setEnabled(!set);
    cmdOff->setEnabled(!set);
}

bool Watchdogform::framingKnown()
{
    return ModuleDialog::framingKnownOrTell(this, host_.selected.tosetupchecksum, QStringLiteral("module's"));
}

void Watchdogform::switchWatchdog(const QString& e)
{
    if (busy_ || !activated_)
        return;
    const TimeCheck check = checkTime(txtTime->text());
    if (!check.message.isEmpty()) {
        Messages::error(this, QStringLiteral("Error message!"), check.message);
        reject();
        return;
    }
    writeAndClose(protocol::SetHostWatchdog(lblID->text(), e, check.vv));
}

void Watchdogform::reset()
{
    if (busy_ || !activated_)
        return;
    // The owner's marks say the module reported a time-out: they go only
    // once the module has acknowledged that its status is clear.
    if (!writeAndClose(protocol::ClearHostWatchdogStatus(lblID->text())))
        return;
    if (ModuleDialog* owner = WatchdogOwnerTable::liveOwner(msgName_)) {
        owner->setWdtMark(QStringLiteral("disable"));
        owner->setWdtRequest(QString());
    }
}

bool Watchdogform::writeAndClose(const QString& command)
{
    if (!framingKnown()) {
        reject();
        return false;
    }
    busy_ = true;
    QString reply;
    unclear_ = false;
    try {
        reply = exchange(command, ReplyForm::ack());
    } catch (const PortError&) {
        reply.clear();  // told as a module that does not answer
        lostPort_ = true;
    }
    busy_ = false;
    // Each button ends the dialog; what the module did not acknowledge is
    // told first, so that nothing closes as if it were done.
    const bool acknowledged = reply.startsWith('!');
    if (reply.startsWith('?'))
        Messages::moduleRefused(this);
    else if (!acknowledged && unclear_)
        Messages::replyUnclear(this);
    else if (!acknowledged)
        Messages::cantFindModule(this);
    accept();
    return acknowledged;
}

bool Watchdogform::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtTime && event->type() == QEvent::MouseButtonPress)
        txtTime->clear();
    return QDialog::eventFilter(watched, event);
}

void Watchdogform::closeInTurn()
{
    if (turn_->take([this] { reject(); }))
        closeWaits_ = true;
}

void Watchdogform::closeEvent(QCloseEvent* e)
{
    // The title bar's close ends the dialog as Escape does, in its turn.
    if (!isVisible()) {
        e->accept();
        return;
    }
    e->ignore();
    closeInTurn();
}

void Watchdogform::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Enter || e->key() == Qt::Key_Return) {
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Cancel)) {
        e->accept();
        closeInTurn();
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace zr
