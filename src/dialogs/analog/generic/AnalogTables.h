#pragma once
// The analog input type tables and the analog input data-format byte FF.
//
// FF: bit 7 line-frequency rejection (0 = 60 Hz, 1 = 50 Hz), bit 6 checksum,
// bit 5 conversion mode (0 = Normal, 1 = Fast; 6417 line only), bit 4 unused
// (written 0), bits 3..0 the data-format code (list position of the data
// format list).
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <span>
#include <vector>

namespace zr::analog {

// One row of a range list.  The tables of the generic dialog carry code,
// text and unit; the dialogs that test values against a range also fill the
// value pattern, the limits and the out-of-range message.
struct InputRange {
    QString code;      // type code TT, two upper-case hex digits
    QString text;      // list text, exactly as shown
    QString unit;      // unit text appended to readings ("" = none)
    QString pattern{}; // value pattern, "00.000"
    double low = 0;
    double high = 0;
    QString message{}; // out-of-range message
};

// Voltage and current ranges of the 6417 line, codes 08..0D.
std::span<const InputRange> voltageRanges();
// Millivolt, volt and current ranges, codes 00..06.
std::span<const InputRange> millivoltRanges();
// Thermocouple types, codes 0E..18 (unit "℃").
std::span<const InputRange> thermocoupleTypes();
// Resistance-thermometer types of the single-channel RTD model, codes 20..2A
// (no unit: the unit follows the data format).
std::span<const InputRange> singleRtdTypes();

// The model lines of the generic analog input dialog, by the last two digits
// of the model number.
enum class ModelLine { None, Line17, Line18, Line13 };
ModelLine modelLine(const QString& fixID);

// The range list of a line, in list order (empty for None).
const std::vector<InputRange>& rangeList(ModelLine line);
// The data format list of a line ("Ohms" only on the 13 line).
QStringList dataFormatTexts(ModelLine line);
QStringList rejectionTexts();
QStringList modeTexts();

// The list position of a type code in a line's range list; -1 when absent.
int rangeIndex(ModelLine line, const QString& code);

// What a ReadConfiguration reply selects in the four lists.  A position of
// -1 leaves that list as it was; `unit` empty-optional leaves the unit label.
struct ReadBack {
    int range = -1;
    int dataFormat = -1;
    int rejection = -1;
    int mode = -1;                // 17 line only
    std::optional<QString> unit;  // new unit text, or none to keep the label
};
// `config` is the ReadConfiguration reply "!AATTCCFF..."; `bits` the eight
// bit fields of FF ("0"/"1", element i = bit i).
ReadBack readBack(ModelLine line, const QString& config, const std::array<QString, 8>& bits);

// The TT and FF fields that a line's list positions give.  Empty when a list
// has no valid position (no malformed command is built).
struct TypeAndFormat {
    QString tt;
    QString ff;
};
std::optional<TypeAndFormat> encode(ModelLine line, int range, int dataFormat, int rejection, int mode,
                                    int checksum);
// The same for a range list of its own: `formats` data formats, and the mode
// bit only when `usesMode`.
std::optional<TypeAndFormat> encode(std::span<const InputRange> rows, int formats, bool usesMode, int range,
                                    int dataFormat, int rejection, int mode, int checksum);

}  // namespace zr::analog
