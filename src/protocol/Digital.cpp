/*
 * Composes the requests for digital inputs, outputs, latches and input counters, and describes the
 * replies they get. State replies vary in length between modules, so their form is put together
 * from several alternatives sized by the model's digit count. Counter replies are also parsed
 * here, into decimal text without padding.
 */
#include "protocol/Digital.h"

#include "protocol/ReplyFields.h"

namespace zr::protocol {

namespace {
// The pattern of `n` upper-case hexadecimal digits: the modules report
// inputs and outputs in upper case only.
QString upperHex(int n) { return QString(n, QLatin1Char('U')); }
}  // namespace

// The mask keeps the result to one digit, so 10 gives "A" but 16 wraps round to "0".
// QString::number writes hex in lower case, hence toUpper.
QString inputDigit(int input) { return QString::number(input & 0xF, 16).toUpper(); }

QString ReadDigitalIo(const QString& aa) { return "$" + aa + "6"; }

QString ReadLatchHighDi(const QString& aa) { return "$" + aa + "L1"; }

QString ReadLatchLowDi(const QString& aa) { return "$" + aa + "L0"; }

QString ReadDiCounter(const QString& aa, int input) { return "#" + aa + inputDigit(input); }

QString SetDigitalOutput(const QString& aa, const QString& value) { return "@" + aa + value; }

QString ReadPowerOnDo(const QString& aa) { return "~" + aa + "4P"; }

QString ReadSafeDo(const QString& aa) { return "~" + aa + "4S"; }

QString StorePowerOnDo(const QString& aa) { return "~" + aa + "5P"; }

QString StoreSafeDo(const QString& aa) { return "~" + aa + "5S"; }

QString ClearDiCounter(const QString& aa, int input) { return "$" + aa + "C" + inputDigit(input); }

// The same text as ClearDiCounter without its digit: "$01C" clears the latches, "$01C5" the
// counter of input 5.
QString ClearDiLatch(const QString& aa) { return "$" + aa + "C"; }

ReplyForm DigitalStateReply(int fieldDigits)
{
    const QString filler = QStringLiteral("00");
    // For two digits these accept "!81" and "!8100"; for four, "!8100" and "!810000".
    ReplyForm form = ReplyForm::withoutAddress(u'!', upperHex(fieldDigits))
                     | ReplyForm::withoutAddress(u'!', upperHex(fieldDigits) + filler);
    // Only narrower models fill their fields up to four digits; at four this would repeat the
    // alternative above.
    if (fieldDigits < 4)
        form = form | ReplyForm::withoutAddress(u'!', upperHex(4) + filler);
    return form;
}

ReplyForm DigitalOutputAck() { return ReplyForm::withoutAddress(u'>', QString()) | ReplyForm::ack(); }

ReplyForm DiCounterReply() { return ReplyForm::withAddress(QStringLiteral("99999")); }

ReplyForm StoredDoReply(int digits) { return ReplyForm::withAddress(upperHex(digits)); }

std::optional<QString> DiCounterValue(const QString& data)
{
    // front() relies on ackFields giving one entry for each field asked for, even when the reply
    // does not fit.
    std::optional<QString> digits = ackFields(data, {{4, QStringLiteral("99999")}}, true).front();
    if (!digits)
        return std::nullopt;
    // Stops at one digit so that a count of zero stays "0": "00000" becomes "0" and "00042"
    // becomes "42".
    while (digits->size() > 1 && digits->startsWith(QLatin1Char('0')))
        digits->remove(0, 1);
    return digits;
}

}  // namespace zr::protocol
