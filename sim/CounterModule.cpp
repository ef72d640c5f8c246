/*
 * Derives counts and frequencies from elapsed time at each read, so no timer runs in between.
 * handleCommand() offers a command to the watchdog first, then sorts it by prefix into the value
 * read, dollarCommand(), atCommand() or the alarm mode; "$" commands not known here go on to
 * Module. The type code selects whether count() or frequency() supplies the value, which also
 * feeds the alarms, worked out when outputs() is called. A change of rate or counting status has
 * to rebase the count first.
 */
#include "sim/CounterModule.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

const QStringList kModels = {"6480", "6480D", "6480R", "6480RD", "6480S", "6480RM", "6480SM"};

// Exactly eight upper-case hex digits.
std::optional<quint32> hex8(const QString& text)
{
    // Lower-case digits do not match, so "000003e8" is refused where "000003E8" is read as 1000.
    static const QRegularExpression re("^[0-9A-F]{8}$");
    if (!re.match(text).hasMatch())
        return std::nullopt;
    return text.toUInt(nullptr, 16);
}

QString hex8Text(quint32 v)
{
    // arg() writes lower-case hex, hence toUpper(): 1000 becomes "000003E8".
    return QString("%1").arg(v, 8, 16, QChar('0')).toUpper();
}

// Exactly `digits` decimal digits.
std::optional<int> decimal(const QString& text, int digits)
{
    if (text.size() != digits || !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return text.toInt();
}

// The channel digit "0" or "1" at the start of `text`; -1 otherwise.
int channelOf(const QString& text)
{
    // Looks at the first character alone; callers check the length and whatever follows the digit.
    if (text.startsWith('0'))
        return 0;
    if (text.startsWith('1'))
        return 1;
    return -1;
}

bool isPairCode(const QString& text)
{
    return text == "00" || text == "01" || text == "02" || text == "03";
}

}  // namespace

bool isCounterModel(const QString& model)
{
    return kModels.contains(model);
}

std::unique_ptr<Module> makeCounterModule(const ModuleSetup& setup)
{
    if (!isCounterModel(setup.model))
        return nullptr;
    return std::make_unique<CounterModule>(setup);
}

CounterModule::CounterModule(const ModuleSetup& setup)
    : Module(setup), start_(Clock::now()), watchdog_(watchdogLayoutOf(setup.model))
{
    setTypeCode("50");
    // Both counts start from construction; a default time point is the clock's epoch, and the time
    // since then would be counted too.
    baseTime_ = {start_, start_};
}

bool CounterModule::acceptsTypeCode(const QString& tt) const
{
    return tt == "50" || tt == "51";
}

double CounterModule::seconds(Clock::time_point since) const
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

quint32 CounterModule::wrapped(int ch, qint64 raw) const
{
    // 64-bit on purpose: with preset 0 and maximum 0xFFFFFFFF the span max - preset + 1 is 2^32,
    // which would be 0 in 32 bits and a division by zero below.
    const qint64 max = max_[ch], preset = preset_[ch];
    if (raw <= max)
        return quint32(raw);
    // No span to wrap in, so a count past the maximum stays at the preset.
    if (max < preset)
        return quint32(preset);
    // The count after the maximum is the preset itself. With preset 5 and maximum 9 the span is 5:
    // raw 10 gives 5, raw 12 gives 7 and raw 15 gives 5 again.
    return quint32(preset + (raw - max - 1) % (max - preset + 1));
}

quint32 CounterModule::count(int ch) const
{
    ch &= 1;
    qint64 raw = base_[ch];
    // base_ is the count at baseTime_; only whole counts since then are added, and a stopped
    // channel returns its base.
    if (counting_[ch])
        raw += qint64(std::floor(rate_[ch] * seconds(baseTime_[ch])));
    return wrapped(ch, raw);
}

void CounterModule::setCount(int ch, quint32 value)
{
    ch &= 1;
    base_[ch] = value;
    baseTime_[ch] = Clock::now();
}

void CounterModule::setCountRate(int ch, double perSecond)
{
    // Rebased under the old rate first. After 5 s at 10 a second the count is 50; a new rate of 1
    // without this step would drop it to 5.
    setCount(ch, count(ch));
    rate_[ch & 1] = perSecond;
}

void CounterModule::setCounting(int ch, bool on)
{
    // Rebased while the old status still holds: stopping keeps the counts made so far, and
    // starting leaves out the time spent stopped.
    setCount(ch, count(ch));
    counting_[ch & 1] = on;
}

