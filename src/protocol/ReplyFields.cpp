/*
 * Cuts fixed-position fields out of a reply and turns them into numbers. The first fixedField
 * tests a single field; the list readers call it once per field, and fixedFields can first test
 * the reply's length. The ack pair turns a reply away at its first character before any field is
 * cut. Lists come back with one slot per field asked for, failed or not, so a result's index
 * matches the request's.
 */
#include "protocol/ReplyFields.h"

#include "catalogue/Text.h"

namespace zr::protocol {

std::optional<QString> fixedField(const QString& data, const FixedField& field)
{
    const QString text = mid(data, field.start, int(field.pattern.size()));
    if (field.start < 1 || !fitsPattern(text, field.pattern))
        return std::nullopt;
    return text;
}

std::optional<QString> fixedField(const QString& data, int start, const QString& pattern)
{
    return fixedField(data, FixedField{start, pattern});
}

std::vector<std::optional<QString>> fixedFields(const QString& data, const std::vector<FixedField>& fields,
                                                bool endsReply)
{
    std::vector<std::optional<QString>> out(fields.size());
    if (endsReply && !fields.empty()) {
        const FixedField& last = fields.back();
        // Only the last field is measured, so it must be the one that reaches furthest: {7, "XX"}
        // needs 6 + 2 = 8 characters.
        if (data.size() != last.start - 1 + last.pattern.size())
            return out;
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
        out[i] = fixedField(data, fields[i]);
    return out;
}

std::optional<QString> ackField(const QString& data, int start, const QString& pattern)
{
    if (!data.startsWith(QLatin1Char('!')))
        return std::nullopt;
    return fixedField(data, start, pattern);
}

std::vector<std::optional<QString>> ackFields(const QString& data, const std::vector<FixedField>& fields,
                                              bool endsReply)
{
    if (!data.startsWith(QLatin1Char('!')))
        return std::vector<std::optional<QString>>(fields.size());
    return fixedFields(data, fields, endsReply);
}

std::vector<FixedField> runOfFields(int start, const QString& pattern, int count)
{
    std::vector<FixedField> out;
    // From 2 with a pattern of four, the starts are 2, 6, 10; a count of zero gives an empty list.
    for (int i = 0; i < count; ++i)
        out.push_back({start + i * int(pattern.size()), pattern});
    return out;
}

std::optional<double> decimalValue(const std::optional<QString>& field)
{
    if (!field)
        return std::nullopt;
    return parseNumber(*field);
}

std::optional<long long> hexValue(const std::optional<QString>& field)
{
    // Fifteen digits are 60 bits, which fit a signed 64-bit value.
    if (!field || !isHexText(*field) || field->size() > 15)
        return std::nullopt;
    bool ok = false;
    const long long v = field->toLongLong(&ok, 16);
    return ok ? std::optional<long long>(v) : std::nullopt;
}

}  // namespace zr::protocol
