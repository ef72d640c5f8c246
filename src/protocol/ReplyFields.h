#pragma once
// The one reader of a reply's fixed fields.  A field stands at a fixed
// 1-based position with a fixed width, and each of its characters is of a
// given kind; it counts only when it is all there, every character of its
// kind.  A field cut short, shifted by a lost or extra character, or with a
// character that does not belong (a blank, a letter among digits) carries no
// value, whatever digits it begins with.
//
// A field's pattern gives one character per position:
//   '9'  a decimal digit
//   'X'  a hexadecimal digit, either case
//   'U'  a hexadecimal digit in upper case (0-9, A-F)
//   'S'  a sign, "+" or "-"
//   any other character stands for itself (".", "!", "C", ...).
// So "+05.000" is read with "S99.999", a byte "3F" with "XX".
#include "link/Reply.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zr::protocol {

struct FixedField {
    int start = 1;    // 1-based position of the field's first character
    QString pattern;  // one character per position, as above
};

// Whether `text` is exactly as long as `pattern` and each of its characters
// fits the pattern's character at the same place (the kinds above).
using zr::fitsPattern;

// The field's text, or nothing when it is not whole.
std::optional<QString> fixedField(const QString& data, const FixedField& field);
std::optional<QString> fixedField(const QString& data, int start, const QString& pattern);

// A reply's fields, in the order given.  A field that is not whole reads as
// nothing.  When `endsReply` is set the reply is exactly as long as its last
// field reaches (the format puts nothing after it): a reply of any other
// length has lost or gained a character somewhere, so that no field of it
// can be trusted at its place, and every field reads as nothing.
std::vector<std::optional<QString>> fixedFields(const QString& data, const std::vector<FixedField>& fields,
                                                bool endsReply = false);

// The same for an acknowledgement: every field reads as nothing unless the
// data begins with "!".
std::optional<QString> ackField(const QString& data, int start, const QString& pattern);
std::vector<std::optional<QString>> ackFields(const QString& data, const std::vector<FixedField>& fields,
                                              bool endsReply = false);

// `count` fields of the same pattern one after another from `start`, with
// nothing between them (the replies that list one field per channel).
std::vector<FixedField> runOfFields(int start, const QString& pattern, int count);

// The value of a whole field of decimal digits (with an optional sign and
// decimal point) and of a whole hexadecimal field; nothing when the field is.
std::optional<double> decimalValue(const std::optional<QString>& field);
std::optional<long long> hexValue(const std::optional<QString>& field);

}  // namespace zr::protocol
