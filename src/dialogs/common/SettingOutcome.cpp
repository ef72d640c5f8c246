// The decisions of a Setting (see SettingOutcome.h): what a write's answer,
// lost, late or unclear, makes of the Setting, from the module's own answers.
#include "dialogs/common/SettingOutcome.h"

#include "catalogue/Catalogue.h"
#include "dialogs/common/ModuleDialog.h"
#include "dialogs/common/ZR752N.h"
#include "link/Crc16.h"
#include "link/Link.h"
#include "platform/Messages.h"
#include "platform/SerialPort.h"
#include "protocol/Common.h"
#include "protocol/Converter.h"
#include "settings/Host.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace zr {

using setting::ConfigFields;
using setting::protocolName;

// ---------------------------------------------------------------------------
// The module dialogs' Setting

QString ModuleDialog::lateAnswer(const QString& text)
{
    if (framing() == Framing::None || closing_)
        return QString();
    openPort();
    return host_.lineRecord().lateReply(host_.port(), text);
}

void ModuleDialog::confirmEarlierWrites(const QString& aa)
{
    // Lost, late or unclear, the answer of the name's write is its late
    // one, else the name the module reports.
    if (nameAnswer_ == NameAnswer::None && !nameCommand_.isEmpty() && !closing_) {
        QString answer = lateAnswer(nameCommand_);
        if (answer.isEmpty() && !closing_) {
            // ~AAO and the name: the module reports that name.
            const QString held = exchangeUntilCr(protocol::ReadModuleName(aa), ReplyForm::anyText(), 500);
            if (held == "!" + aa + nameCommand_.mid(4))
                answer = held;
        }
        noteNameReply(answer);
    }
    // So is SetProtocol's: its late answer (a late refusal is told), else
    // the protocol the module reports.  A module may report the protocol in
    // force until its reset or power-up: one that reports another protocol
    // is given SetProtocol once more (the same protocol twice changes
    // nothing further), and that answer counts.
    if (protocolAnswer_ == ProtocolReply::Unanswered && !protocolWritten_.isEmpty() && !closing_) {
        QString answer = lateAnswer(protocol::SetProtocol(oldID, protocolWritten_));
        if (answer.isEmpty() && !closing_) {
            const QString held = protocolDigit(exchangeUntilCr(protocol::ReadProtocol(aa), protocol::ProtocolReply(), 500));
            if (!held.isEmpty() && held == protocolWritten_)
                answer = "!" + aa;
            else if (!held.isEmpty() && !closing_)
                answer = exchangeUntilCr(protocol::SetProtocol(aa, protocolWritten_), ReplyForm::ack(), 500);
        }
        if (!closing_)
            judgeProtocolReply(answer);
    }
}

void ModuleDialog::readProtocolAfterReset(const QString& aa)
{
    // Only a protocol still unconfirmed, where the Setting's reset may have
    // put it in force.
    if (protocolAnswer_ != ProtocolReply::Unanswered || protocolWritten_.isEmpty() || closing_)
        return;
    bool hex = false;
    const int address = aa.toInt(&hex, 16);
    if (!hex)
        return;
    const QString asked = protocol::ReadProtocol(aa);
    const bool modbusWritten = protocolWritten_ == QLatin1String("1");
    SerialPort& port = host_.port();
    auto readWith = [&](bool checksum) {
        QString held = protocolDigit(exchangeFramed(asked, checksum, protocol::ProtocolReply(), {500}).answer());
        if (!held.isEmpty() || !modbusWritten || closing_)
            return held;
        // No answer in ASCII: the reset may have put Modbus in force.  The
        // module answers ASCII once it has had the Modbus switch frame, as
        // the next row click sends it; its ASCII window is closed again
        // afterwards, as Exit leaves a Modbus module.
        port.setInputMode(InputMode::Binary);
        port.input();
        port.output(modbusAsciiSwitchFrame(address));
        const bool waited = waitMs(500);
        port.input();
        port.setInputMode(InputMode::Text);
        if (!waited)
            return QString();
        held = protocolDigit(exchangeFramed(asked, checksum, protocol::ProtocolReply(), {500}).answer());
        if (held == protocolWritten_ && !closing_)
            exchangePlainUntilCr("~" + aa + "2X041");
        return held;
    };
    openPort();
    QString held = readWith(framing() == Framing::Checksum);
    if (held.isEmpty() && lineSettingsChanged() && !closing_) {
        // The reset may have put the new rate and checksum in force too.
        const QString before = port.settings();
        const QString written = lineSettingsFor(cmbBaudrate->currentText());
        if (written != before)
            port.setSettings(written);
        held = readWith(cmbChecksum->currentIndex() == 1);
        if (written != before)
            port.setSettings(before);
    }
    // The protocol it answers in now, as written: in force.  Any other
    // answer, or none, leaves it unconfirmed (the row keeps its protocol).
    if (!held.isEmpty() && held == protocolWritten_ && !closing_)
        judgeProtocolReply("!" + aa);
}

