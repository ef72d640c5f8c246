#pragma once
// Safe text access for replies from the bus and numbers typed by the user.
// Text from the bus is untrusted: every position past the end reads as empty.
#include <QString>
#include <optional>

namespace zr {

// 1-based substring of the positions start .. start+len-1; positions before 1
// or past the end read as empty; len < 0 means "to the end".
QString mid(const QString& text, int start, int len = -1);
// 1-based single character, "" before 1 or past the end.
QString charAt(const QString& text, int pos);
// The leading decimal number of the text, as Basic's Val reads it: leading
// blanks skipped, optional sign, digits, "." as the decimal point, optional
// exponent; reading stops at the first character that does not fit; 0 when
// the text starts with no number.
double leadingNumber(const QString& text);
// The whole text as a number ("." as the decimal point, blanks around allowed);
// empty when it is not exactly a number.
std::optional<double> parseNumber(const QString& text);
// Whether every character is printable ASCII (0x20..0x7E).
bool isPrintableAscii(const QString& text);
// Rounds to `decimals` places, half to even.  Halves are judged on the
// value's shortest decimal text (2.675 is a half), as the user typed it.
double roundHalfEven(double value, int decimals);
// The value as fixed-point text with `decimals` places (0 for a negative
// count, at most 400), rounded as roundHalfEven; "." as the decimal point,
// "-" only for a value that does not round to zero; "" for NaN or infinity.
QString fixedHalfEven(double value, int decimals);
// Rounds to a whole number, half to even (Basic's CInt / CLng); values past
// the range of long long give its limit, NaN gives 0.
long long roundToInt(double value);
// Whether the text is hexadecimal digits only (upper or lower case), non-empty.
bool isHexText(const QString& text);
// Spaces removed at both ends (only spaces: a CR or tab stays).
QString trimSpaces(const QString& text);

}  // namespace zr
