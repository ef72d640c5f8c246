#pragma once
// The commands of the digital input/output and relay families.  Each function
// returns the request text (prefix, address, body) without checksum and CR;
// `aa` is the module address field ("01", "0A").
#include "link/Reply.h"

#include <QString>

#include <optional>

namespace zr::protocol {

QString ReadDigitalIo(const QString& aa);                          // $AA6
QString ReadLatchHighDi(const QString& aa);                        // $AAL1
QString ReadLatchLowDi(const QString& aa);                         // $AAL0
QString ReadDiCounter(const QString& aa, int input);               // #AAN, N one hex digit
QString SetDigitalOutput(const QString& aa, const QString& value); // @AA(value)
QString ReadPowerOnDo(const QString& aa);                          // ~AA4P
QString ReadSafeDo(const QString& aa);                             // ~AA4S
QString StorePowerOnDo(const QString& aa);                         // ~AA5P
QString StoreSafeDo(const QString& aa);                            // ~AA5S
QString ClearDiCounter(const QString& aa, int input);              // $AACN, N one hex digit
QString ClearDiLatch(const QString& aa);                           // $AAC

// One upper-case hex digit for an input number 0..15.
QString inputDigit(int input);

// The forms of their replies (checksum and CR removed).  The writes
// (SetDigitalOutput, StorePowerOnDo, StoreSafeDo, ClearDiCounter,
// ClearDiLatch) are acknowledged with "!AA" alone (ReplyForm::ack()).
//
// ReadDigitalIo, ReadLatchHighDi, ReadLatchLowDi: "!" and the model's
// fields, `fieldDigits` upper-case hex digits from character 2 (the outputs,
// characters 2-3, then the inputs, 4-5, on a module with both; the one kind
// alone otherwise: four digits above eight channels, else two); no address.
// Nothing after the fields is read: a module may send them alone or follow
// them with "00", and a model of two digits may fill them to four before
// that "00" ("!81", "!8100", "!810000").
ReplyForm DigitalStateReply(int fieldDigits);
// SetDigitalOutput, and the alarm and counter modules' SetDigitalOutputPair:
// ">" (the output taken) or "!AA".
ReplyForm DigitalOutputAck();
// ReadDiCounter: "!AA" and the count as five decimal digits (0 to 65535).
ReplyForm DiCounterReply();
// ReadPowerOnDo, ReadSafeDo: "!AA" and the stored value as `digits` upper-case
// hex digits (four above eight outputs, else two).
ReplyForm StoredDoReply(int digits);

// The count of a ReadDiCounter reply of its form, in decimal without
// leading zeros ("!0100042" gives "42"); nothing for any other text (a
// refusal, "").
std::optional<QString> DiCounterValue(const QString& data);

}  // namespace zr::protocol
