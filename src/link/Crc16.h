#pragma once
// The CRC-16 of Modbus RTU (reflected 0xA001, start FFFF), table-driven.
#include <QByteArray>
#include <array>
#include <cstdint>

namespace zr {

extern std::array<std::uint8_t, 256> CrcHiTable;
extern std::array<std::uint8_t, 256> CrcLoTable;
extern std::uint8_t CrcHi;   // first CRC byte on the line (low-order byte of the CRC)
extern std::uint8_t CrcLo;   // second CRC byte on the line
extern int CrcReady;         // 85 once the tables are built

void BuildCrcTables();
// CRC over bytes[0 .. n-1]; n <= 0 leaves CrcHi = CrcLo = FF.  Result in CrcHi/CrcLo.
void Crc16(const std::uint8_t* bytes, int n);
// Convenience: the frame followed by CrcHi and CrcLo.
QByteArray withCrc(const QByteArray& frame);
// The fixed Modbus frame that switches a module at `address` to ASCII
// replies: address (its low eight bits), 0x46, 0x30, 0x00 and the CRC.
QByteArray modbusAsciiSwitchFrame(int address);

}  // namespace zr