quint32 CounterModule::frequency(int ch) const
{
    ch &= 1;
    double hz = 0;
    if (fixedHz_[ch]) {
        hz = *fixedHz_[ch];
    } else {
        // One period in 8 s: 2 s after the start the sine is 1, giving 1200 Hz on channel 0 and 60
        // Hz on channel 1.
        const double phase = 2 * std::numbers::pi * seconds(start_) / 8.0;
        hz = ch == 0 ? 1000.0 + 200.0 * std::sin(phase) : 50.0 + 10.0 * std::sin(phase);
    }
    // The short gate resolves 10 Hz steps, for a fixed frequency too: 1234 Hz reads as 1230.
    if (!longGate())
        hz = std::round(hz / 10.0) * 10.0;
    return quint32(std::max(0.0, std::round(hz)));
}

QString CounterModule::valueText(int ch) const
{
    return hex8Text(frequencyMode() ? frequency(ch) : count(ch));
}

void CounterModule::updateAlarm() const
{
    if (alarmMode_ != 1 || alarmState_ == 0) {
        latched_ = 0;
        return;
    }
    const quint32 v = frequencyMode() ? frequency(0) : count(0);
    // A value must be above a limit, not equal to it: with limits 1000 and 2000, 2000 gives 1 and
    // 2001 gives 3. In latch state the bits add up, so 3 stays after the value falls.
    const int bits = (v > limit_[0] ? 1 : 0) | (v > limit_[1] ? 2 : 0);
    latched_ = alarmState_ == 2 ? (latched_ | bits) : bits;
}

int CounterModule::outputs() const
{
    updateAlarm();
    if (alarmMode_ == 1)
        return alarmState_ == 0 ? outputs_ : latched_;
    int alarms = 0;
    for (int ch = 0; ch < 2; ++ch) {
        const quint32 v = frequencyMode() ? frequency(ch) : count(ch);
        if ((alarmState_ >> ch & 1) && v > limit_[ch])
            alarms |= 1 << ch;
    }
    // An enabled alarm owns its output bit and the last write keeps the others: with outputs_ 3,
    // alarm 0 enabled and its value below the limit, the result is 2.
    const int mask = alarmState_ & 3;
    return (outputs_ & ~mask) | (alarms & mask);
}

std::optional<QString> CounterModule::dollarCommand(const QString& b)
{
    // Needs a non-empty body, which handleCommand() checks.
    const QChar op = b[0];
    const QString rest = b.mid(1);
    // Stays -1 without a channel digit, so a body such as "52" skips the channel branches and
    // reaches Module.
    const int ch = channelOf(rest);
    if (b == "4")
        return brandReply_ ? std::optional<QString>(ack()) : std::nullopt;
    if (op == 'A') {  // gate mode
        if (rest.isEmpty())
            return ack() + QString::number(gateMode_);
        const auto n = decimal(rest, 1);
        if (!n || *n > 2)
            return refuse();
        gateMode_ = *n;
        return ack();
    }
    if (op == '5' && ch >= 0) {  // counting status
        if (rest.size() == 1)
            return ack() + (counting_[ch] ? "1" : "0");
        if (rest.size() != 2 || (rest[1] != '0' && rest[1] != '1'))
            return refuse();
        setCounting(ch, rest[1] == '1');
        return ack();
    }
    if (op == '3' && ch >= 0) {  // maximum count
        if (rest.size() == 1)
            return ack() + hex8Text(max_[ch]);
        const auto v = hex8(rest.mid(1));
        if (!v)
            return refuse();
        max_[ch] = *v;
        return ack();
    }
    if (op == '6' && ch >= 0 && rest.size() == 1) {  // clear: back to the preset count
        setCount(ch, preset_[ch]);
        return ack();
    }
    if (op == '8') {  // LED source
        if (!hasLed_)
            return std::nullopt;
        if (rest.isEmpty())
            return ack() + QString::number(ledSource_);
        const auto n = decimal(rest, 1);
        if (!n || *n > 2)
            return refuse();
        ledSource_ = *n;
        return ack();
    }
    if (op == '9') {  // LED host value: five digits and a point
        if (!hasLed_)
            return std::nullopt;
        // Six characters with one point and a digit before it: "123.45" and "00000." pass,
        // ".12345" and "123456" do not.
        static const QRegularExpression re("^(?=.{6}$)[0-9]+\\.[0-9]*$");
        if (!re.match(rest).hasMatch())
            return refuse();
        ledValue_ = rest;
        return ack();
    }
    if ((op == '0' || op == '1') && (rest.startsWith('H') || rest.startsWith('L'))) {
        const bool high = rest[0] == 'H';
        if (op == '0') {  // minimum pulse width
            // A reference, so the read and the write below act on the chosen field; the level does
            // the same.
            int& width = high ? highWidth_ : lowWidth_;
            if (rest.size() == 1)
                return ack() + QString::number(width).rightJustified(5, '0');
            const auto v = decimal(rest.mid(1), 5);
            if (!v || *v < 2)
                return refuse();
            width = *v;
            return ack();
        }
        int& level = high ? highLevel_ : lowLevel_;  // trigger level
        if (rest.size() == 1)
            return ack() + QString::number(level).rightJustified(2, '0');
        const auto v = decimal(rest.mid(1), 2);
        if (!v || *v > 50)
            return refuse();
        level = *v;
        return ack();
    }
    if (op == 'B') {  // signal mode
        if (rest.isEmpty())
            return ack() + QString::number(signalMode_);
        const auto n = decimal(rest, 1);
        if (!n || *n > 3)
            return refuse();
        signalMode_ = *n;
        return ack();
    }
    // Module takes the whole command, so the prefix and address that body() removed are put back.
    return Module::handleCommand("$" + addressField() + b);
}

