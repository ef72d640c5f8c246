/*
 * Holds the lists behind the analog input panel and translates between list positions and the
 * module's TT and FF fields. The model line picks a range table whose row order is the list order,
 * so readBack turns a configuration reply into positions and encode turns positions back into
 * fields through the same rows. The tables are built on first use and not changed afterwards, so
 * the spans and references handed out stay valid.
 */
#include "dialogs/analog/generic/AnalogTables.h"

#include "catalogue/Text.h"

#include <vector>

namespace zr::analog {
namespace {

const QString kCelsius = QStringLiteral("\u2103");
const QString kOhm = QStringLiteral("\u03A9");

// rangeIndex and encode count by row order, so inserting a row moves the positions after it; "0A"
// sits at position 2.
const std::vector<InputRange>& voltageTable()
{
    static const std::vector<InputRange> rows = {
        {"08", "-10 ~ +10V", "V"},
        {"09", "-5 ~ +5V", "V"},
        {"0A", "-1 ~ +1V", "V"},
        {"0B", "-500 ~ +500mV", "mV"},
        {"0C", "-150 ~ +150mV", "mV"},
        {"0D", "-20  ~ +20mA", "mA"},
    };
    return rows;
}

const std::vector<InputRange>& millivoltTable()
{
    static const std::vector<InputRange> rows = {
        {"00", "-15mV ~ +15mV", "mV"},
        {"01", "-50mV ~ +50mV", "mV"},
        {"02", "-100mV ~ +100mV", "mV"},
        {"03", "-500mV ~ +500mV", "mV"},
        {"04", "-1V ~ +1V", "V"},
        {"05", "-2.5V ~ +2.5V", "v"},  // lower-case on the module's own list
        {"06", "-20mA ~ +20mA", "mA"},
    };
    return rows;
}

// The texts need kCelsius, so the first call must not come from another file's static initialiser.
// The first text comes out as "-210~760℃(J type)".
const std::vector<InputRange>& thermocoupleTable()
{
    static const std::vector<InputRange> rows = [] {
        const struct { const char* code; const char* from; const char* type; } t[] = {
            {"0E", "-210~760", "J"},  {"0F", "-270~1372", "K"}, {"10", "-270~400", "T"},
            {"11", "-270~1000", "E"}, {"12", "0~1768", "R"},    {"13", "0~1768", "S"},
            {"14", "0~1820", "B"},    {"15", "-270~1300", "N"}, {"16", "0~2320", "C"},
            {"17", "-200~800", "L"},  {"18", "-200~100", "M"},
        };
        std::vector<InputRange> v;
        for (const auto& r : t)
            v.push_back({r.code, QString::fromLatin1(r.from) + kCelsius + "(" + r.type + " type)", kCelsius});
        return v;
    }();
    return rows;
}

const std::vector<InputRange>& singleRtdTable()
{
    static const std::vector<InputRange> rows = {
        {"20", "Pt100/0.00385 +/-100", ""},
        {"21", "Pt100/0.00385 0~100", ""},
        {"22", "Pt100/0.00385 0~200", ""},
        {"23", "Pt100/0.00385 0~600", ""},
        {"24", "Pt100/0.003916 +/-100", ""},
        {"25", "Pt100/0.003916 0~100", ""},
        {"26", "Pt100/0.003916 0~200", ""},
        {"27", "Pt100/0.003916 0~600", ""},
        {"28", "Nickel120 -80~100", ""},
        {"29", "Nickel120 0~100", ""},
        {"2A", "Pt1000/0.00385 -200~600", ""},
    };
    return rows;
}

}  // namespace

std::span<const InputRange> voltageRanges() { return voltageTable(); }
std::span<const InputRange> millivoltRanges() { return millivoltTable(); }
std::span<const InputRange> thermocoupleTypes() { return thermocoupleTable(); }
std::span<const InputRange> singleRtdTypes() { return singleRtdTable(); }

// The match is exact: any other text, an empty one included, gives None, and with it an empty
// range list and no encoded fields.
ModelLine modelLine(const QString& fixID)
{
    if (fixID == "17")
        return ModelLine::Line17;
    if (fixID == "18")
        return ModelLine::Line18;
    if (fixID == "13")
        return ModelLine::Line13;
    return ModelLine::None;
}

const std::vector<InputRange>& rangeList(ModelLine line)
{
    static const std::vector<InputRange> none;
    // The millivolt rows fill positions 0 to 6 and the thermocouples follow, so "0E" is found at
    // 7.
    static const std::vector<InputRange> line18 = [] {
        std::vector<InputRange> v = millivoltTable();
        v.insert(v.end(), thermocoupleTable().begin(), thermocoupleTable().end());
        return v;
    }();
    switch (line) {
    case ModelLine::Line17: return voltageTable();
    case ModelLine::Line18: return line18;
    case ModelLine::Line13: return singleRtdTable();
    case ModelLine::None: break;
    }
    return none;
}

QStringList dataFormatTexts(ModelLine line)
{
    // A text's position is the low digit of FF, so the order is fixed. The size limits encode and
    // must agree with the format count in readBack.
    QStringList texts = {"Engineer Unit", "Percent(%)", "2's Complement"};
    if (line == ModelLine::Line13)
        texts << "Ohms";
    return texts;
}

QStringList rejectionTexts() { return {"60Hz rejection", "50Hz rejection"}; }

QStringList modeTexts() { return {"Normal", "Fast"}; }

// The comparison is case-sensitive: "0a" is not found.
int rangeIndex(ModelLine line, const QString& code)
{
    const auto& rows = rangeList(line);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].code == code)
            return int(i);
    return -1;
}

