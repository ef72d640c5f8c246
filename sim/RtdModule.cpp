/*
 * Simulates the RTD modules: a command passes the watchdog, then the tests for readings, channel
 * commands and configuration, and what none of them takes goes to Module. The model table fixes
 * the channel count and whether TT holds a parity code or the RTD type, and most branches turn on
 * that choice. A reading starts as a temperature, fixed or moving with the clock, gets the
 * channel's offset added, and is then put into the present data format with the data of the
 * channel's element. The per-channel arrays have six places whatever the model, so indexes are
 * checked against channels_ first.
 */
#include "sim/RtdModule.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {

namespace {

// An RTD element: its range in degrees Celsius and its resistance at 0 degrees
// with the (linear) temperature coefficient.
struct Element {
    const char* code;
    // The larger magnitude of low and high is the full scale of the percent and two's complement
    // formats; the temperature itself is not held to this range.
    double low;
    double high;
    // r0 and alpha serve the ohms format alone.
    double r0;
    double alpha;
};

constexpr Element kElements[] = {
    {"20", -100, 100, 100, 0.00385},  {"21", 0, 100, 100, 0.00385},    {"22", 0, 200, 100, 0.00385},
    {"23", 0, 600, 100, 0.00385},     {"24", -100, 100, 100, 0.003916}, {"25", 0, 100, 100, 0.003916},
    {"26", 0, 200, 100, 0.003916},    {"27", 0, 600, 100, 0.003916},   {"28", -80, 100, 120, 0.00672},
    {"29", 0, 100, 120, 0.00672},     {"2A", -200, 600, 1000, 0.00385}, {"2B", -20, 150, 100, 0.00421},
    {"2C", 0, 200, 100, 0.00427},     {"2D", -20, 150, 1000, 0.00421}, {"2E", -200, 200, 100, 0.00385},
    {"2F", -200, 200, 100, 0.003916}, {"80", -200, 600, 100, 0.00385}, {"81", -200, 600, 100, 0.003916},
    {"82", -50, 150, 50, 0.00428},    {"83", -60, 180, 100, 0.00618},
};

const Element* element(const QString& code)
{
    for (const Element& e : kElements)
        if (code == QLatin1String(e.code))
            return &e;
    return nullptr;
}

// The models, their channels, and whether each channel has a type of its own.
struct RtdModel {
    const char* name;
    int channels;
    bool perChannel;
};

constexpr RtdModel kModels[] = {
    {"6415", 6, true},  {"6415M", 6, true},  {"6433P", 3, true}, {"6433PM", 3, true}, {"6436P", 6, true},
    {"6436PM", 6, true}, {"6433", 3, false}, {"6433M", 3, false}, {"6436", 6, false},
};

const RtdModel* modelOf(const QString& name)
{
    for (const RtdModel& m : kModels)
        if (name == QLatin1String(m.name))
            return &m;
    return nullptr;
}

// Parity code of WriteConfiguration's TT on the per-channel models.
QString parityCode(char parity)
{
    switch (parity) {
    case 'e': return "10";
    case 'o': return "11";
    default: return "00";
    }
}

char parityOfCode(const QString& code)
{
    if (code == "10")
        return 'e';
    if (code == "11")
        return 'o';
    return 'n';
}

}  // namespace

bool isRtdModel(const QString& model) { return modelOf(model) != nullptr; }

std::unique_ptr<Module> makeRtdModule(const ModuleSetup& setup)
{
    if (!isRtdModel(setup.model))
        return nullptr;
    return std::make_unique<RtdModule>(setup);
}

const QStringList& RtdModule::typeCodes()
{
    // Built once, on the first call, from the element table, so a type added there is accepted in
    // commands too.
    static const QStringList codes = [] {
        QStringList c;
        for (const Element& e : kElements)
            c << QString::fromLatin1(e.code);
        return c;
    }();
    return codes;
}

RtdModule::RtdModule(const ModuleSetup& setup)
    : Module(setup), ChannelEnables(0x3F), start_(std::chrono::steady_clock::now())
{
    const RtdModel* m = modelOf(setup.model);
    // A name that is not in the table gets six channels with a type each; the H line's class,
    // derived from this one, relies on that.
    channels_ = m ? m->channels : 6;
    perChannel_ = m ? m->perChannel : true;
    // One bit per channel: three channels give 0x07, six give 0x3F.
    setChannelMask((1 << channels_) - 1);
    types_.fill("20");
    setTypeCode(perChannel_ ? parityCode(parity()) : "20");
}

QString RtdModule::channelType(int channel) const
{
    if (!perChannel_)
        return typeCode();
    return (channel >= 0 && channel < channels_) ? types_[std::size_t(channel)] : QString();
}

void RtdModule::setChannelType(int channel, const QString& code)
{
    if (channel >= 0 && channel < channels_)
        types_[std::size_t(channel)] = code;
}

int RtdModule::offset(int channel) const
{
    return (channel >= 0 && channel < channels_) ? offsets_[std::size_t(channel)] : 0;
}

void RtdModule::setOffset(int channel, int hundredths)
{
    if (channel >= 0 && channel < channels_)
        offsets_[std::size_t(channel)] = hundredths;
}

void RtdModule::setReading(int channel, std::optional<double> celsius)
{
    if (channel >= 0 && channel < channels_)
        fixed_[std::size_t(channel)] = celsius;
}

// Indexes the arrays unchecked, so the caller must have checked the channel, as readingText()
// does.
double RtdModule::celsius(int channel) const
{
    double t = 0;
    if (fixed_[std::size_t(channel)]) {
        t = *fixed_[std::size_t(channel)];
    } else {
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        // Swings between 20 and 30 degrees once every 8 seconds, each channel a sixth of a turn
        // ahead of the one before.
        t = 25.0 + 5.0 * std::sin(2 * std::numbers::pi * (s / 8.0 + channel / 6.0));
    }
    return t + offsets_[std::size_t(channel)] / 100.0;
}

