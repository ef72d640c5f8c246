/*
 * Plays analog input modules in which each channel has its own type code, and that code's table
 * row scales and formats the channel's reading. Commands go to the host watchdog first, then by
 * prefix to the reading query, the configuration write, or the dollar and tilde handlers. Those
 * two return nullopt for what they do not know, and Module then gets the command. The model fixes
 * the line at construction, which selects the type table and whether the cold-junction, burnout
 * and offset commands exist.
 */
#include "sim/PerChannelModule.h"

#include <cmath>

namespace sim {
namespace {

// Full scale serves the percent and hex formats, decimals the engineering format.
struct TypeRow {
    const char* code;
    double fullScale;  // in the type's engineering unit
    int decimals;      // of the seven-character engineering field
};

// 6418/6419: millivolt, volt, current and thermocouple types.
const TypeRow kThermocoupleLine[] = {
    {"00", 15, 3},   {"01", 50, 3},   {"02", 100, 2},  {"03", 500, 2},  {"04", 1, 4},
    {"05", 2.5, 4},  {"06", 20, 3},   {"0E", 760, 1},  {"0F", 1372, 1}, {"10", 400, 1},
    {"11", 1000, 1}, {"12", 1768, 1}, {"13", 1768, 1}, {"14", 1820, 1}, {"15", 1300, 1},
};
// 6417H/6417HM: voltage and current ranges.
const TypeRow kVoltageLine[] = {
    {"08", 10, 3}, {"09", 5, 4}, {"0A", 1, 4}, {"0B", 500, 2}, {"0C", 150, 2}, {"0D", 20, 3},
};

// Membership in this list, compared exactly, is what makes a module a thermocouple one.
const QStringList kThermocoupleModels = {"6418", "6418M", "6418BL", "6418BM", "6419", "6419M"};
const QStringList kVoltageModels = {"6417H", "6417HM"};

// Taking the array by reference lets N follow the table's length. The match is case-sensitive, so
// "0f" does not find "0F".
template <std::size_t N>
const TypeRow* findRow(const TypeRow (&rows)[N], const QString& code)
{
    for (const TypeRow& r : rows)
        if (code == QLatin1String(r.code))
            return &r;
    return nullptr;
}

// "+0FA0" -> 4000; nullopt unless a sign and four hex digits within +-4000.
std::optional<int> offsetField(const QString& f)
{
    if (f.size() != 5 || (f[0] != '+' && f[0] != '-'))
        return std::nullopt;
    const std::optional<int> v = hexValue(f.mid(1));
    // 4000 is 0x0FA0, so "+0FA1" is rejected. The sign stands apart from the digits, which hold a
    // magnitude and not two's complement.
    if (!v || *v > 4000)
        return std::nullopt;
    return f[0] == '-' ? -*v : *v;
}

QString offsetText(int hundredths)
{
    // The reverse of offsetField: -100 is written "-0064".
    return (hundredths < 0 ? "-" : "+") + QString::asprintf("%04X", std::abs(hundredths));
}

}  // namespace

bool isPerChannelInputModel(const QString& model)
{
    return kThermocoupleModels.contains(model) || kVoltageModels.contains(model);
}

std::unique_ptr<Module> makePerChannelModule(const ModuleSetup& setup)
{
    if (!isPerChannelInputModel(setup.model))
        return nullptr;
    return std::make_unique<PerChannelModule>(setup);
}

PerChannelModule::PerChannelModule(const ModuleSetup& setup)
    : Module(setup), ChannelEnables(0xFF), thermocouple_(kThermocoupleModels.contains(setup.model))
{
    // Distinct starting values show which channel answered: 20 to 27 on the thermocouple line, 1.0
    // to 4.5 on the voltage line.
    for (int i = 0; i < kChannels; ++i) {
        types_[i] = thermocouple_ ? "0F" : "08";
        readings_[i] = thermocouple_ ? 20.0 + i : 1.0 + 0.5 * i;
    }
    setTypeCode(thermocouple_ ? "0F" : "08");
    // The 6417H line takes the soft INIT as the 6417M does; the 6418/6419
    // line reports the per-channel code 8018 (set by Module).
    if (!thermocouple_)
        setCompanyCode("8017");
}

bool PerChannelModule::isChannelType(const QString& tt) const
{
    return thermocouple_ ? findRow(kThermocoupleLine, tt) != nullptr : findRow(kVoltageLine, tt) != nullptr;
}

// FF is valid for the module as a whole but never as a channel's type, which is why isChannelType
// leaves it out.
bool PerChannelModule::acceptsTypeCode(const QString& tt) const { return tt == "FF" || isChannelType(tt); }

QString PerChannelModule::readingText(int channel) const
{
    const QString& code = types_.at(channel);
    const TypeRow* row = thermocouple_ ? findRow(kThermocoupleLine, code) : findRow(kVoltageLine, code);
    // setChannelType does not check its code, so a channel can hold one without a row; it then
    // reads as this fixed text.
    if (!row)
        return "-99999.";
    const double v = readings_.at(channel);
    const QString sign = v < 0 ? "-" : "+";
    // Only the low two bits select the format; values 0 and 3 both give engineering units.
    switch (dataFormat() & 0x03) {
    // Percent of full scale: 20 on type 0F (1372) is 1.4577 percent, sent as "+001.46".
    case 1: return sign + QString::asprintf("%06.2f", std::fabs(v) / row->fullScale * 100.0);
    case 2: {
        // Full scale maps to 32767: 1.0 on type 08 (10) rounds to 3277, sent as "0CCD". The mask
        // keeps 16 bits of a negative value, so -1.0 gives "F333".
        const long raw = std::lround(v / row->fullScale * 32767.0);
        return QString::asprintf("%04lX", static_cast<unsigned long>(raw) & 0xFFFFUL);
    }
    // The width of six excludes the sign, which makes seven characters in all: 20 on type 0F is
    // "+0020.0".
    default: return sign + QString::asprintf("%0*.*f", 6, row->decimals, std::fabs(v));
    }
}

std::optional<QString> PerChannelModule::handleCommand(const QString& text)
{
    if (auto r = watchdog_.handle(*this, text))
        return r;
    const QChar prefix = text[0];
    const QString b = body(text);
    if (prefix == '#') {
        if (b.size() == 1 && b[0] >= '0' && b[0] <= '7')
            return ">" + readingText(b[0].unicode() - '0');
        // A '#' command is settled here in either case and does not reach Module.
        return refuse();
    }
    if (prefix == '%') {
        // WriteConfiguration; a type code other than FF sets every channel.
        const std::optional<QString> r = writeConfiguration(text);
        // The type code is read after the write, and only a '!' reply counts as accepted. With FF
        // the channels keep their individual types.
        if (r && r->startsWith('!') && typeCode() != "FF")
            types_.fill(typeCode());
        return r;
    }
    if (prefix == '$') {
        if (auto r = dollar(b))
            return r;
    } else if (prefix == '~') {
        if (auto r = tilde(b))
            return r;
    }
    return Module::handleCommand(text);
}

std::optional<QString> PerChannelModule::dollar(const QString& b)
{
    // The replies are passed in ready-made, because ChannelEnables is a separate base from Module.
    if (auto r = channelEnableCommand(b, ack(), refuse()))
        return r;
    if (b.size() == 3 && b.startsWith("8C")) {
        const int n = b[2].unicode() - '0';
        if (n < 0 || n >= kChannels)
            return refuse();
        return ack() + "C" + b[2] + "R" + types_[n];
    }
    // "7C3R0E" gives channel 3 type 0E. A type of the other line, or FF, is refused.
    if (b.size() == 6 && b.startsWith("7C") && b[3] == 'R') {
        const int n = b[2].unicode() - '0';
        const QString tt = b.mid(4);
        if (n < 0 || n >= kChannels || !isChannelType(tt))
            return refuse();
        types_[n] = tt;
        // Refused writes have returned by now, so the list holds accepted ones only.
        typeWrites_ << QString::number(n) + ":" + tt;
        return ack();
    }
    // From here on the commands belong to the thermocouple line; on the voltage line they go to
    // Module.
    if (!thermocouple_)
        return std::nullopt;
    if (b == "3")
        return ">" + QString(coldJunction_ < 0 ? "-" : "+") + QString::asprintf("%06.2f", std::fabs(coldJunction_));
    if (b == "9")
        return ack() + offsetText(cjcOffset_);
    // '9' and a five-character offset: "9-000A" stores -10, a tenth of a degree below zero.
    if (b.size() == 6 && b[0] == '9') {
        const std::optional<int> v = offsetField(b.mid(1));
        if (!v)
            return refuse();
        cjcOffset_ = *v;
        return ack();
    }
    return std::nullopt;
}

std::optional<QString> PerChannelModule::tilde(const QString& b)
{
    if (b == "M")
        return ack() + QString::number(modbusFormat_);
    if (b.size() == 2 && b[0] == 'M') {
        // A recognised command with a bad digit is refused here instead of being passed on to
        // Module.
        if (b[1] != '0' && b[1] != '1')
            return refuse();
        modbusFormat_ = b[1].unicode() - '0';
        return ack();
    }
    if (!thermocouple_)
        return std::nullopt;
    if (b == "BO")
        return ack() + (burnout_ ? "1" : "0");
    if (b.size() == 3 && b.startsWith("BO")) {
        if (b[2] != '0' && b[2] != '1')
            return refuse();
        burnout_ = b[2] == '1';
        return ack();
    }
    if (b == "C")
        return ack() + (cjcEnabled_ ? "1" : "0");
    if (b.size() == 2 && b[0] == 'C') {
        if (b[1] != '0' && b[1] != '1')
            return refuse();
        cjcEnabled_ = b[1] == '1';
        return ack();
    }
    // The eight offsets follow one another without separators, five characters each, 40 in all.
    if (b == "9") {
        QString all;
        for (int o : offsets_)
            all += offsetText(o);
        return ack() + all;
    }
    // "93-0064" stores -100 for channel 3. Offsets are only kept and reported; readingText does
    // not add them to the reading.
    if (b.size() == 7 && b[0] == '9') {
        const int n = b[1].unicode() - '0';
        const std::optional<int> v = offsetField(b.mid(2));
        if (n < 0 || n >= kChannels || !v)
            return refuse();
        offsets_[n] = *v;
        return ack();
    }
    return std::nullopt;
}

}  // namespace sim
