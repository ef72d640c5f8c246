/*
 * Turns numbers into the fixed-width decimal and hex texts the program uses, and hex text back
 * into a number. FormatDot does the decimal work; FormatByMagnitude and FormatSigned only choose
 * its pattern or add a sign. NaN and infinity give an empty decimal text but count as 0 in hex.
 */
#include "catalogue/Formats.h"

#include "catalogue/Text.h"

#include <charconv>
#include <cmath>

namespace zr {

QString FormatDot(double value, const QString& pattern)
{
    if (!std::isfinite(value))
        return {};
    const qsizetype point = pattern.indexOf(u'.');
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
    const int intZeros = int(intPart.count(u'0'));
    const int fracZeros = int(fracPart.count(u'0'));

    QString number = fixedHalfEven(value, fracZeros);
    // The sign is set aside so that padding zeros go after it: -1.5 with "00.000" gives "-01.500".
    const bool negative = number.startsWith(u'-');
    if (negative)
        number.remove(0, 1);
    const qsizetype numberPoint = number.indexOf(u'.');
    QString intDigits = numberPoint < 0 ? number : number.left(numberPoint);
    const QString fracDigits = numberPoint < 0 ? QString() : number.mid(numberPoint + 1);
    if (intDigits == u"0" && intZeros == 0)
        intDigits.clear();  // ".00" shows 0.5 as ".50"
    if (intDigits.size() < intZeros)
        intDigits = QString(intZeros - intDigits.size(), u'0') + intDigits;

    // Integer digits fill the "0"s from the right; the leftmost "0" also takes
    // any digits the pattern has no room for.  With no "0" they go before ".".
    QString head;
    qsizetype next = intDigits.size();
    // With "00.000", 123.4567 has the integer digits "123": the right "0" takes "3" and the
    // leftmost takes "12". The padding above ensures a digit for each "0".
    for (qsizetype i = intPart.size() - 1; i >= 0; --i) {
        if (intPart[i] == u'0') {
            --next;
            const bool leftmost = intPart.left(i).count(u'0') == 0;
            head.prepend(leftmost ? intDigits.left(next + 1) : QString(intDigits[next]));
        } else {
            head.prepend(intPart[i]);
        }
    }
    if (intZeros == 0)
        head += intDigits;

    QString tail;
    qsizetype f = 0;
    for (const QChar c : fracPart)
        tail += (c == u'0') ? QString(fracDigits[f++]) : QString(c);

    QString text = head;
    if (point >= 0)
        text += u'.' + tail;
    return negative ? u'-' + text : text;
}

QString FormatByMagnitude(double value)
{
    // Infinity has no digits to measure, and the buffer holds the longest fixed text of a finite
    // double.
    if (!std::isfinite(value))
        return {};
    // Position of "." in the value's shortest decimal text (1-based, 0 = none).
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    const QString shortest = QString::fromLatin1(buf, res.ptr - buf);
    const qsizetype pos = shortest.indexOf(u'.') + 1;
    // 12.5 has its point at 3 and gives "12.500"; a whole number has none, so 5 gives "00005.". A
    // minus sign counts as a place, so -1.5 also uses "00.000". Beyond 6 the result is empty.
    switch (pos) {
    case 0: return FormatDot(value, "00000.");
    case 2: return FormatDot(value, "0.0000");
    case 3: return FormatDot(value, "00.000");
    case 4: return FormatDot(value, "000.00");
    case 5: return FormatDot(value, "0000.0");
    case 6: return FormatDot(value, "00000.");
    default: return {};
    }
}

QString FormatSigned(double value)
{
    // Zero gets a plus too: "+00.000".
    const QString text = FormatDot(value, "00.000");
    if (text.isEmpty() || text.startsWith(u'-'))
        return text;
    return u'+' + text;
}

QString ToHex8(double value)
{
    // Whole numbers from 0 up; a fraction is rounded half to even, and a
    // negative value or NaN or infinity counts as 0.
    double v = std::isfinite(value) ? roundHalfEven(value, 0) : 0.0;
    if (!(v > 0))
        v = 0;
    static const char hex[] = "0123456789ABCDEF";
    QString digits;
    // Works in double, so a value above 32 bits yields more than eight digits instead of being
    // cut. Running once before the test gives 0 its digit. 300 yields C, 2, 1, hence "0000012C".
    do {
        const int d = int(std::fmod(v, 16.0));
        digits.prepend(QChar(hex[d]));
        v = std::floor(v / 16.0);
    } while (v > 0);
    if (digits.size() < 8)
        digits = QString(8 - digits.size(), u'0') + digits;
    return digits;
}

std::optional<double> HexToValue(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    double result = 0;
    // "1A" gives 1, then 1 * 16 + 10 = 26. Lower-case letters, blanks and signs throw. The double
    // cannot wrap round, but above 2^53 it may lose low digits.
    for (const QChar c : text) {
        int d = 0;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else
            throw ConversionError("Type mismatch");
        result = result * 16 + d;
    }
    return result;
}

}  // namespace zr
