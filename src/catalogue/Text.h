#pragma once
// Safe text access for replies from the bus and numbers typed by the user.
// Text from the bus is untrusted: every position past the end reads as empty.
#include <QString>
#include <optional>

namespace zr {

// 1-based substring; positions past the end give ""; len < 0 means "to the end".
QString mid(const QString& text, int start, int len = -1);
// 1-based single character, "" past the end.
QString charAt(const QString& text, int pos);
// The leading decimal number of the text, as Basic's Val reads it: blanks
// skipped, optional sign, digits, "." as the decimal point, optional exponent;
// 0 when the text starts with no number.
double leadingNumber(const QString& text);
// The whole text as a number ("." as the decimal point, blanks around allowed);
// empty when it is not exactly a number.
std::optional<double> parseNumber(const QString& text);
// Whether every character is printable ASCII (0x20..0x7E).
bool isPrintableAscii(const QString& text);
// Rounds to `decimals` places, half to even.
double roundHalfEven(double value, int decimals);
// Rounds to a whole number, half to even (Basic's CInt / CLng).
long long roundToInt(double value);
// Whether the text is hexadecimal digits only (upper or lower case), non-empty.
bool isHexText(const QString& text);

}  // namespace zr