std::optional<QString> CounterModule::atCommand(const QString& b)
{
    const QString two = b.left(2);
    const int ch = channelOf(b.mid(1));
    if (b.size() == 2 && b[0] == 'G' && ch >= 0)
        return ack() + hex8Text(preset_[ch]);
    if (b.size() == 10 && (two == "P0" || two == "P1" || two == "PA" || two == "SA")) {
        const auto v = hex8(b.mid(2));
        if (!v)
            return refuse();
        // The limits must be picked out first: "PA" and "SA" have no channel digit, so ch is -1
        // and cannot index preset_.
        if (two == "PA" || two == "SA")
            limit_[two == "SA"] = *v;
        else
            preset_[ch] = *v;
        return ack();
    }
    if (b == "RP" || b == "RA")
        return ack() + hex8Text(limit_[b == "RA"]);
    if (b == "DI")
        return ack() + QString::number(alarmState_) + hex2(outputs());
    if (b == "EA0" || b == "EA1") {
        // alarmState_ is a channel mask in mode 0 and a state number in mode 1, where 2 means
        // channel 1 enabled or latch; the mode checks here and for EAM/EAL keep the two readings
        // apart.
        if (alarmMode_ != 0)
            return refuse();
        alarmState_ |= 1 << (b == "EA1");
        return ack();
    }
    if (b == "EAM" || b == "EAL") {
        if (alarmMode_ != 1)
            return refuse();
        alarmState_ = b == "EAM" ? 1 : 2;
        latched_ = 0;
        return ack();
    }
    if (b == "DA0" || b == "DA1") {
        // Mode 0 clears one channel's bit, so DA0 turns 3 into 2; in mode 1 either form switches
        // the single alarm off.
        alarmState_ = alarmMode_ == 0 ? alarmState_ & ~(1 << (b == "DA1")) : 0;
        return ack();
    }
    if (b == "DA") {
        alarmState_ = 0;
        latched_ = 0;
        return ack();
    }
    if (b == "CA") {
        // The alarm stays enabled, so the next outputs() sets the bits again while the value is
        // still above a limit.
        latched_ = 0;
        return ack();
    }
    if (two == "DO") {
        const QString code = b.mid(2);
        // Checked before logging, so outputWrites_ holds accepted codes and outputs_ stays within
        // 0..3.
        if (!isPairCode(code))
            return refuse();
        outputWrites_ << code;
        outputs_ = code.toInt();
        return outputAck();
    }
    return refuse();
}

std::optional<QString> CounterModule::handleCommand(const QString& text)
{
    if (auto r = watchdog_.handle(*this, text))
        return r;
    const QChar prefix = text[0];
    const QString b = body(text);
    if (prefix == '#') {
        if (b == "0" || b == "1")
            return ">" + valueText(b.toInt());
        return refuse();
    }
    if (prefix == '$' && !b.isEmpty())
        return dollarCommand(b);
    if (prefix == '@')
        return b.isEmpty() ? refuse() : atCommand(b);
    if (prefix == '~' && b.startsWith('A')) {
        if (b == "A")
            return ack() + QString::number(alarmMode_);
        if (b != "A0" && b != "A1")
            return refuse();
        // Also switches the alarms off and clears the latch, even when the mode stays the same.
        setAlarmMode(b == "A1" ? 1 : 0);
        return ack();
    }
    return Module::handleCommand(text);
}

}  // namespace sim
