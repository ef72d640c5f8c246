/*
 * Holds the range rows of the analog output modules and converts between list choices, command
 * digits and slider positions. A range index picks a row, whose limits bound the slider and whose
 * unit decides the slew list. No function here keeps state or talks to a module.
 */
#include "dialogs/output/OutputTables.h"

#include "catalogue/Text.h"

#include <algorithm>
#include <cmath>

namespace zr::output {

namespace {

const std::vector<OutputRange> kTwo = {
    {"0-20mA", 0, 20, "0", "20mA", true},
    {"4-20mA", 4, 20, "4", "20mA", true},
    {"0-10V", 0, 10, "0", "10V", false},
};

const std::vector<OutputRange> kFour = {
    {"0 ~ 20mA", 0, 20, "0mA", "20mA", true},
    {"4 ~ 20mA", 4, 20, "4mA", "20mA", true},
    {"0 ~ 10V", 0, 10, "0", "10V", false},
    {"-10 ~ 10V", -10, 10, "-10V", "10V", false},
    {"0 ~ 5V", 0, 5, "0", "5V", false},
    {"-5V ~ 5V", -5, 5, "-5V", "5V", false},
};

// Copied from kFour, so it must stay below it: objects in one file are initialized in the order of
// their definitions.
const std::vector<OutputRange> kOne(kFour.begin(), kFour.begin() + 3);

const std::vector<OutputRange> kFourH = {
    {"0 ~ 20mA", 0, 20, "0mA", "20mA", true},
    {"4 ~ 20mA", 4, 20, "4mA", "20mA", true},
    {"0 ~ 10V", 0, 10, "0V", "+10V", false},
    {"-10 ~ +10V", -10, 10, "-10V", "+10V", false},
    {"0 ~ +5V", 0, 5, "0V", "+5V", false},
    {"-5 ~ +5V", -5, 5, "-5V", "+5V", false},
};

}  // namespace

const std::vector<OutputRange>& OutputRangeTable(RangeSet set)
{
    switch (set) {
    case RangeSet::TwoOutput:
        return kTwo;
    case RangeSet::OneOutput:
        return kOne;
    case RangeSet::FourOutput:
        return kFour;
    case RangeSet::FourOutputH:
        break;
    }
    return kFourH;
}

std::optional<OutputRange> outputRange(RangeSet set, int index)
{
    const auto& t = OutputRangeTable(set);
    // A list without a choice passes -1, which must not reach the cast to size_t.
    if (index < 0 || index >= static_cast<int>(t.size()))
        return std::nullopt;
    return t[static_cast<size_t>(index)];
}

QStringList rangeTexts(RangeSet set)
{
    QStringList out;
    for (const auto& r : OutputRangeTable(set))
        out << r.text;
    return out;
}

QStringList SlewRateTable(bool current, int count)
{
    QStringList out{QStringLiteral("Immediate")};
    double rate = current ? 0.125 : 0.0625;
    for (int k = 1; k < count; ++k, rate *= 2) {
        QString t = QString::number(rate, 'f', 4);
        // Four decimals hold the smallest rate, 0.0625, exactly. Trailing zeros go, but one stays
        // after the point: "0.1250" becomes "0.125" and "1.0000" becomes "1.0".
        while (t.endsWith('0') && !t.endsWith(".0"))
            t.chop(1);
        out << t + (current ? "mA/sec" : "V/sec");
    }
    return out;
}

QString outputFF(bool checksum, int slew, int format)
{
    // The slew code straddles both hex digits. Checksum on, slew 5 and format 2 give high 4+0+1 =
    // 5 and low 0+4+2 = 6, so "56".
    const int high = 4 * (checksum ? 1 : 0) + 2 * ((slew >> 3) & 1) + ((slew >> 2) & 1);
    const int low = 8 * ((slew >> 1) & 1) + 4 * (slew & 1) + (format & 3);
    return QString::number(high, 16).toUpper() + QString::number(low, 16).toUpper();
}

std::optional<int> sliderPosition(const QString& text, int low, int high)
{
    const std::optional<double> v = parseNumber(text);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    // Rounded first, then clamped before the narrowing to int: 20.4 in 4 to 20 gives 20, and 3.2
    // gives 4.
    const long long p = roundToInt(*v);
    return static_cast<int>(std::clamp<long long>(p, low, high));
}

}  // namespace zr::output
