/*
 * Builds the requests common to the modules, describes their replies and translates baud rates to
 * and from their codes. One table serves both directions of the translation, so a rate added there
 * is known to every lookup at once. The builders join their fields unchecked.
 */
#include "protocol/Common.h"

#include "protocol/ReplyFields.h"

#include <array>

namespace zr::protocol {

namespace {

struct Baud {
    const char* rate;
    const char* code;
};
constexpr std::array<Baud, 8> kBauds{{
    {"1200", "03"}, {"2400", "04"}, {"4800", "05"}, {"9600", "06"},
    {"19200", "07"}, {"38400", "08"}, {"57600", "09"}, {"115200", "0A"},
}};

// Compares the text exactly, so "09600" is not found; the caller must handle the null result.
const Baud* byRate(const QString& rate)
{
    for (const Baud& b : kBauds)
        if (rate == QLatin1String(b.rate))
            return &b;
    return nullptr;
}

}  // namespace

QString ReadConfiguration(const QString& aa) { return "$" + aa + "2"; }

QString WriteConfiguration(const QString& aa, const QString& nn, const QString& tt,
                           const QString& cc, const QString& ff)
{
    // The prefix and five two-character fields make 11 characters. An overlong field shifts those
    // after it, and the cut then takes characters from the end, starting with the format's.
    return ("%" + aa + nn + tt + cc + ff).left(11);
}

QString SetModuleName(const QString& aa, const QString& name) { return "~" + aa + "O" + name; }
QString ReadModuleName(const QString& aa) { return "$" + aa + "M"; }
QString ReadProtocol(const QString& aa) { return "$" + aa + "P"; }
QString SetProtocol(const QString& aa, const QString& n) { return "$" + aa + "P" + n; }
QString ReadModuleStatus(const QString& aa) { return "~" + aa + "0"; }
QString SendT20(const QString& aa) { return "~" + aa + "T20"; }
QString SendI(const QString& aa) { return "~" + aa + "I"; }
QString SendRS(const QString& aa) { return "$" + aa + "RS"; }
QString SendRB(const QString& nn) { return "~" + nn + "RB"; }
QString ReadCompanyCode(const QString& aa) { return "$" + aa + "IM"; }

QString baudCode(const QString& rate)
{
    const Baud* b = byRate(rate);
    return b ? QString::fromLatin1(b->code) : rate;
}

QString baudFromCode(const QString& code)
{
    // The match is case-sensitive: "0A" gives "115200", while "0a" gives an empty text.
    for (const Baud& b : kBauds)
        if (code == QLatin1String(b.code))
            return QString::fromLatin1(b.rate);
    return {};
}

bool isKnownBaud(const QString& rate) { return byRate(rate) != nullptr; }


ReplyForm ConfigurationReply() { return ReplyForm::withAddress(QStringLiteral("XXXXXX")); }
ReplyForm ModuleStatusReply() { return ReplyForm::withAddress(QStringLiteral("XX")); }
ReplyForm ProtocolReply()
{
    return ReplyForm::withAddress(QStringLiteral("9")) | ReplyForm::withAddress(QStringLiteral("?9"));
}

ReplyForm CompanyCodeReply()
{
    return ReplyForm::withAddress(QStringLiteral("XX")) | ReplyForm::withAddress(QStringLiteral("XXXX"));
}

ReplyForm WriteConfigurationAck(const QString& nn)
{
    // The new address is made literal, since "99" as a pattern would accept any two decimal
    // digits.
    return ReplyForm::ack() | ReplyForm::withoutAddress(u'!', literalPattern(nn));
}

std::optional<QString> ConfigurationFormatField(const QString& data)
{
    // Counting from 1, the format follows "!", the address, type and baud code: in "!01400680"
    // position 8 starts "80".
    return ackFields(data, {{8, QStringLiteral("XX")}}, true).front();
}

}  // namespace zr::protocol
