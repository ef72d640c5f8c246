#pragma once
// The commands of the RTD input modules with resistance offsets (the H line):
// the Modbus data format and the per-channel temperature and resistance
// offsets.  Each function returns the request text without checksum and CR;
// `aa` is the module address field ("01", "0A"), `channel` one decimal digit.
#include <QString>

namespace zr::protocol {

QString ReadModbusDataFormat(const QString& aa);                     // ~AAM
// `format`: "0" engineering units, "1" two's complement.
QString SetModbusDataFormat(const QString& aa, const QString& format);  // ~AAMf
QString ReadTemperatureOffsets(const QString& aa);                   // $AA9T
QString ReadResistanceOffsets(const QString& aa);                    // $AA9R
// `field`: sign and tenths of a degree, "+015", "-100".
QString SetTemperatureOffset(const QString& aa, int channel, const QString& field);  // $AA9CNTsddd
// `field`: tenths of an Ohm, "123".
QString SetResistanceOffset(const QString& aa, int channel, const QString& field);   // $AA9CNRddd

}  // namespace zr::protocol
