/*
 * Simulates analog input modules with one or eight channels that answer readings as text. The
 * model name selects a line (voltage, millivolt or RTD), and the line selects the range table, the
 * channel count, the LED and the default type code. A reading is a fixed value or a sine over
 * time, and it is formatted by the present type code and data format each time it is asked for.
 * Commands pass through the host watchdog, then the decoding here, then Module.
 */
#include "sim/AnalogModule.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace sim {

namespace {

// One input range as the module knows it: limits in engineering units and
// the integer digits of its engineering text (five digits in all).
struct Range {
    const char* code;
    double low;
    double high;
    int intDigits;
};

constexpr Range kVoltage[] = {
    {"08", -10, 10, 2},   {"09", -5, 5, 1},     {"0A", -1, 1, 1},
    {"0B", -500, 500, 3}, {"0C", -150, 150, 3}, {"0D", -20, 20, 2},
};

// reading() takes four integer digits as the mark of a temperature type, so the electrical ranges
// 00 to 06 must keep fewer and the thermocouple types must keep four.
constexpr Range kMillivolt[] = {
    {"00", -15, 15, 2},   {"01", -50, 50, 2},   {"02", -100, 100, 3}, {"03", -500, 500, 3},
    {"04", -1, 1, 1},     {"05", -2.5, 2.5, 1}, {"06", -20, 20, 2},
    {"0E", -210, 760, 4}, {"0F", -270, 1372, 4}, {"10", -270, 400, 4}, {"11", -270, 1000, 4},
    {"12", 0, 1768, 4},   {"13", 0, 1768, 4},   {"14", 0, 1820, 4},   {"15", -270, 1300, 4},
    {"16", 0, 2320, 4},   {"17", -200, 800, 4}, {"18", -200, 100, 4},
};

constexpr Range kRtd[] = {
    {"20", -100, 100, 3}, {"21", 0, 100, 3},   {"22", 0, 200, 3},  {"23", 0, 600, 3},
    {"24", -100, 100, 3}, {"25", 0, 100, 3},   {"26", 0, 200, 3},  {"27", 0, 600, 3},
    {"28", -80, 100, 3},  {"29", 0, 100, 3},   {"2A", -200, 600, 3},
};

enum class Line { Voltage, Millivolt, Rtd };

// Model names outside the two tests count as voltage, so a new model of another line needs its own
// test here.
Line lineOf(const QString& model)
{
    if (model == "6413")
        return Line::Rtd;
    if (model.startsWith("6418") || model.startsWith("6419"))
        return Line::Millivolt;
    return Line::Voltage;
}

std::span<const Range> rangesOf(Line line)
{
    switch (line) {
    case Line::Voltage: return kVoltage;
    case Line::Millivolt: return kMillivolt;
    case Line::Rtd: return kRtd;
    }
    // Reached only for a value outside the enumeration; the empty span then makes findRange()
    // return nullptr.
    return {};
}

// The pointer leads into a static table and stays valid. It is nullptr for an unknown code, and
// the callers then use -10 to 10.
const Range* findRange(Line line, const QString& code)
{
    for (const Range& r : rangesOf(line))
        if (code == r.code)
            return &r;
    return nullptr;
}

// Sign and five digits with `intDigits` before the point: "+01.234".
QString signedText(double value, int intDigits)
{
    const int decimals = 5 - intDigits;
    const double scale = std::pow(10.0, decimals);
    // Rounding comes before the sign is chosen, so a value that rounds to zero gets a plus:
    // -0.0004 with two integer digits gives "+00.000".
    const double magnitude = std::round(std::fabs(value) * scale) / scale;
    QString digits = QString::number(magnitude, 'f', decimals);
    if (decimals == 0)
        digits += '.';
    digits = digits.rightJustified(6, '0');
    return (value < 0 && magnitude != 0 ? "-" : "+") + digits;
}

// Resistance of an RTD type at a temperature (linear, as the module's own
// tables are close enough for a simulation).
double rtdOhms(const QString& code, double celsius)
{
    if (code == "28" || code == "29")
        return 120.0 * (1 + 0.00672 * celsius);
    if (code == "2A")
        return 1000.0 * (1 + 0.00385 * celsius);
    // The codes compare as text, and 28, 29 and 2A have already returned, so the larger factor
    // applies to 24 to 27. At 100 degrees code 20 gives 138.5 ohms and code 24 gives 139.16.
    const double alpha = code >= QString("24") ? 0.003916 : 0.00385;
    return 100.0 * (1 + alpha * celsius);
}

const QStringList kGenericAnalogModels = {"6413", "6417", "6417F", "6417M", "6417FM", "6418",
                                          "6418M", "6418BL", "6418BM", "6419", "6419M"};

}  // namespace

bool isGenericAnalogModel(const QString& model) { return kGenericAnalogModels.contains(model); }

std::unique_ptr<Module> makeAnalogModule(const ModuleSetup& setup)
{
    static const QStringList factoryModels = {"6413", "6417", "6417F", "6417M", "6417FM"};
    // This list is shorter than kGenericAnalogModels, so a name that passes isGenericAnalogModel()
    // can still give nullptr here.
    if (!factoryModels.contains(setup.model))
        return nullptr;
    return std::make_unique<AnalogModule>(setup);
}

