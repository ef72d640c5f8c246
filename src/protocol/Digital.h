#pragma once
// The commands of the digital input/output and relay families.  Each function
// returns the request text (prefix, address, body) without checksum and CR;
// `aa` is the module address field ("01", "0A").
#include <QString>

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

}  // namespace zr::protocol