void ModuleDialog::noteNameReply(const QString& bareReply)
{
    nameAnswer_ = bareReply.startsWith('!')   ? NameAnswer::Acknowledged
                  : bareReply.startsWith('?') ? NameAnswer::Refused
                                              : NameAnswer::None;
}

void ModuleDialog::showSettingSuccess(const QString& text)
{
    Messages::info(this, QStringLiteral("Note!"), text);
    const QString note = QStringLiteral("Note!");
    // A refusal says the name was not taken; no answer (or one that could
    // be another's) says only that it was not acknowledged: the module may
    // hold it.
    if (nameAnswer_ == NameAnswer::Refused)
        Messages::warning(this, note, QStringLiteral("The module did not accept the new name."));
    else if (nameAnswer_ == NameAnswer::None)
        Messages::warning(this, note, QStringLiteral("The module did not acknowledge the new name."));
    // A protocol neither acknowledged nor read back: the row keeps what it
    // said (a refused protocol has told its refusal).
    const int row = resultRow();
    const QString rowProtocol = row < 0 ? host_.selected.tosetupProtocol : host_.rows().cell(row, ResultRows::Protocol);
    const QString written = protocolName(protocolWritten_);
    if (protocolAnswer_ == ProtocolReply::Unanswered && !written.isEmpty() && written != rowProtocol)
        Messages::warning(this, note, QStringLiteral("The module did not confirm the new protocol."));
}

QString ModuleDialog::writeConfiguration(const QString& nn, const QString& cc, const QString& ff)
{
    return writeConfiguration(nn, typeCode(), cc, ff, false);
}

QString ModuleDialog::writeConfiguration(const QString& nn, const QString& tt, const QString& cc, const QString& ff,
                                         bool untilCr)
{
    ggg->setText("%" + oldID + nn + tt + cc + ff);
    configWritten_ = nn == oldID ? tt + cc + ff : QString();
    const QString text = protocol::WriteConfiguration(oldID, nn, tt, cc, ff);
    // A module takes its new address at once: it may acknowledge from it.
    const ReplyForm ack = protocol::WriteConfigurationAck(nn);
    // Written twice, a configuration that keeps the address is the same;
    // one with a new address has moved the module, and is not repeated.
    const AskAgain again = nn == oldID ? AskAgain::Yes : AskAgain::No;
    auto write = [&] { return untilCr ? exchangeUntilCr(text, ack, 500, again) : exchangeAfterWait(text, ack, 500, again); };
    QString reply = write();
    // Lost, late or unclear, the answer leaves the module holding the new
    // configuration or the old, at either address where the address
    // changes: its own answers tell which.
    if (reply.isEmpty() && !closing_) {
        // Asked once and left unanswered, it may go once more; asked twice
        // already (its answer unclear), not a third time.
        const bool askedOnce = !answerUnclear();
        reply = settleConfiguration(text, nn, tt + cc + ff, [&] { return askedOnce ? write() : QString(); });
    }
    Label4->setText(reply);
    // The module took it, and is at NN: what the writes before it did that
    // they did not tell is read there, before any reset.  Its answer stays
    // the one the Setting judges.
    if (reply.startsWith('!')) {
        const NoAnswer told = noAnswer_;
        confirmEarlierWrites(nn);
        noAnswer_ = told;
    }
    return reply;
}

