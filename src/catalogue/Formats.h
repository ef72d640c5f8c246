#pragma once
// The number and hex texts the modules exchange.
#include <QString>
#include <optional>
#include <stdexcept>

namespace zr {

// The value by a pattern of "0"s, at most one ".", and literal characters;
// "." is the decimal point whatever the locale; half-even rounding.  The "0"s
// before "." are the least integer digits, those after it the decimals; a
// negative value gets "-" in front of the whole text (none when it rounds to
// zero); NaN and infinity give "".
QString FormatDot(double value, const QString& pattern);
// FormatDot with a pattern chosen by the position of the decimal point in the
// value's shortest decimal text; "" when none applies (point at position 7 or
// later).
QString FormatByMagnitude(double value);
// "+01.500" / "-01.500": three decimals and a sign ("+" also for a negative
// value that rounds to zero).
QString FormatSigned(double value);
// Eight upper-case hex digits (more when the value needs them).  A fraction
// is rounded half to even; a negative value, NaN or infinity gives 00000000.
QString ToHex8(double value);

// Thrown by HexToValue for a character that is not 0-9 or A-F.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The unsigned value of upper-case hex digits; empty for "".
std::optional<double> HexToValue(const QString& text);

}  // namespace zr
