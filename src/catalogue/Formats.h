#pragma once
// The number and hex texts the modules exchange.
#include <QString>
#include <optional>
#include <stdexcept>

namespace zr {

// The value by a pattern of "0"s, at most one ".", and literal characters;
// "." is the decimal point whatever the locale; half-even rounding.
QString FormatDot(double value, const QString& pattern);
// FormatDot with a pattern chosen by the position of the value's decimal
// point; "" when none applies.
QString FormatByMagnitude(double value);
// "+01.500" / "-01.500": three decimals and a sign.
QString FormatSigned(double value);
// Eight upper-case hex digits (more when the value needs them).
QString ToHex8(double value);

// Thrown by HexToValue for a character that is not 0-9 or A-F.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The unsigned value of upper-case hex digits; empty for "".
std::optional<double> HexToValue(const QString& text);

}  // namespace zr