QString ModuleDialog::settleConfiguration(const QString& text, const QString& nn, const QString& written,
                                          const std::function<QString()>& writeAgain)
{
    const bool unclear = answerUnclear();
    const QString late = lateAnswer(text);
    if (!late.isEmpty()) {
        setAnswerUnclear(false);
        return late;
    }
    if (closing_)
        return QString();
    setAnswerUnclear(unclear);
    if (nn != oldID)
        return readBackAddress(nn, written);
    const QString reply = exchangeUntilCr(protocol::ReadConfiguration(oldID), protocol::ConfigurationReply(), 500);
    if (closing_)
        return QString();
    if (!protocol::ConfigurationFormatField(reply)) {
        setAnswerUnclear(unclear || answerUnclear() || !reply.isEmpty());
        return QString();
    }
    const ConfigFields got = ConfigFields::of(mid(reply, 4, 6));
    const ConfigFields sent = ConfigFields::of(written);
    const ConfigFields held = ConfigFields::of(mid(config(), 4, 6));
    const QString done = "!" + oldID;
    // What was written, or what was written but a rate or checksum still
    // reported as it was: only a module that took the write reports it.
    if (got == sent || (got.holdsWritten(sent, held) && !(got == held))) {
        setAnswerUnclear(false);
        return done;
    }
    if (got == held) {
        // The old configuration, where the write changed what a module
        // reports at once: not taken.
        if (!sent.sameAtOnce(held)) {
            noAnswer_ = NoAnswer::NotTaken;
            return QString();
        }
        // Only a new rate or checksum, reported as they were: taken and
        // kept for the power-up, or not taken.  Written again (the same
        // configuration changes nothing further), its answer tells.  Left
        // unanswered once more by a module that answers its reads and
        // reports the old configuration: not taken.  Not written again
        // (its answer was unclear twice), or answered in doubt: unclear.
        const bool askedAgain = !unclear;  // as writeAgain decides
        const QString again = writeAgain();
        if (!again.isEmpty() || closing_)
            return again;
        if (askedAgain && !answerUnclear()) {
            noAnswer_ = NoAnswer::NotTaken;
            return QString();
        }
    }
    // Another configuration, or the old one that tells nothing of this
    // write: never a success.
    setAnswerUnclear(true);
    return QString();
}

QString ModuleDialog::readBackAddress(const QString& nn, const QString& written)
{
    const ConfigFields sent = ConfigFields::of(written);
    const ConfigFields held = ConfigFields::of(mid(config(), 4, 6));
    return settleNewAddress(nn, [&](const QString& aa) {
        const QString reply = exchangeUntilCr(protocol::ReadConfiguration(aa), protocol::ConfigurationReply(), 500);
        if (!protocol::ConfigurationFormatField(reply))
            return FoundAt::Nothing;
        const QString fields = mid(reply, 4, 6).toUpper();
        // At NN this module holds what was written; at the old address it
        // is as it was.
        const bool thisModule = aa == oldID ? fields == mid(config(), 4, 6).toUpper()
                                            : ConfigFields::of(fields).holdsWritten(sent, held);
        return thisModule ? FoundAt::ThisModule : FoundAt::Something;
    });
}

