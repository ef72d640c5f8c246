/*
 * Answers the commands that the H line adds to the RTD family or treats differently, and leaves
 * the rest to RtdModule. The override of handleCommand() sees a command before the base does, so
 * the order of its tests decides what the base still gets. Temperature offsets are kept in the
 * base's array, in hundredths, where the readings pick them up; resistance offsets and the Modbus
 * format are held here.
 */
#include "sim/RtdHModule.h"

#include <cstdlib>

namespace sim {

namespace {

// None of these names is in the table of RtdModule.cpp, so the base constructor falls back to six
// channels with a type each.
const char* const kModels[] = {"6415H", "6415HM", "6436H", "6436HM", "6436M"};

bool digitsOnly(const QString& text)
{
    // toInt() would also take a sign, as in "+15", so callers check the digits first.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

bool isRtdHModel(const QString& model)
{
    for (const char* m : kModels)
        if (model == QLatin1String(m))
            return true;
    return false;
}

std::unique_ptr<Module> makeRtdHModule(const ModuleSetup& setup)
{
    if (!isRtdHModel(setup.model))
        return nullptr;
    return std::make_unique<RtdHModule>(setup);
}

RtdHModule::RtdHModule(const ModuleSetup& setup) : RtdModule(setup), singleType_(setup.model == "6436M")
{
    // The H line takes the soft INIT.
    setCompanyCode("80" + setup.model.mid(2, 2));
    // The base constructor has put the parity code in TT; this model carries an RTD type there.
    if (singleType_)
        setTypeCode("20");
}

// The base counts in hundredths: 15 tenths are stored as 150. The division drops the remainder, so
// 5 hundredths read as 0.
int RtdHModule::temperatureOffset(int channel) const { return offset(channel) / 10; }

void RtdHModule::setTemperatureOffset(int channel, int tenths) { setOffset(channel, tenths * 10); }

int RtdHModule::resistanceOffset(int channel) const
{
    return (channel >= 0 && channel < 6) ? resistance_[std::size_t(channel)] : 0;
}

void RtdHModule::setResistanceOffset(int channel, int tenths)
{
    if (channel >= 0 && channel < 6)
        resistance_[std::size_t(channel)] = tenths;
}

bool RtdHModule::acceptsTypeCode(const QString& tt) const
{
    if (singleType_)
        return typeCodes().contains(tt);
    return RtdModule::acceptsTypeCode(tt);
}

std::optional<QString> RtdHModule::handleCommand(const QString& text)
{
    const QChar prefix = text[0];
    const QString b = body(text);
    if (prefix == '~' && b == "M")
        return ack() + QString::number(modbusFormat_);
    if (prefix == '~' && b.size() == 2 && b[0] == 'M') {
        if (b[1] != '0' && b[1] != '1')
            return refuse();
        modbusFormat_ = b[1].unicode() - '0';
        return ack();
    }
    if (prefix == '$') {
        if (auto r = offsetCommand(b))
            return r;
        // The module-wide type travels in the configuration's TT.
        if (singleType_ && b == "2")
            return readConfiguration();
    }
    // The base would take the TT just written for a parity code and set the parity from it, so its
    // handling is bypassed.
    if (prefix == '%' && singleType_)
        return writeConfiguration(text);
    // The old offsets in hundredths are not the H line's.
    if (prefix == '$' && ((b.size() == 2 && b[0] == 'A') || (b.size() >= 2 && b[0] == 'D')))
        return refuse();
    return RtdModule::handleCommand(text);
}

// nullopt means that the text is none of these commands and the caller goes on with it. A "9C"
// text of four or more characters always ends here, refused if malformed.
std::optional<QString> RtdHModule::offsetCommand(const QString& b)
{
    if (b == "9T") {
        QString fields;
        for (int n = 0; n < 6; ++n) {
            // An offset of -15 tenths goes out as "-015".
            const int v = temperatureOffset(n);
            fields += (v < 0 ? "-" : "+") + QString::number(std::abs(v)).rightJustified(3, '0');
        }
        return "!" + fields;
    }
    if (b == "9R") {
        QString fields;
        for (int n = 0; n < 6; ++n)
            fields += QString::number(resistance_[std::size_t(n)]).rightJustified(3, '0');
        return "!" + fields;
    }
    if (b.size() >= 4 && b.startsWith("9C")) {
        const QString digit = b.mid(2, 1);
        const int n = digit.size() == 1 && digit[0] >= '0' && digit[0] <= '5' ? digit[0].unicode() - '0' : -1;
        const QChar kind = b.size() > 3 ? b[3] : QChar();
        if (n < 0)
            return refuse();
        // "9C2T-015" gives channel 2 an offset of -15 tenths, stored as -150 hundredths.
        if (kind == 'T' && b.size() == 8 && (b[4] == '+' || b[4] == '-') && digitsOnly(b.mid(5))) {
            const int v = b.mid(5).toInt();
            if (v > 100)
                return refuse();
            setTemperatureOffset(n, b[4] == '-' ? -v : v);
            return ack();
        }
        // "9C2R150" sets 15.0 Ohm on channel 2; there is no sign, hence one character less.
        if (kind == 'R' && b.size() == 7 && digitsOnly(b.mid(4))) {
            const int v = b.mid(4).toInt();
            if (v > 200)
                return refuse();
            resistance_[std::size_t(n)] = v;
            return ack();
        }
        return refuse();
    }
    return std::nullopt;
}

}  // namespace sim
