#pragma once
// The tables of the resistance-thermometer (RTD) input dialogs: the twenty
// RTD input types, the parity code, the data formats with their units, the
// channel counts by model, and the texts of the channel offsets.
//
// Type codes: "20".."2F" for list positions 0..15, "80".."83" for 16..19; a
// type list filled by FillRtdTypeList holds the twenty texts in table order,
// so a list position is a table row.
//
// Channel offsets are shown as a sign and two decimals ("+0.25", "-0.07")
// and travel on the line as the sign and the hundredths ("+25", "-07").
#include <QString>
#include <QStringList>
#include <optional>
#include <span>

class QComboBox;

namespace zr::rtd {

struct RtdType {
    const char* code;  // two characters, as the module names the type
    QString text;      // the list entry
};

// The twenty RTD input types, in list order.
std::span<const RtdType> RtdTypeTable();
// Appends the twenty texts, in table order, to the list (neither empties it
// nor selects an entry).
void FillRtdTypeList(QComboBox& list);
// The table row of a type code (exact, case-sensitive), or -1.
int RtdTypeIndex(const QString& code);
// The type code of a table row (0..19); "" for any other index.
QString RtdTypeCode(int index);

// ---- Parity of the per-channel RTD modules.
struct Parity {
    const char* text;        // list entry: "None", "Even", "Odd"
    const char* code;        // parity code, sent as TT: "00", "10", "11"
    char letter;             // port settings letter: 'n', 'e', 'o'
    const char* dataFormat;  // Data format column: "n,8,1", ...
};
std::span<const Parity> parityTable();
// The row of a parity letter, exact and case-sensitive ("n", "e", "o"); -1.
int parityIndexOfLetter(const QString& letter);

// ---- Data formats of the RTD dialogs: list text and the unit shown after
// every reading ("℃", "%", none, "Ω"); the list position is the FF digit.
struct DataFormat {
    const char* text;
    QString unit;
};
std::span<const DataFormat> dataFormats();
QStringList dataFormatTexts();
// The data format that a ReadConfiguration reply's ninth character names
// ("0".."3"); -1 for any other text.
int dataFormatOfDigit(const QString& digit);

// FF of the Extend panel's Setting: bit 7 the rejection position (1 =
// 50 Hz), bit 6 the checksum choice, bits 1..0 the data format; "" when a
// position is out of its list.
QString extendedFF(int rejection, int checksum, int dataFormat);

// ---- Channel counts, by exact model name.
struct ModelChannels {
    const char* model;
    int channels;
};
// The models of each RTD dialog.
std::span<const ModelChannels> modelsOf6415();      // 6415, 6415M
std::span<const ModelChannels> modelsOf643336P();   // 6433P, 6433PM, 6436P, 6436PM
std::span<const ModelChannels> modelsOf643336();    // 6433, 6433M, 6436
// The channel count of a model in a dialog's table; 0 when it is not there.
int channelCount(std::span<const ModelChannels> models, const QString& model);

// ---- Channel offsets.
// The offset box text of a scroll position in hundredths: 25 -> "+0.25",
// -7 -> "-0.07", 0 -> "+0.00".
QString offsetFromScroll(int hundredths);
// The offset box text of a ReadRtdOffset reply (checksum and CR removed):
// character 7 the sign, characters 8 and 9 the hundredths.  Empty when the
// reply holds no such offset.
std::optional<QString> offsetFromReply(const QString& reply);
// The line form of an offset box text: its first character, "+" or "-",
// then the number after it in hundredths, rounded half to even, with at
// least two digits ("+0.25" -> "+25", "-0.07" -> "-07", "+00.99" -> "+99").
// Empty when the box does not hold a sign and a number of 0 to kOffsetLimit:
// the module's field holds two digits.
std::optional<QString> offsetForWire(const QString& boxText);
// The box text of a line form: "+25" -> "+0.25"; empty for another text.
QString offsetFromWire(const QString& wire);
inline constexpr double kOffsetLimit = 0.99;
// The refusal of an offset beyond kOffsetLimit.
QString offsetRangeText();

// ---- Signed offset boxes, shared with the H line's temperature offsets.
struct SignedOffset {
    QString sign;      // "+" or "-"
    double magnitude;  // 0 or more
};
// A box text's first character "+" or "-", then the rest of the box a
// number of decimal digits and at most one point; empty for any other text.
std::optional<SignedOffset> readSignedOffset(const QString& boxText);
// Whether a magnitude lies within its field's limit (the limit itself allowed).
bool withinLimit(double magnitude, double limit);
// "Sorry! The value is out of range, please fix it to " and the range.
QString outOfRangeText(const QString& range);

}  // namespace zr::rtd
