/*
 * Simulates a device with two sets of line settings: stored ones, which commands change, and
 * active ones, by which frames are heard, checked and answered. receive() filters a frame, lets
 * handleCommand() act on it, then sends the reply text through the rewrite hook, finish() and
 * onTheLine(). Settings move from stored to active in powerCycle(), which a reset command can put
 * off until the caller reports replyGone(). The timing of the last command's reply waits in
 * timing_ until it is taken or the next frame arrives.
 */
#include "sim/Module.h"

#include "link/Crc16.h"
#include "link/Link.h"

#include <algorithm>
#include <array>

namespace sim {

namespace {

// The order matters: a rate's code is its index plus 3, so 1200 is "03" and 115200, at index 7, is
// "0A".
constexpr std::array<int, 8> kRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

bool isPerChannelModel(const QString& model)
{
    static const QStringList names = {"6418", "6418M", "6418BL", "6418BM", "6419", "6419M"};
    return names.contains(model);
}

// A Modbus RTU frame: at least address, function and the two CRC bytes, CRC valid.
bool isCrcFrame(const QByteArray& frame)
{
    return frame.size() >= 4 && zr::withCrc(frame.left(frame.size() - 2)) == frame;
}

}  // namespace

QString hex2(int value)
{
    return QString("%1").arg(value & 0xFF, 2, 16, QChar('0')).toUpper();
}

QString baudCodeOf(int baud)
{
    for (std::size_t i = 0; i < kRates.size(); ++i)
        if (kRates[i] == baud)
            return hex2(int(i) + 3);
    return {};
}

int baudOfCode(const QString& code)
{
    // Codes are compared as upper-case text, so "0A" gives 115200 and "0a" gives 0.
    for (std::size_t i = 0; i < kRates.size(); ++i)
        if (hex2(int(i) + 3) == code)
            return kRates[i];
    return 0;
}

std::optional<int> hexValue(const QString& text)
{
    // Seven digits reach at most 0xFFFFFFF, which fits an int; an eighth could overflow it.
    if (text.isEmpty() || text.size() > 7)
        return std::nullopt;
    int v = 0;
    for (QChar c : text) {
        const int d = QString("0123456789ABCDEF").indexOf(c.toUpper());
        if (d < 0)
            return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

Module::Module(const ModuleSetup& setup)
    : model_(setup.model),
      address_(setup.address & 0xFF),
      name_(setup.model),
      dataFormat_(setup.checksum ? 0x40 : 0x00),
      baud_(setup.baud),
      protocol_(setup.protocol),
      companyCode_(isPerChannelModel(setup.model) ? "8018" : "0000"),
      supportsModbus_(setup.model.contains('M'))
{
    // A new module starts as if just powered up, with the stored settings in force.
    activeBaud_ = baud_;
    activeChecksum_ = checksum();
    activeProtocol_ = protocol_;
}

Module::~Module() = default;

void Module::powerCycle()
{
    activeBaud_ = baud_;
    activeChecksum_ = checksum();
    activeProtocol_ = protocol_;
    // init_ is left as setInit() put it; the ASCII window and both soft INIT flags are cleared.
    asciiOpen_ = false;
    softInit_ = false;
    softInitArmed_ = false;
}

void Module::replyGone()
{
    // The flag is cleared as it is read, so one reset command causes one power cycle. Waiting
    // until here lets the reply go out with the old checksum setting.
    if (std::exchange(resetDue_, false))
        powerCycle();
}

std::optional<int> Module::replyDelayMs() const
{
    if (lateMs_ > 0)
        return lateMs_;
    return std::nullopt;
}

bool Module::listensAt(const zr::LineSettings& line) const
{
    return line.baud == activeBaud_ && (everyParity_ || QChar(line.parity).toLower() == QChar(parity_).toLower());
}

std::optional<QByteArray> Module::receive(const QByteArray& frame)
{
    // Cleared before any early return, so a frame that gets no answer cannot leave the timing of
    // an earlier reply behind.
    timing_.reset();
    if (noReply_)  // the module hears nothing and says nothing
        return std::nullopt;
    // The cast matters for addresses above 127, where a signed char would be negative and not
    // equal address_. isCrcFrame() has already made sure that frame[0] exists.
    if (activeProtocol_ == 1 && isCrcFrame(frame) && static_cast<unsigned char>(frame[0]) == address_) {
        std::optional<QByteArray> reply = handleModbusFrame(frame);
        if (reply && garbled_)
            reply = garble_ ? garble_(*reply) : QByteArray(reply->left(1));
        // Modbus replies return here, so they skip handled_, the rewrite hook, wrongAddress_ and
        // the reply faults.
        return reply;
    }
    const std::optional<QString> text = asciiText(frame);
    if (!text)
        return std::nullopt;
    if (activeProtocol_ == 1 && !asciiOpen_)
        return std::nullopt;
    if (!isAddressedToMe(*text))
        return std::nullopt;
    // Recorded before it is handled, so commands that are refused or get no reply are listed too.
    handled_ << *text;
    std::optional<QString> reply = handleCommand(*text);
    if (!reply)
        return std::nullopt;
    if (rewrite_) {
        if (std::optional<QString> other = rewrite_(*text, *reply))
            reply = std::move(other);
    }
    return onTheLine(*text, finish(*reply));
}

std::optional<QByteArray> Module::onTheLine(const QString& command, QByteArray bytes)
{
    ReplyTiming timing;
    timing.command = command;
    // Indexed by ReplyFault::Kind, so it needs one slot for each enumerator.
    bool taken[4] = {};
    for (ReplyFault& f : faults_) {
        const int kind = int(f.kind);
        if (f.times < 0 || !namesCommand(f.command, command))
            continue;
        // With after = 2 and times = 1, two matching replies pass, the third is taken, and the
        // fault is then used up.
        if (f.after > 0) {  // a reply it lets pass, taken by another fault or not
            --f.after;
            continue;
        }
        if (taken[kind])
            continue;
        taken[kind] = true;
        // 0 already means every reply, so a spent fault is marked -1. It is erased after the loop,
        // because erasing here would upset the iteration.
        if (f.times > 0 && --f.times == 0)
            f.times = -1;  // used up
        switch (f.kind) {
        case ReplyFault::Kind::Lose: timing.lost = true; break;
        // At least 1, since a lateMs of 0 means not late.
        case ReplyFault::Kind::Late: timing.lateMs = std::max(f.ms, 1); break;
        case ReplyFault::Kind::NextFirst:
            timing.held = true;
            timing.heldMs = std::max(f.ms, 0);
            break;
        case ReplyFault::Kind::ForeignFirst: bytes.prepend(frameOf(f.foreign, activeChecksum_)); break;
        }
    }
    std::erase_if(faults_, [](const ReplyFault& f) { return f.times < 0; });
    timing_ = timing;
    // The timing is stored first, so the caller can tell a lost reply from a frame that was no
    // command.
    if (timing.lost)
        return std::nullopt;
    return bytes;
}

int Module::replyFaultsLeft() const
{
    return int(faults_.size());
}

int Module::replyFaultsLeft(ReplyFault::Kind kind) const
{
    return int(std::count_if(faults_.begin(), faults_.end(), [kind](const ReplyFault& f) { return f.kind == kind; }));
}

std::optional<QString> Module::asciiText(const QByteArray& frame) const
{
    if (!frame.endsWith('\r'))
        return std::nullopt;
    QString text = QString::fromLatin1(frame.left(frame.size() - 1));
    if (text.contains('\r'))
        return std::nullopt;
    if (activeChecksum_) {
        // Two checksum characters need at least one character of text before them.
        if (text.size() < 3)
            return std::nullopt;
        const QString bare = text.left(text.size() - 2);
        if (zr::AddChecksum(bare) != text)
            return std::nullopt;
        text = bare;
    } else if (silentToOtherFraming_ && text.size() >= 3 && zr::AddChecksum(text.left(text.size() - 2)) == text) {
        return std::nullopt;
    }
    return text;
}

QByteArray Module::finish(QString reply) const
{
    // Replies without the address at this place, such as ">", stay as they are. hex2() keeps the
    // low byte, so address FF turns into "00".
    if (wrongAddress_ && reply.mid(1, 2) == addressField())
        reply = reply.left(1) + hex2(address_ + 1) + reply.mid(3);
    if (activeChecksum_)
        reply = zr::AddChecksum(reply);
    QByteArray bytes = reply.toLatin1() + '\r';
    if (garbled_) {
        if (garble_)
            return garble_(bytes);
        // "!010D0600" with CR is 10 bytes and becomes "!ZZZZ" with CR. The minimum of one Z covers
        // a reply as short as ">".
        const int zs = std::max(1, int(bytes.size() - 2) / 2);
        bytes = bytes.left(1) + QByteArray(zs, 'Z') + '\r';
    }
    return bytes;
}

bool Module::isAddressedToMe(const QString& text) const
{
    return text.size() >= 3 && QString("$~#@%").contains(text[0]) && text.mid(1, 2) == addressField();
}

bool Module::acceptsTypeCode(const QString& tt) const
{
    return tt.size() == 2 && hexValue(tt).has_value();
}

std::optional<QByteArray> Module::handleModbusFrame(const QByteArray& frame)
{
    if (frame.size() == 6 && frame[1] == 0x46 && frame[2] == 0x30 && frame[3] == 0x00) {
        asciiOpen_ = true;
        return frame;
    }
    return std::nullopt;
}

std::optional<QString> Module::handleCommand(const QString& text)
{
    // Relies on isAddressedToMe() having turned away empty text; an override must do so too.
    const QChar prefix = text[0];
    const QString b = body(text);
    if (prefix == '$') {
        if (b == "2")
            return readConfiguration();
        if (b == "M")
            return ack() + name_;
        if (b == "P")
            return ack() + (shapes_.protocolTwoChars ? "0" : "") +
                   QString::number(shapes_.protocolInForce ? activeProtocol_ : protocol_);
        if (b.size() == 2 && b[0] == 'P')
            return setProtocolCommand(b.mid(1));
        if (b == "RS") {
            // Only noted here; replyGone() carries it out. Without resetInForce the command is
            // acknowledged and the active settings stay.
            resetDue_ = shapes_.resetInForce;
            return ack();
        }
        if (b == "IM")
            return ack() + (shapes_.companyCodeTwoChars ? companyCode_.left(2) : companyCode_);
    } else if (prefix == '%') {
        return writeConfiguration(text);
    } else if (prefix == '~') {
        // Takes everything after the 'O' as the name, even nothing. A family with its own "~AAO"
        // command must answer it before calling the base.
        if (b.startsWith('O')) {
            name_ = b.mid(1);
            return ack();
        }
        if (b == "0")
            return ack() + hex2(status_);
        if (b == "T20") {
            softInitArmed_ = true;
            return ack();
        }
        if (b == "I") {
            // Soft INIT needs ~AAT20 first and a fitting company code, yet the reply is the same
            // acknowledgement either way. Each ~AAI uses up the arming, while other commands in
            // between leave it set.
            if (softInitArmed_ && companyCode_.startsWith("80"))
                softInit_ = true;
            softInitArmed_ = false;
            return ack();
        }
        if (b == "RB") {
            resetDue_ = shapes_.resetInForce;
            return ack();
        }
        if (b == "2X041") {
            asciiOpen_ = false;
            return ack();
        }
    }
    // Reached by unknown commands of the prefixes above and by all '#' and '@' commands, which the
    // base does not know.
    return refuse();
}

std::optional<QString> Module::readConfiguration()
{
    return ack() + typeCode_ + reportedBaudCode() + hex2(reportedDataFormat());
}

QString Module::reportedBaudCode() const
{
    const QString cc = baudCodeOf(shapes_.rateInForce ? activeBaud_ : baud_);
    return cc.isEmpty() ? QString("00") : cc;
}

int Module::reportedDataFormat() const
{
    if (!shapes_.rateInForce)
        return dataFormat_;
    // Only the checksum bit comes from the active settings: a stored 0x41 with the checksum not in
    // force reads as 0x01.
    return activeChecksum_ ? (dataFormat_ | 0x40) : (dataFormat_ & ~0x40);
}

std::optional<QString> Module::writeConfiguration(const QString& text)
{
    // One prefix and five fields of two characters. "%0102000600" gives module 01 the address 02,
    // type 00, rate code 06 (9600) and format 00.
    if (text.size() != 11)
        return refuse();
    const std::optional<int> nn = hexValue(text.mid(3, 2));
    const QString tt = text.mid(5, 2);
    const int rate = baudOfCode(text.mid(7, 2));
    const std::optional<int> ff = hexValue(text.mid(9, 2));
    // Every field is checked before anything is stored, so a refused command changes nothing.
    if (!nn || !acceptsTypeCode(tt) || rate == 0 || !ff)
        return refuse();
    const bool newChecksum = (*ff & 0x40) != 0;
    // Compared with the stored values, not the active ones. Address, type code and the other
    // format bits may change without INIT.
    if ((rate != baud_ || newChecksum != checksum()) && !initActive())
        return refuse();
    // Built before address_ changes, because ack() reads it and has to carry the old address.
    const QString reply = shapes_.ackFromNewAddress ? "!" + hex2(*nn) : ack();
    address_ = *nn;
    typeCode_ = tt.toUpper();
    baud_ = rate;
    dataFormat_ = *ff;
    return reply;
}

std::optional<QString> Module::setProtocolCommand(const QString& digit)
{
    if (digit != "0" && digit != "1")
        return refuse();
    const int p = digit.toInt();
    if (p == 1 && !supportsModbus_)
        return refuse();
    // Writing the protocol that is already stored is acknowledged without INIT.
    if (p != protocol_ && !initActive())
        return refuse();
    // activeProtocol_ is untouched, so frames are still handled by the old protocol until
    // powerCycle().
    protocol_ = p;
    return ack();
}

}  // namespace sim
