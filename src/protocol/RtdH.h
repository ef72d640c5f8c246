#pragma once
// The commands of the RTD input modules with resistance offsets (the H line):
// the Modbus data format and the per-channel temperature and resistance
// offsets.  Each function returns the request text without checksum and CR;
// `aa` is the module address field ("01", "0A"), `channel` one decimal digit.
#include "link/Reply.h"

#include <QString>

#include <optional>
#include <vector>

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

// The forms of their replies (checksum and CR removed).
// ReadModbusDataFormat: "!AA" and the format digit ("!011").
ReplyForm ModbusDataFormatReply();
// ReadTemperatureOffsets: "!" and six fields of a sign and three decimal
// digits, channel 0 first; the module puts no address in it
// ("!+015-003+000+100-100+000").  ReadResistanceOffsets: "!" and six fields
// of three decimal digits ("!000001123200050199").
ReplyForm TemperatureOffsetsReply();
ReplyForm ResistanceOffsetsReply();

// The format digit of a ReadModbusDataFormat reply: character 4 of a reply
// exactly that long; nothing for a refusal, no reply or any other text.
std::optional<QString> ModbusDataFormatField(const QString& data);
// The six channel fields of a ReadTemperatureOffsets reply's data (checksum
// and CR removed): "!" and six "+015" one after another, nothing after them;
// and of a ReadResistanceOffsets reply: "!" and six "123".  Nothing between
// the fields marks where one ends, so a reply of any other length gives no
// field at all: a character lost or gained would shift every later channel.
std::vector<std::optional<QString>> TemperatureOffsetFields(const QString& data);
std::vector<std::optional<QString>> ResistanceOffsetFields(const QString& data);

}  // namespace zr::protocol
