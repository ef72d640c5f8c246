#pragma once
// The commands of the analog input families.  Each function returns the
// request text (prefix, address, body) without checksum and CR; `aa` is the
// module address field ("01", "0A").
#include <QString>

namespace zr::protocol {

QString ReadChannelEnable(const QString& aa);                      // $AA6
QString SetChannelEnable(const QString& aa, const QString& vv);    // $AA5VV
QString ReadAnalogChannel(const QString& aa, int channel);         // #AAN
QString ReadAnalogInput(const QString& aa);                        // #AA
QString ReadLedSource(const QString& aa);                          // $AA8
QString SetLedSource(const QString& aa, int source);               // $AA8n
QString SetLedValue(const QString& aa, const QString& value);      // $AA9(value)

// The channel enable mask VV: bit i = channel i, two upper-case hex digits.
QString channelMask(const bool (&enabled)[8]);

}  // namespace zr::protocol
