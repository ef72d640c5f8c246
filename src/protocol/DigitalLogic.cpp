/*
 * Reads and writes two on/off settings of the digital inputs, and turns the digit a read returns
 * into 0 or 1. Each write extends the text of its read, so changing a read request changes the
 * write too.
 */
#include "protocol/DigitalLogic.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

namespace {
QString digit(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
}  // namespace

QString ReadDiLedLogic(const QString& aa) { return "~" + aa + "X3"; }

// The setting's digit comes first and the closing "1" is fixed: true at "01" gives "~01X311",
// false "~01X301".
QString SetDiLedLogic(const QString& aa, bool ledOnActive) { return ReadDiLedLogic(aa) + digit(ledOnActive) + "1"; }

QString ReadDiActiveLogic(const QString& aa) { return "~" + aa + "D"; }

QString SetDiActiveLogic(const QString& aa, bool onIsActive) { return ReadDiActiveLogic(aa) + digit(onIsActive) + "1"; }

ReplyForm DiLogicReply() { return ReplyForm::withAddress(QStringLiteral("9")); }

std::optional<int> DiLogicValue(const QString& data)
{
    const std::optional<QString> digit = ackFields(data, {{4, QStringLiteral("9")}}, true).front();
    if (!digit)
        return std::nullopt;
    return *digit == QLatin1String("0") ? 0 : 1;
}

}  // namespace zr::protocol
