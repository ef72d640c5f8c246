#pragma once
// The output ranges and slew rates of the analog output modules.
//
// OutputRangeTable: one row per range, in list order; the row's index is the
// range digit (the type code is 30 plus the index on the 6421/6424 lines and
// the 6424H).  Each dialog has its own list texts and end labels.
// SlewRateTable: entry 0 "Immediate", entry k from 1 on 0.125 x 2^(k-1) mA/sec
// (current ranges) or 0.0625 x 2^(k-1) V/sec (voltage ranges); the entry's
// index is the slew digit, one hex digit.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zr::output {

struct OutputRange {
    QString text;       // list text
    int low = 0;        // slider limits, whole mA or V
    int high = 0;
    QString minText;    // end labels
    QString maxText;
    bool current = false;  // mA (current slew list) or V
};

enum class RangeSet {
    TwoOutput,   // 6422: 0-20mA, 4-20mA, 0-10V
    OneOutput,   // 6421 line: the first three of the 6424 line
    FourOutput,  // 6424 line: six ranges
    FourOutputH, // 6424H/HM: six ranges, own texts and labels
};

const std::vector<OutputRange>& OutputRangeTable(RangeSet set);
// The row of `index` in the set, or nothing for an index the set lacks.
std::optional<OutputRange> outputRange(RangeSet set, int index);
QStringList rangeTexts(RangeSet set);

// The first `count` entries (15 or 16) of the slew list for the unit.
QStringList SlewRateTable(bool current, int count);

// Output FF byte: bit 6 checksum, bits 5..2 slew code, bits 1..0 format.
QString outputFF(bool checksum, int slew, int format);

// A value read from a module ("12.345", "-03.500") as a slider position:
// the nearest whole number (halves to even), kept within [low, high].
// Nothing when the text is no number.
std::optional<int> sliderPosition(const QString& text, int low, int high);

}  // namespace zr::output