AnalogModule::AnalogModule(const ModuleSetup& setup)
    : Module(setup), ChannelEnables(0xFF), start_(std::chrono::steady_clock::now())
{
    const Line line = lineOf(setup.model);
    channels_ = line == Line::Rtd ? 1 : 8;
    hasLed_ = line == Line::Rtd;
    setChannelMask(line == Line::Rtd ? 0x01 : 0xFF);
    // Each default must be a code in the table of its line, or findRange() would find nothing.
    setTypeCode(line == Line::Voltage ? "08" : line == Line::Millivolt ? "0E" : "20");
    // The Modbus members of the 6417 line take the soft INIT (~AAT20, ~AAI);
    // the 6418/6419 family of the generic dialog reports a code that is not
    // the per-channel one.
    if (setup.model == "6417M" || setup.model == "6417FM")
        setCompanyCode("8017");
    else if (line == Line::Millivolt)
        setCompanyCode("0018");
}

QStringList AnalogModule::typeCodes() const
{
    QStringList codes;
    for (const Range& r : rangesOf(lineOf(model())))
        codes << r.code;
    return codes;
}

bool AnalogModule::acceptsTypeCode(const QString& tt) const { return typeCodes().contains(tt.toUpper()); }

void AnalogModule::setReading(int channel, std::optional<double> value)
{
    // A channel outside 0 to 7 is ignored, which keeps the index within the array.
    if (channel >= 0 && channel < 8)
        fixed_[std::size_t(channel)] = value;
}

double AnalogModule::seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

double AnalogModule::reading(int channel) const
{
    if (channel >= 0 && channel < 8 && fixed_[std::size_t(channel)])
        return *fixed_[std::size_t(channel)];
    const Line line = lineOf(model());
    const Range* r = findRange(line, typeCode());
    // One turn takes 8 seconds, and each channel runs an eighth of a turn ahead of the one before,
    // so the channels show different values at the same moment.
    const double phase = 2 * std::numbers::pi * (seconds() / 8.0 + channel / 8.0);
    // Temperatures move around room temperature; electrical inputs swing over
    // most of their range.
    if (line == Line::Rtd || (r && r->intDigits == 4))
        return 25.0 + 5.0 * std::sin(phase);
    const double high = r ? r->high : 10;
    // Swinging around zero fits because the electrical ranges in the tables are symmetric: with 08
    // the reading moves between -6 and 6.
    return 0.6 * high * std::sin(phase);
}

QString AnalogModule::readingText(int channel) const
{
    const Line line = lineOf(model());
    const Range* r = findRange(line, typeCode());
    const Range fallback{"", -10, 10, 2};
    const Range& range = r ? *r : fallback;
    const double value = reading(channel);
    // The larger end counts as full scale, also for uneven ranges: 25 degrees with type 0E is 25 /
    // 760, sent as "+003.29" in percent.
    const double fullScale = std::max(std::fabs(range.low), std::fabs(range.high));
    switch (dataFormat() & 0x0F) {
    case 1:
        return signedText(value / fullScale * 100.0, 3);
    case 2: {
        // The clamp keeps a fixed reading beyond full scale from wrapping into the other sign: 12
        // with type 08 is sent as "7FFF".
        const long counts = std::lround(std::clamp(value / fullScale, -1.0, 1.0) * 32767.0);
        return QString("%1").arg(counts & 0xFFFF, 4, 16, QChar('0')).toUpper();
    }
    case 3:
        if (line == Line::Rtd) {
            const QString code = typeCode();
            // Type 2A starts from 1000 ohms at 0 degrees and needs four integer digits; the other
            // types use three. Lines other than RTD leave the switch and send engineering units.
            return signedText(rtdOhms(code, value), code == "2A" ? 4 : 3);
        }
        break;
    default:
        break;
    }
    return signedText(value, range.intDigits);
}

std::optional<QString> AnalogModule::handleCommand(const QString& text)
{
    if (auto r = watchdog_.handle(*this, text))
        return r;
    const QChar prefix = text[0];
    const QString b = body(text);
    if (prefix == '#') {
        if (b.isEmpty()) {
            QString all;
            for (int i = 0; i < channels_; ++i)
                all += readingText(i);
            // The channel texts follow each other without a separator, seven characters each in
            // engineering units or percent and four in hex.
            return ">" + all;
        }
        // Only a module with several channels takes a channel digit. Other "#" commands are
        // refused here and do not reach Module.
        if (channels_ > 1 && b.size() == 1 && b[0] >= '0' && b[0] <= '7')
            return ">" + readingText(b[0].unicode() - '0');
        return refuse();
    }
    if (prefix == '$') {
        if (auto r = channelEnableCommand(b, ack(), refuse()))
            return r;
        // Without an LED, the "8" and "9" commands go on to Module.
        if (b.startsWith('8') && hasLed_) {
            if (b.size() == 1)
                return ack() + QString::number(ledSource_);
            if (b.size() == 2 && b[1] >= '0' && b[1] <= '3') {
                ledSource_ = b[1].unicode() - '0';
                return ack();
            }
            return refuse();
        }
        if (b.startsWith('9') && hasLed_) {
            // The length covers the command digit and seven characters of value; the value is
            // stored without being parsed.
            if (b.size() != 8)
                return refuse();
            ledValue_ = b.mid(1);
            return ack();
        }
    }
    return Module::handleCommand(text);
}

}  // namespace sim