QString ModuleDialog::settleNewAddress(const QString& nn, const std::function<FoundAt(const QString& address)>& readAt)
{
    bool unclear = answerUnclear();
    bool heard = false;
    auto at = [&](const QString& aa) {
        const FoundAt found = readAt(aa);
        unclear = unclear || answerUnclear();
        heard = heard || found != FoundAt::Nothing;
        return found;
    };
    const FoundAt atNew = at(nn);
    const FoundAt atOld = closing_ ? FoundAt::Nothing : at(oldID);
    if (!closing_) {
        // Moved: this module at the new address, and the old one is empty.
        // While it still answers at the old address it has not moved,
        // whatever the new one answers (another module may sit there).
        if (atNew == FoundAt::ThisModule && atOld == FoundAt::Nothing) {
            setAnswerUnclear(false);
            return "!" + nn;
        }
        // Still where it was, as it was: the write was not taken (it was
        // not heard, or its refusal was lost): no refusal's words, which
        // would name a cause nobody saw.
        if (atOld == FoundAt::ThisModule) {
            noAnswer_ = NoAnswer::NotTaken;
            return QString();
        }
    }
    // No answer at either address, or answers that do not tell: never a
    // success.
    setAnswerUnclear(unclear || heard);
    return QString();
}

ModuleDialog::ProtocolReply ModuleDialog::judgeProtocolReply(const QString& reply)
{
    if (reply.startsWith('!'))
        protocolAnswer_ = ProtocolReply::Acknowledged;
    else if (reply.startsWith('?'))
        protocolAnswer_ = ProtocolReply::Refused;
    else
        protocolAnswer_ = ProtocolReply::Unanswered;
    if (protocolAnswer_ == ProtocolReply::Refused)
        Messages::error(this, QStringLiteral("Error message!"), protocolRefusedText());
    return protocolAnswer_;
}

ModuleDialog::ProtocolReply ModuleDialog::writeProtocol(const QString& digit, bool untilCr)
{
    const QString text = protocol::SetProtocol(oldID, digit);
    QString reply = untilCr ? exchangeUntilCr(text, ReplyForm::ack(), 500) : exchangeAfterWait(text, ReplyForm::ack(), 500);
    Label4->setText(reply);
    protocolWritten_ = digit;
    // Unanswered, it is settled once the configuration was taken
    // (confirmEarlierWrites).
    return judgeProtocolReply(reply);
}

QString ModuleDialog::settingProtocolText() const
{
    const int row = resultRow();
    if (protocolAcknowledged() || row < 0)
        return ModuleDialog::protocolText();
    return host_.rows().cell(row, ResultRows::Protocol);
}

bool ModuleDialog::judgeWriteReply(const QString& reply, const QString& refusedText)
{
    // The exchange hands over only an acknowledgement of the write's own
    // form ("!", or ">" where the write may be answered so), a refusal or "".
    if (reply.startsWith('!') || reply.startsWith('>'))
        return true;
    if (reply.startsWith('?')) {
        if (refusedText.isEmpty())
            Messages::moduleRefused(this);
        else
            Messages::error(this, QStringLiteral("Error message!"), refusedText);
        return false;
    }
    tellNoAnswer();
    return false;
}

QString ModuleDialog::readConfigurationAfterReset(const QString& reply)
{
    // Only a configuration that kept the address and went without "!",
    // whose new rate or checksum the reset may have put in force.
    if (!reply.isEmpty() || closing_ || configWritten_.isEmpty() || !lineSettingsChanged())
        return reply;
    // Its reads leave why the configuration has no answer as it was.
    const NoAnswer told = noAnswer_;
    const QString found = configurationWhereTheResetLeftIt();
    if (found.isEmpty())
        noAnswer_ = told;
    return found;
}

