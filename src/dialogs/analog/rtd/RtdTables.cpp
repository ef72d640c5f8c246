/*
 * Keeps the fixed tables of the RTD dialogs and translates between their entries and the short
 * codes the module uses. Table order carries meaning: a row's index is its list position, and for
 * the data formats also the digit sent. Channel offsets take two routes that meet in offsetText:
 * scroll positions, replies and line forms are turned into box text, while offsetForWire goes the
 * other way through readSignedOffset and withinLimit. Unknown codes, names or texts yield -1, 0,
 * an empty string or nullopt, so callers must test for these before using a result.
 */
#include "dialogs/analog/rtd/RtdTables.h"

#include "catalogue/Text.h"
#include "protocol/Rtd.h"

#include <QComboBox>
#include <array>
#include <cstdlib>

namespace zr::rtd {

namespace {

const QString kCelsius = QStringLiteral("\u2103");

// RtdTypeCode and RtdTypeIndex work by row number, so inserting or moving a row changes which code
// a list position stands for: position 15 is "2F" and position 16 jumps to "80".
const std::array<RtdType, 20>& types()
{
    static const std::array<RtdType, 20> rows = {{
        {"20", "Pt100/0.00385 +/-100" + kCelsius},
        {"21", "Pt100/0.00385 0~100" + kCelsius},
        {"22", "Pt100/0.00385 0~200" + kCelsius},
        {"23", "Pt100/0.00385 0~600" + kCelsius},
        {"24", "Pt100/0.003916 +/-100" + kCelsius},
        {"25", "Pt100/0.003916 0~100" + kCelsius},
        {"26", "Pt100/0.003916 0~200" + kCelsius},
        {"27", "Pt100/0.003916 0~600" + kCelsius},
        {"28", "Ni120 -80~100" + kCelsius},
        {"29", "Ni120 0~100" + kCelsius},
        {"2A", "Pt1000/0.00385 -200~600" + kCelsius},
        {"2B", "Cu100/0.00421 -20~150" + kCelsius},
        {"2C", "Cu100/0.00427 0~200" + kCelsius},
        {"2D", "Cu1000/0.00421 -20~150" + kCelsius},
        {"2E", "Pt100/0.00385 +/-200" + kCelsius},
        {"2F", "Pt100/0.003916 +/-200" + kCelsius},
        {"80", "Pt100/0.00385 -200~600" + kCelsius},
        {"81", "Pt100/0.003916 -200~600" + kCelsius},
        {"82", "Cu50 -50~150" + kCelsius},
        {"83", "Ni100 -60~180" + kCelsius},
    }};
    return rows;
}

constexpr Parity kParities[] = {
    {"None", "00", 'n', "n,8,1"},
    {"Even", "10", 'e', "e,8,1"},
    {"Odd", "11", 'o', "o,8,1"},
};

constexpr ModelChannels k6415[] = {{"6415", 6}, {"6415M", 6}};
constexpr ModelChannels k643336P[] = {{"6433P", 3}, {"6433PM", 3}, {"6436P", 6}, {"6436PM", 6}};
constexpr ModelChannels k643336[] = {{"6433", 3}, {"6433M", 3}, {"6436", 6}};

QString hexDigit(int value) { return QString::number(value, 16).toUpper(); }

bool isSign(const QString& c) { return c == QLatin1String("+") || c == QLatin1String("-"); }

// Decimal digits and points only (no sign, blank or exponent).
bool isDecimalText(const QString& text)
{
    // Refusing empty text keeps a lone "+" or "-" in an offset box from passing as a number.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c != '.' && (c < '0' || c > '9'))
            return false;
    return true;
}

// A sign, then the hundredths as a number with two decimals: "+", 5 -> "+0.05".
QString offsetText(const QString& sign, int hundredths)
{
    // The padding keeps the place value: 5 hundredths must become "0.05", as "0.5" would be ten
    // times as much. 125 gives "1.25".
    return sign + QString::number(hundredths / 100) + '.' + QString::number(hundredths % 100).rightJustified(2, '0');
}

}  // namespace

// The span points into a static table, so it stays valid after the call.
std::span<const RtdType> RtdTypeTable() { return types(); }

void FillRtdTypeList(QComboBox& list)
{
    for (const RtdType& t : types())
        list.addItem(t.text);
}

int RtdTypeIndex(const QString& code)
{
    const auto& rows = types();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (code == QLatin1String(rows[i].code))
            return int(i);
    return -1;
}

QString RtdTypeCode(int index)
{
    if (index < 0 || index >= int(types().size()))
        return QString();
    return QString::fromLatin1(types()[std::size_t(index)].code);
}

std::span<const Parity> parityTable() { return kParities; }

int parityIndexOfLetter(const QString& letter)
{
    for (std::size_t i = 0; i < std::size(kParities); ++i)
        if (letter == QChar::fromLatin1(kParities[i].letter))
            return int(i);
    return -1;
}

std::span<const DataFormat> dataFormats()
{
    // dataFormatOfDigit and extendedFF take their upper bound from the size of this table, so
    // adding a row also widens what they accept.
    static const DataFormat rows[] = {
        {"Engineer Unit", kCelsius},
        {"Percent(%)", QStringLiteral("%")},
        {"2's Complement", QString()},
        {"Ohms", QStringLiteral("\u03A9")},
    };
    return rows;
}

QStringList dataFormatTexts()
{
    QStringList texts;
    for (const DataFormat& f : dataFormats())
        texts << QString::fromLatin1(f.text);
    return texts;
}

int dataFormatOfDigit(const QString& digit)
{
    // With four rows "0" to "3" pass and "4" is refused. The length test comes first because
    // digit[0] needs a character to read.
    if (digit.size() != 1 || digit[0] < '0' || digit[0].unicode() >= '0' + dataFormats().size())
        return -1;
    return digit[0].unicode() - '0';
}

QString extendedFF(int rejection, int checksum, int dataFormat)
{
    // A Qt list with no entry chosen reports position -1, which ends here as an empty string.
    if (rejection < 0 || rejection > 1 || checksum < 0 || checksum > 1 || dataFormat < 0
        || dataFormat >= int(dataFormats().size()))
        return QString();
    // Rejection 1, checksum 0 and format 3 give "83"; with the checksum on, 8 + 4 = 12 gives "C3".
    return hexDigit(8 * rejection + 4 * checksum) + QString::number(dataFormat);
}

std::span<const ModelChannels> modelsOf6415() { return k6415; }
std::span<const ModelChannels> modelsOf643336P() { return k643336P; }
std::span<const ModelChannels> modelsOf643336() { return k643336; }

int channelCount(std::span<const ModelChannels> models, const QString& model)
{
    // Only the whole name matches: "6436M" is not in k643336 and gives 0 there, although "6436"
    // gives 6.
    for (const ModelChannels& m : models)
        if (model == QLatin1String(m.model))
            return m.channels;
    return 0;
}

QString offsetFromScroll(int hundredths)
{
    // The sign is split off first because integer division turns -7 / 100 into 0 and would lose
    // it. Zero counts as positive.
    return offsetText(hundredths < 0 ? QStringLiteral("-") : QStringLiteral("+"), std::abs(hundredths));
}

std::optional<QString> offsetFromReply(const QString& reply)
{
    const std::optional<QString> field = protocol::RtdOffsetField(reply);
    if (!field)
        return std::nullopt;
    return offsetText(field->left(1), field->mid(1).toInt());
}

std::optional<QString> offsetForWire(const QString& boxText)
{
    const std::optional<SignedOffset> offset = readSignedOffset(boxText);
    // The limit is tested before rounding, so 0.995 is refused instead of becoming 100 hundredths,
    // which would not fit the two-digit field.
    if (!offset || !withinLimit(offset->magnitude, kOffsetLimit))
        return std::nullopt;
    // Halves are judged on the number as typed (0.125 is a half).
    const long long hundredths = roundToInt(roundHalfEven(offset->magnitude, 2) * 100);
    // The padding makes 0.07 go out as "07" and zero as "00".
    return offset->sign + QString::number(hundredths).rightJustified(2, '0');
}

QString offsetFromWire(const QString& wire)
{
    const QString sign = charAt(wire, 1);
    const QString digits = mid(wire, 2);
    // isDecimalText lets points through, so they are excluded separately here. Up to three digits
    // are read, so "+125" gives "+1.25", although offsetForWire itself stays within two.
    if (!isSign(sign) || digits.isEmpty() || digits.size() > 3 || digits.contains('.') || !isDecimalText(digits))
        return QString();
    return offsetText(sign, digits.toInt());
}

QString offsetRangeText() { return outOfRangeText(QStringLiteral("-0.99 ~ +0.99")); }

std::optional<SignedOffset> readSignedOffset(const QString& boxText)
{
    const QString sign = charAt(boxText, 1);
    const QString number = mid(boxText, 2);
    // A second sign, as in "+-5", fails the digit test. A lone "." passes this line, which leaves
    // the decision to parseNumber.
    if (!isSign(sign) || !isDecimalText(number) || number.count('.') > 1)
        return std::nullopt;
    const std::optional<double> value = parseNumber(number);
    if (!value)
        return std::nullopt;
    return SignedOffset{sign, *value};
}

bool withinLimit(double magnitude, double limit)
{
    // A limit typed exactly is taken, whatever its binary form.
    constexpr double kSlack = 1e-9;
    // The slack is far smaller than one hundredth, so with a limit of 0.99 a typed 1.00 is still
    // refused.
    return magnitude >= 0 && magnitude <= limit + kSlack;
}

QString outOfRangeText(const QString& range)
{
    return QStringLiteral("Sorry! The value is out of range, please fix it to ") + range;
}

}  // namespace zr::rtd
