/*
 * Simulates a single-channel analog input module that checks two alarm limits, drives digital
 * outputs and answers text commands. The model picks a profile, and the constructor derives the
 * first limits and the mapping source from its first range. Each command goes to the host watchdog
 * first; if that has no answer, the digital input is sampled and the alarm bits are refreshed
 * before decoding, so replies show the present state. Commands not decoded here fall through to
 * Module. Limits and mapping ends stay seven-character text, parsed on use.
 */
#include "sim/AlarmModule.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

QString alarmField(double value, int intDigits)
{
    const int decimals = std::clamp(5 - intDigits, 0, 5);
    QString digits = QString::number(std::fabs(value), 'f', decimals);
    if (decimals == 0)
        digits += '.';
    digits = digits.rightJustified(6, '0');
    // True when every character but the point is a zero. A negative value that rounds away, such
    // as -0.0004 with three decimals, then gives "+00.000".
    const bool zero = digits.count('0') + 1 == digits.size();
    return (value < 0 && !zero ? "-" : "+") + digits;
}

std::optional<double> alarmFieldValue(const QString& text)
{
    // The length is tested first, so text[0] is not read from an empty string.
    if (text.size() != 7 || (text[0] != '+' && text[0] != '-'))
        return std::nullopt;
    bool ok = false;
    QString t = text;
    if (t.endsWith('.'))
        t.chop(1);
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

namespace {

QString fixedField(double value, int intDigits) { return alarmField(value, intDigits); }
std::optional<double> fieldValue(const QString& text) { return alarmFieldValue(text); }

// The same with as many digits before the point as the value needs (1..5).
QString magnitudeField(double value)
{
    const double m = std::fabs(value);
    int digits = 1;
    // The threshold is the smallest magnitude that rounds up to one more digit. With one digit
    // there are four decimals, so 9.99996 would become "10.0000", one character too long; two
    // digits give "10.000".
    while (digits < 5 && m >= std::pow(10.0, digits) - 0.5 * std::pow(10.0, digits - 5))
        ++digits;
    return fixedField(value, digits);
}

const QStringList kPlainModels = {"6412", "6412D", "6412FD"};
const QStringList kMappingModels = {"6414", "6414D", "6414FD"};

}  // namespace

AlarmProfile voltageAlarmProfile(bool mapping)
{
    AlarmProfile p;
    p.ranges = {
        {"08", -10, 10, 2},   {"09", -5, 5, 1},     {"0A", -1, 1, 1},
        {"0B", -500, 500, 3}, {"0C", -150, 150, 3}, {"0D", -20, 20, 2},
    };
    p.mapping = mapping;
    return p;
}

AlarmProfile millivoltAlarmProfile()
{
    AlarmProfile p;
    p.ranges = {
        {"00", -15, 15, 2},    {"01", -50, 50, 2},     {"02", -100, 100, 3}, {"03", -500, 500, 3},
        {"04", -1, 1, 1},      {"05", -2.5, 2.5, 1},   {"06", -20, 20, 2},
        {"0E", -210, 760, 3},  {"0F", -270, 1372, 4},  {"10", -270, 400, 3}, {"11", -270, 1000, 4},
        {"12", 0, 1768, 4},    {"13", 0, 1768, 4},     {"14", 0, 1820, 4},   {"15", -270, 1300, 4},
        {"16", 0, 2320, 4},
    };
    p.ledValueLetter = 'Z';
    return p;
}

std::unique_ptr<Module> makeAlarmModule(const ModuleSetup& setup)
{
    if (setup.model == QLatin1String("6411"))
        return std::make_unique<AlarmModule>(setup, millivoltAlarmProfile());
    if (kPlainModels.contains(setup.model))
        return std::make_unique<AlarmModule>(setup, voltageAlarmProfile(false));
    if (kMappingModels.contains(setup.model))
        return std::make_unique<AlarmModule>(setup, voltageAlarmProfile(true));
    return nullptr;
}

AlarmModule::AlarmModule(const ModuleSetup& setup, AlarmProfile profile)
    : Module(setup),
      profile_(std::move(profile)),
      start_(std::chrono::steady_clock::now()),
      watchdog_(watchdogLayoutOf(setup.model))
{
    // The type code is set before range() is called, because range() looks it up. With 08 the
    // limits start as "+10.000" and "-10.000".
    if (!profile_.ranges.empty())
        setTypeCode(profile_.ranges.front().code);
    const AlarmRange& r = range();
    high_ = fixedField(r.high, r.intDigits);
    low_ = fixedField(r.low, r.intDigits);
    srcLow_ = low_;
    srcHigh_ = high_;
}

const AlarmRange& AlarmModule::range() const
{
    // Static, so that the returned reference stays valid after the call.
    static const AlarmRange fallback{"", -10, 10, 2};
    for (const AlarmRange& r : profile_.ranges)
        if (r.code == typeCode())
            return r;
    return profile_.ranges.empty() ? fallback : profile_.ranges.front();
}

bool AlarmModule::acceptsTypeCode(const QString& tt) const
{
    return std::any_of(profile_.ranges.begin(), profile_.ranges.end(),
                       [&](const AlarmRange& r) { return r.code == tt.toUpper(); });
}

qint64 AlarmModule::elapsedMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

double AlarmModule::reading() const
{
    if (fixed_)
        return *fixed_;
    const double phase = 2 * std::numbers::pi * (double(elapsedMs()) / 8000.0);
    const AlarmRange& r = range();
    // The middle of the range plus or minus 60 % of half its span: for 0E that is 275 plus or
    // minus 291.
    return (r.low + r.high) / 2 + 0.6 * (r.high - r.low) / 2 * std::sin(phase);
}

QString AlarmModule::readingText() const
{
    const AlarmRange& r = range();
    const double value = reading();
    // Mapping comes before the data format, so the format bits do not affect a mapped reading. If
    // one of the four fields does not parse, the unmapped reading is sent.
    if (profile_.mapping && mapOn_) {
        const auto sl = fieldValue(srcLow_), sh = fieldValue(srcHigh_);
        const auto tl = fieldValue(tgtLow_), th = fieldValue(tgtHigh_);
        if (sl && sh && tl && th) {
            if (value < *sl)
                return "-19999.";
            if (value > *sh)
                return "+19999.";
            const double span = *sh - *sl;
            // A source with equal ends is accepted, so a zero span must not be divided by.
            // Otherwise 5 in a source of -10 to 10 with a target of 0 to 100 gives 15 / 20 * 100 =
            // 75, sent as "+75.000".
            const double mapped = span == 0 ? *tl : (value - *sl) / span * (*th - *tl) + *tl;
            return magnitudeField(mapped);
        }
    }
    const double fullScale = std::max(std::fabs(r.low), std::fabs(r.high));
    switch (dataFormat() & 0x0F) {
    case 1:
        return fixedField(value / fullScale * 100.0, 3);
    case 2: {
        // The mask leaves 16-bit two's complement: -10 at a full scale of 10 gives -32767, sent as
        // "8001".
        const long counts = std::lround(std::clamp(value / fullScale, -1.0, 1.0) * 32767.0);
        return QString("%1").arg(counts & 0xFFFF, 4, 16, QChar('0')).toUpper();
    }
    default:
        return fixedField(value, r.intDigits);
    }
}

void AlarmModule::sampleInput()
{
    const bool now = fixedInput_ ? *fixedInput_ : (elapsedMs() / 700) % 2 == 1;
    // Counts at most one edge per call; after 65535 the counter returns to 0.
    if (now && !lastInput_)
        counter_ = (counter_ + 1) & 0xFFFF;
    lastInput_ = now;
}

bool AlarmModule::input()
{
    sampleInput();
    return lastInput_;
}

void AlarmModule::setInput(std::optional<bool> on)
{
    fixedInput_ = on;
    // Sampling at once counts the edge even if the input is set back before the next command.
    sampleInput();
}

std::optional<double> AlarmModule::limitValue(const QString& text) const { return fieldValue(text); }

void AlarmModule::updateAlarm()
{
    if (mode_ == 0)
        return;
    const double v = reading();
    int bits = 0;
    // A reading equal to a limit raises no alarm, and neither does a limit text that does not
    // parse.
    if (const auto hi = limitValue(high_); hi && v > *hi)
        bits |= 2;
    if (const auto lo = limitValue(low_); lo && v < *lo)
        bits |= 1;
    latched_ = mode_ == 2 ? (latched_ | bits) : bits;
}

int AlarmModule::outputs() const
{
    if (HostWatchdog::timedOut(*this))
        return safe_;
    // The alarm bits replace DO0 and DO1, and the written bits above them stay: 0x0C with latched_
    // 2 gives 0x0E. latched_ is as old as the last updateAlarm().
    return mode_ != 0 ? ((outputs_ & ~3) | latched_) : outputs_;
}

bool AlarmModule::isOutputCode(const QString& text) const
{
    if (text.size() != 2 || text[1] < '0' || text[1] > '3')
        return false;
    return text[0] == '0' || (profile_.outputCount == 4 && text[0] == '1');
}

bool AlarmModule::isValueCode(const QString& text) const
{
    if (text.size() != 2 || text[0] != '0')
        return false;
    const auto v = hexValue(text);
    return v && text == text.toUpper() && *v <= outputMask();
}

void AlarmModule::setAlarmMode(int mode)
{
    mode_ = std::clamp(mode, 0, 2);
    // Cleared first, so setting latch mode again releases old alarms; the update then raises again
    // any whose cause persists.
    latched_ = 0;
    updateAlarm();
}

void AlarmModule::setWatchdogTimeout(bool on)
{
    setStatus(on ? (status() | 0x04) : (status() & ~0x04));
}

void AlarmModule::powerCycle()
{
    Module::powerCycle();
    setWatchdogTimeout(false);
    outputs_ = powerOn_;
}

std::optional<QString> AlarmModule::alarmCommand(const QString& b)
{
    if (b == "RH")
        return ack() + high_;
    if (b == "RL")
        return ack() + low_;
    if (b.startsWith("HI") || b.startsWith("LO")) {
        const QString data = b.mid(2);
        const auto v = fieldValue(data);
        const AlarmRange& r = range();
        // A limit must lie within the present range. It is stored as received, so RH and RL return
        // the same characters, and it is first compared at the next updateAlarm().
        if (!v || *v < r.low || *v > r.high)
            return refuse();
        (b.startsWith("HI") ? high_ : low_) = data;
        return ack();
    }
    if (b == "EAM" || b == "EAL" || b == "DA") {
        alarmCommands_ << b;
        setAlarmMode(b == "EAM" ? 1 : b == "EAL" ? 2 : 0);
        return ack();
    }
    if (b == "DI")
        return ack() + QString::number(mode_) + hex2(outputs()) + (lastInput_ ? "01" : "00");
    if (b == "RE")
        return ack() + QString::number(counter_).rightJustified(5, '0');
    if (b == "CE") {
        counter_ = 0;
        return ack();
    }
    if (b.startsWith("DO")) {
        const QString code = b.mid(2);
        if (!isOutputCode(code))
            return refuse();
        outputWrites_ << code;
        const int shift = code[0] == '1' ? 2 : 0;
        const int bits = code.mid(1).toInt() << shift;
        // While an alarm mode is on, DO0 and DO1 are the alarm outputs.
        const int writable = (mode_ != 0 ? ~3 : ~0) & (3 << shift);
        if (!HostWatchdog::timedOut(*this))
            outputs_ = (outputs_ & ~writable) | (bits & writable);
        return outputAck();
    }
    return refuse();
}

std::optional<QString> AlarmModule::mappingCommand(const QChar letter, const QString& data)
{
    if (letter == '3' && data.isEmpty())
        return ack() + srcLow_ + srcHigh_;
    if (letter == '5' && data.isEmpty())
        return ack() + tgtLow_ + tgtHigh_;
    if (letter == 'A') {
        if (data.isEmpty())
            return ack() + (mapOn_ ? "1" : "0");
        if (data != "0" && data != "1")
            return refuse();
        mapOn_ = data == "1";
        mappingSwitches_ << data;
        return ack();
    }
    if ((letter == '6' || letter == '7') && data.size() == 14) {
        const QString lowText = data.left(7), highText = data.mid(7);
        const auto low = fieldValue(lowText), high = fieldValue(highText);
        if (!low || !high)
            return refuse();
        if (letter == '6') {
            // The source must rise or be level and fit the input range. The target below may fall,
            // which gives an inverted mapping.
            if (*high < *low || *low < range().low || *high > range().high)
                return refuse();
            setSource(lowText, highText);
        } else {
            if (std::min(*low, *high) < -19999 || std::max(*low, *high) > 19999)
                return refuse();
            setTarget(lowText, highText);
        }
        return ack();
    }
    return refuse();
}

std::optional<QString> AlarmModule::handleCommand(const QString& text)
{
    // A command the watchdog answers returns here, without sampling the input or refreshing the
    // alarm.
    if (auto r = watchdog_.handle(*this, text))
        return r;
    sampleInput();
    updateAlarm();
    const QChar prefix = text[0];
    const QString b = body(text);
    if (prefix == '#' && b.isEmpty())
        return ">" + readingText();
    if (prefix == '@' && !b.isEmpty())
        return alarmCommand(b);
    if (prefix == '~') {
        if (b == "4")
            return ack() + hex2(powerOn_) + hex2(safe_);
        if (b.startsWith('5') && b.size() == 5) {
            // Both codes are checked before either is stored, so a refused command changes
            // nothing, and hexValue() is known to hold a value below. "50302" sets power-on 3 and
            // safe 2.
            if (!isValueCode(b.mid(1, 2)) || !isValueCode(b.mid(3, 2)))
                return refuse();
            powerOn_ = *hexValue(b.mid(1, 2));
            safe_ = *hexValue(b.mid(3, 2));
            return ack();
        }
    }
    if (prefix == '$' && !b.isEmpty()) {
        if (b[0] == '8') {
            if (!hasLed_)
                return std::nullopt;
            if (b.size() == 1)
                return ack() + QString::number(ledSource_);
            if (b == "81" || b == "82") {
                ledSource_ = b.mid(1).toInt();
                return ack();
            }
            return refuse();
        }
        if (b[0] == profile_.ledValueLetter && hasLed_) {
            if (!fieldValue(b.mid(1)))
                return refuse();
            ledValue_ = b.mid(1);
            return ack();
        }
        if (profile_.mapping && profile_.dollarMapping && QString("3567A").contains(b[0]))
            return mappingCommand(b[0], b.mid(1));
    }
    return Module::handleCommand(text);
}

}  // namespace sim