QString ModuleDialog::configurationWhereTheResetLeftIt()
{
    // Still answering at the line settings it had: it is where it was.
    const QString asked = protocol::ReadConfiguration(oldID);
    const QString there = exchangeUntilCr(asked, protocol::ConfigurationReply(), 500);
    if (closing_ || protocol::ConfigurationFormatField(there))
        return QString();
    // Silent there: read at the rate and checksum written.  It answers there
    // only once it has them in force; holding what was written, it took it.
    SerialPort& port = host_.port();
    const QString before = port.settings();
    const QString written = lineSettingsFor(cmbBaudrate->currentText());
    const bool checksum = cmbChecksum->currentIndex() == 1;
    if (written != before)
        port.setSettings(written);
    const QString atNew = exchangeFramed(asked, checksum, protocol::ConfigurationReply(), {500}).answer();
    if (written != before)
        port.setSettings(before);
    if (closing_ || !protocol::ConfigurationFormatField(atNew))
        return QString();
    if (!(ConfigFields::of(mid(atNew, 4, 6)) == ConfigFields::of(configWritten_)))
        return QString();
    setAnswerUnclear(false);
    return "!" + oldID;
}

// ---------------------------------------------------------------------------
// The converter's Setting

QString ZR752N::readBackConverterAddress(const QString& nn)
{
    // The converter's ID string tells it at either address.
    return settleNewAddress(nn, [this](const QString& aa) {
        const QString reply = exchangeUntilCr(protocol::ReadConverterId(aa), ReplyForm::anyText(), 500);
        return reply.startsWith('!') ? FoundAt::ThisModule : FoundAt::Nothing;
    });
}

QString ZR752N::confirmAddressKept(const QString& text)
{
    // Its late answer within the line's bound is its answer; else a
    // converter that answers at the address it was to keep holds it.
    const QString late = lateAnswer(text);
    if (!late.isEmpty() || isClosing())
        return late;
    const QString reply = exchangeUntilCr(protocol::ReadConverterId(oldID), ReplyForm::anyText(), 500);
    return reply.startsWith('!') ? "!" + oldID : QString();
}

QString ZR752N::confirmHeard(const QString& nn, bool checksumOn, const QString& settings,
                             const std::function<QString()>& askAgain)
{
    const QString before = host_.port().settings();
    if (settings != before)
        host_.port().setSettings(settings);
    const QString reply = exchangeFramed(protocol::ReadConverterId(nn), checksumOn, ReplyForm::anyText(), {500}).answer();
    if (settings != before)
        host_.port().setSettings(before);
    if (isClosing())
        return QString();
    // It answers as the write made it hear: the write was taken.  Otherwise
    // it still hears as before, or not at all: the write asked once more
    // there tells.
    if (reply.startsWith('!'))
        return "!" + nn;
    return askAgain();
}

QString ZR752N::confirmChecksumKept(const QString& text)
{
    const QString late = lateAnswer(text);
    if (!late.isEmpty() || isClosing())
        return late;
    return exchangeAfterWait(text, ReplyForm::ack(), 300, AskAgain::No);
}

QString ZR752N::partialText(const QStringList& writes, int taken, Ack ack, int unnamed)
{
    // "a", "a and b", "a, b and c".
    auto list = [](const QStringList& items) {
        if (items.size() < 2)
            return items.join(QString());
        return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + " and " + items.last();
    };
    auto were = [](const QStringList& items) { return items.size() > 1 ? " were" : " was"; };
    const QString& failed = writes[taken];
    const bool refused = ack == Ack::Refused;
    const QStringList took = writes.mid(std::min(unnamed, taken), taken - std::min(unnamed, taken));
    QString text = (refused ? "Sorry! The converter refused the new " : "Sorry! The converter did not answer the new ") +
                   failed + (took.isEmpty() ? QStringLiteral("! The ") : "! It took the new " + list(took) + "; the ");
    if (refused)
        return text + list(writes.mid(taken)) + were(writes.mid(taken)) + " not changed.";
    const QStringList unsent = writes.mid(taken + 1);
    text += failed + " is not confirmed";
    return unsent.isEmpty() ? text + "." : text + " and the " + list(unsent) + were(unsent) + " not sent.";
}

}  // namespace zr