QString RtdModule::readingText(int channel) const
{
    if (channel < 0 || channel >= channels_)
        return QString();
    // setChannelType() does not check its code, so one without an element may turn up here; it is
    // read as a 100 Ohm element of -200..600 degrees.
    const Element* e = element(channelType(channel));
    const Element pt100{"", -200, 600, 100, 0.00385};
    const Element& el = e ? *e : pt100;
    const double t = celsius(channel);
    // Type "28" runs from -80 to 100, so its full scale is 100.
    const double fullScale = std::max(std::fabs(el.low), std::fabs(el.high));
    switch (dataFormat() & 0x03) {
    case 1:
        // Seven characters with sign and leading zeros: 150 degrees on type "23", full scale 600,
        // gives "+025.00".
        return QString::asprintf("%+07.2f", t / fullScale * 100.0);
    case 2: {
        // Clamped so that the count fits 16 bits, and masked so that a negative one shows as two's
        // complement: -50 degrees on type "20" is -16383.5, rounded to -16384, sent as "C000".
        const long counts = std::lround(std::clamp(t / fullScale, -1.0, 1.0) * 32767.0);
        return QString("%1").arg(counts & 0xFFFF, 4, 16, QChar('0')).toUpper();
    }
    case 3: {
        const double ohms = el.r0 * (1 + el.alpha * t);
        // From 999.995 on, two decimals would round to "+1000.00", eight characters; with one
        // decimal it stays at seven, "+1000.0".
        return QString::asprintf(ohms >= 999.995 ? "%+07.1f" : "%+07.2f", ohms);
    }
    default:
        return QString::asprintf("%+07.2f", t);
    }
}

bool RtdModule::acceptsTypeCode(const QString& tt) const
{
    if (perChannel_)
        return tt == "00" || tt == "10" || tt == "11";
    return typeCodes().contains(tt);
}

// A digit beyond the model's channels is still written to *channel, so the value counts only when
// the result is true.
bool RtdModule::validChannel(const QString& digit, int* channel) const
{
    if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9')
        return false;
    *channel = digit[0].unicode() - '0';
    return *channel < channels_;
}

std::optional<QString> RtdModule::handleCommand(const QString& text)
{
    // The watchdog sees the text before any other test, so a command it answers goes no further.
    if (auto r = watchdog_.handle(*this, text))
        return r;
    const QChar prefix = text[0];
    const QString b = body(text);
    if (prefix == '#') {
        int n = 0;
        if (!validChannel(b, &n))
            return refuse();
        return ">" + readingText(n);
    }
    if (prefix == '$') {
        // TT is made from the parity in force, not taken from the stored type code.
        if (perChannel_ && b == "2") {
            return ack() + parityCode(parity()) + reportedBaudCode() + hex2(reportedDataFormat());
        }
        if (auto r = channelCommand(b))
            return r;
    }
    if (prefix == '%' && perChannel_) {
        const std::optional<QString> reply = writeConfiguration(text);
        // Only a reply that starts with "!" changes the parity, so a refused write leaves it
        // alone. typeCode() is read after the write, since the new parity comes from it.
        if (reply && reply->startsWith('!'))
            setParity(parityOfCode(typeCode()));
        return reply;
    }
    return Module::handleCommand(text);
}

// nullopt passes the text on to Module; a text of the right shape with a bad channel or value is
// refused here instead.
std::optional<QString> RtdModule::channelCommand(const QString& b)
{
    int n = 0;
    if (auto r = channelEnableCommand(b, ack(), refuse()))
        return r;
    if (perChannel_ && b.size() == 3 && b.startsWith("8C")) {
        if (!validChannel(b.mid(2), &n))
            return refuse();
        return ack() + "C" + QString::number(n) + "R" + types_[std::size_t(n)];
    }
    // "7C2R2A" gives channel 2 the type "2A"; the type must be one of the element table's codes.
    if (perChannel_ && b.size() == 6 && b.startsWith("7C") && b[3] == 'R') {
        if (!validChannel(b.mid(2, 1), &n) || !typeCodes().contains(b.mid(4)))
            return refuse();
        types_[std::size_t(n)] = b.mid(4);
        return ack();
    }
    if (b.size() == 2 && b[0] == 'A') {
        if (!validChannel(b.mid(1), &n))
            return refuse();
        // An offset of -5 hundredths on channel 3 is answered as "A3R-05".
        const int v = offsets_[std::size_t(n)];
        return ack() + "A" + QString::number(n) + "R" + (v < 0 ? "-" : "+") + QString::number(std::abs(v)).rightJustified(2, '0');
    }
    if (b.size() >= 6 && b[0] == 'D' && b[2] == 'R') {
        const QString sign = b.mid(3, 1);
        const QString digits = b.mid(4);
        // Two digits: the module's offsets run from -0.99 to +0.99.
        const bool twoDigits = digits.size() == 2 && digits[0] >= '0' && digits[0] <= '9' && digits[1] >= '0'
                               && digits[1] <= '9';
        // "D3R-05" stores -5 for channel 3. The sign is tested apart from the digits because
        // toInt() on "05" alone cannot tell it.
        if (!validChannel(b.mid(1, 1), &n) || (sign != "+" && sign != "-") || !twoDigits)
            return refuse();
        const int v = digits.toInt();
        offsets_[std::size_t(n)] = sign == "-" ? -v : v;
        return ack();
    }
    return std::nullopt;
}

}  // namespace sim
