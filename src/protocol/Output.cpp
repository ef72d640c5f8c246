/*
 * Puts together the requests of analog output modules and the forms of their answers. The channel
 * is passed as text and pasted in as it stands, so one function serves modules with and without a
 * channel digit. Values likewise travel as ready-made text, and the caller says whether the
 * module's values carry a sign.
 */
#include "protocol/Output.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

QString ReadOutputType(const QString& aa, const QString& ch) { return "$" + aa + "9" + ch; }
QString SetOutputType(const QString& aa, const QString& ch, const QString& type) { return "$" + aa + "9" + ch + type; }
// Channel "0" with "+05.000" gives "#010+05.000"; an empty `ch` gives "#01+05.000".
QString SetAnalogOutput(const QString& aa, const QString& ch, const QString& value) { return "#" + aa + ch + value; }
QString ReadOutputValue(const QString& aa, const QString& ch) { return "$" + aa + "6" + ch; }
QString ReadOutputReadback(const QString& aa, const QString& ch) { return "$" + aa + "8" + ch; }
QString StorePowerOnOutput(const QString& aa, const QString& ch) { return "$" + aa + "4" + ch; }
QString StoreSafeOutput(const QString& aa, const QString& ch) { return "~" + aa + "5" + ch; }
QString ReadPowerOnOutput(const QString& aa, const QString& ch) { return "$" + aa + "7" + ch; }
QString ReadSafeOutput(const QString& aa, const QString& ch) { return "~" + aa + "4" + ch; }
QString ReadDigitalInput(const QString& aa) { return "@" + aa; }
QString SetEmergencyInput(const QString& aa, int input, bool on)
{
    // Input digit, then state: input 1 on at "01" gives "~01811".
    return "~" + aa + "8" + QString::number(input) + (on ? "1" : "0");
}

namespace {
QString valuePattern(bool sign) { return sign ? QStringLiteral("S99.999") : QStringLiteral("99.999"); }
}  // namespace

ReplyForm OutputRangeSlewReply() { return ReplyForm::withAddress(QStringLiteral("9X")); }
// "3" and "0" stand for themselves here, while "9" and "X" are the range and slew digits:
// "!013205" is range 2, slew 5.
ReplyForm OutputTypeCodeReply() { return ReplyForm::withAddress(QStringLiteral("390X")); }
ReplyForm OutputValueReply(bool sign) { return ReplyForm::withAddress(valuePattern(sign)); }
ReplyForm AnalogOutputAck() { return ReplyForm::withoutAddress(u'>', QString()) | ReplyForm::ack(); }
ReplyForm DigitalInputReply() { return ReplyForm::withAddress(QStringLiteral("XX")); }

std::optional<QString> OutputValueField(const QString& reply, bool sign)
{
    // `sign` must be the one given to OutputValueReply for the same module, as it decides between
    // seven characters and six: "!01+05.000" is read with true, "!0112.345" with false.
    return ackField(reply, 4, valuePattern(sign));
}

}  // namespace zr::protocol