ReadBack readBack(ModelLine line, const QString& config, const std::array<QString, 8>& bits)
{
    ReadBack r;
    if (line == ModelLine::None)
        return r;

    // Positions count from 1: in "!AATTCCFF" TT is characters 4 and 5, and the low digit of FF is
    // character 9.
    r.range = rangeIndex(line, mid(config, 4, 2));
    if (r.range >= 0 && line != ModelLine::Line13)
        r.unit = rangeList(line)[std::size_t(r.range)].unit;

    const QString format = charAt(config, 9);
    const int formats = line == ModelLine::Line13 ? 4 : 3;
    static const char* const digits[] = {"0", "1", "2", "3"};
    // Runs after the range step because the format may replace its unit: code "0B" with format 1
    // ends as "%", with format 0 it keeps "mV". Format 2 sets an empty text, which blanks the
    // label, while an unset unit leaves it alone.
    for (int i = 0; i < formats; ++i) {
        if (format != digits[i])
            continue;
        r.dataFormat = i;
        if (i == 0 && line == ModelLine::Line13)
            r.unit = kCelsius;
        else if (i == 1)
            r.unit = "%";
        else if (i == 2)
            r.unit = QString();
        else if (i == 3)
            r.unit = kOhm;
    }

    // A bit that is neither "0" nor "1" leaves the position at -1 instead of passing for 0.
    if (bits[7] == "0" || bits[7] == "1")
        r.rejection = bits[7] == "1";
    if (line == ModelLine::Line17 && (bits[5] == "0" || bits[5] == "1"))
        r.mode = bits[5] == "1";
    return r;
}

std::optional<TypeAndFormat> encode(ModelLine line, int range, int dataFormat, int rejection, int mode,
                                    int checksum)
{
    return encode(rangeList(line), int(dataFormatTexts(line).size()), line == ModelLine::Line17, range, dataFormat,
                  rejection, mode, checksum);
}

std::optional<TypeAndFormat> encode(std::span<const InputRange> rows, int formats, bool usesMode, int range,
                                    int dataFormat, int rejection, int mode, int checksum)
{
    // Checked before rows is indexed; -1, a list without a choice, fails. The mode is tested only
    // when used, so other lines may pass -1 for it.
    if (range < 0 || range >= int(rows.size()) || dataFormat < 0 || dataFormat >= formats || rejection < 0
        || rejection > 1 || checksum < 0 || checksum > 1 || (usesMode && (mode < 0 || mode > 1)))
        return std::nullopt;
    // The high digit of FF: 50 Hz, checksum on and Fast give 8 + 4 + 2 = 14, "E", and with data
    // format 2 FF becomes "E2".
    const int high = rejection * 8 + checksum * 4 + (usesMode ? mode * 2 : 0);
    return TypeAndFormat{rows[std::size_t(range)].code,
                         QString::number(high, 16).toUpper() + QString::number(dataFormat)};
}

}  // namespace zr::analog
