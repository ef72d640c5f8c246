#include "catalogue/Text.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace zr {

namespace {

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

// A decimal number starting at `pos`: optional sign, digits with at most one
// ".", and an exponent only when digits follow it.  Returns the number of
// characters it covers (0 when none starts there) and its value.
int scanNumber(const QString& text, int pos, double* value)
{
    const int n = int(text.size());
    int i = pos;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const int mantissa = i;
    int digits = 0;
    while (i < n && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (i < n && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    int end = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        int j = i + 1;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            end = j;
        }
    }
    // The characters are ASCII here; from_chars reads "." whatever the locale.
    QByteArray bytes = text.mid(mantissa, end - mantissa).toLatin1();
    if (bytes.startsWith('+') || bytes.startsWith('-'))
        bytes.remove(0, 1);  // an exponent sign stays; only the mantissa's is ours
    double v = 0;
    const auto res = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // from_chars leaves v unchanged: give the overflow its infinity,
        // an underflow its zero.
        const bool tiny = bytes.contains("e-") || bytes.contains("E-");
        v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    *value = negative ? -v : v;
    return end - pos;
}

}  // namespace

QString mid(const QString& text, int start, int len)
{
    const qsizetype size = text.size();
    qsizetype first = start;  // 1-based
    qsizetype last = len < 0 ? size : qsizetype(start) + len - 1;  // inclusive
    if (first < 1)
        first = 1;
    if (last > size)
        last = size;
    if (first > last)
        return {};
    return text.mid(first - 1, last - first + 1);
}

QString charAt(const QString& text, int pos)
{
    if (pos < 1 || pos > text.size())
        return {};
    return QString(text[pos - 1]);
}

double leadingNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    double v = 0;
    return scanNumber(text, i, &v) > 0 ? v : 0.0;
}

std::optional<double> parseNumber(const QString& text)
{
    const QString t = text.trimmed();
    double v = 0;
    if (t.isEmpty() || scanNumber(t, 0, &v) != t.size())
        return std::nullopt;
    return v;
}

bool isPrintableAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

bool isHexText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const bool hex = isDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
        if (!hex)
            return false;
    }
    return true;
}

QString trimSpaces(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

QString fixedHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return {};
    decimals = std::clamp(decimals, 0, 400);

    // The shortest decimal text that reads back as the value: digits d1 d2 ...
    // with d1 in the place 10^exponent.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    const auto e = sci.find('e');
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    const int exponent = std::stoi(sci.substr(e + 1));

    // Keep the digits down to the place 10^-decimals; round the rest half to even.
    const long long keep = (long long)exponent + 1 + decimals;
    std::string kept;
    bool up = false;
    if (keep >= (long long)digits.size()) {
        kept = digits + std::string(std::size_t(keep - (long long)digits.size()), '0');
    } else if (keep >= 0) {
        kept = digits.substr(0, std::size_t(keep));
        const char first = digits[std::size_t(keep)];
        const bool restNonZero = digits.find_first_not_of('0', std::size_t(keep) + 1) != std::string::npos;
        const bool lastOdd = !kept.empty() && ((kept.back() - '0') % 2 == 1);
        up = first > '5' || (first == '5' && (restNonZero || lastOdd));
    }  // else: below a tenth of the last place, rounds to zero
    if (up) {
        int i = int(kept.size()) - 1;
        while (i >= 0 && kept[std::size_t(i)] == '9')
            kept[std::size_t(i--)] = '0';
        if (i >= 0)
            ++kept[std::size_t(i)];
        else
            kept.insert(kept.begin(), '1');
    }
    if (kept.size() < std::size_t(decimals) + 1)
        kept.insert(0, std::size_t(decimals) + 1 - kept.size(), '0');
    std::size_t lead = 0;  // leading zeros of the integer part, one kept
    while (lead + 1 + std::size_t(decimals) < kept.size() && kept[lead] == '0')
        ++lead;
    kept.erase(0, lead);

    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    const std::size_t whole = kept.size() - std::size_t(decimals);
    std::string text;
    text.reserve(kept.size() + 2);
    if (value < 0 && !zero)
        text += '-';
    text.append(kept, 0, whole);
    if (decimals > 0) {
        text += '.';
        text.append(kept, whole);
    }
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

double roundHalfEven(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    const QString t = fixedHalfEven(value, decimals);
    double v = 0;
    scanNumber(t, 0, &v);
    return v;
}

long long roundToInt(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = roundHalfEven(value, 0);
    // 2^63 is the first double past the range.
    if (r >= 9223372036854775808.0)
        return std::numeric_limits<long long>::max();
    if (r < -9223372036854775808.0)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(r);
}

}  // namespace zr
