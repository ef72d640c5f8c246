#pragma once
// The commands of the eight-channel analog input modules with per-channel
// input types: burnout detection, cold-junction compensation and the
// cold-junction and channel offsets.  Each function returns the request text
// without checksum and CR; `aa` is the module address field ("01", "0A").
// Offsets travel as a sign and four upper-case hex digits of hundredths of a
// degree ("+04D2", "-0FA0").
#include <QString>

namespace zr::protocol {

QString ReadBurnoutDetect(const QString& aa);                          // ~AABO
// `n`: "0" off, "1" on.
QString SetBurnoutDetect(const QString& aa, const QString& n);         // ~AABOn
QString ReadColdJunctionTemperature(const QString& aa);                // $AA3
QString ReadChannelOffsets(const QString& aa);                         // ~AA9
QString ReadCjcEnable(const QString& aa);                              // ~AAC
// `n`: "0" off, "1" on.
QString SetCjcEnable(const QString& aa, const QString& n);             // ~AACn
QString ReadCjcOffset(const QString& aa);                              // $AA9
QString SetCjcOffset(const QString& aa, const QString& field);         // $AA9sHHHH
QString SetChannelOffset(const QString& aa, int channel, const QString& field);  // ~AA9NsHHHH

}  // namespace zr::protocol
