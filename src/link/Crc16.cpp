/*
 * Computes a CRC by table lookup and appends it to frames. Tables and result are globals: Crc16()
 * builds the tables on first use, and each call overwrites CrcHi and CrcLo, so withCrc() copies
 * them at once.
 */
#include "link/Crc16.h"

namespace zr {

std::array<std::uint8_t, 256> CrcHiTable{};
std::array<std::uint8_t, 256> CrcLoTable{};
std::uint8_t CrcHi = 0xFF;
std::uint8_t CrcLo = 0xFF;
int CrcReady = 0;

void BuildCrcTables()
{
    // The reflected CRC-16 table (polynomial 0xA001), split into the two byte
    // tables of the Modbus over serial line standard.
    for (unsigned i = 0; i < 256; ++i) {
        unsigned t = i;
        for (int bit = 0; bit < 8; ++bit)
            t = (t & 1u) ? (t >> 1) ^ 0xA001u : t >> 1;
        // For i = 1, t ends as 0xC0C1: 0xC1 goes here and 0xC0 into CrcLoTable.
        CrcHiTable[i] = std::uint8_t(t & 0xFFu);
        CrcLoTable[i] = std::uint8_t(t >> 8);
    }
    CrcReady = 85;
}

void Crc16(const std::uint8_t* bytes, int n)
{
    if (CrcReady != 85)
        BuildCrcTables();
    CrcHi = 0xFF;
    CrcLo = 0xFF;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t index = CrcHi ^ bytes[i];
        // Moving CrcLo into CrcHi is the CRC's shift by eight bits; index already holds the old
        // CrcHi.
        CrcHi = CrcHiTable[index] ^ CrcLo;
        CrcLo = CrcLoTable[index];
    }
}

QByteArray withCrc(const QByteArray& frame)
{
    Crc16(reinterpret_cast<const std::uint8_t*>(frame.constData()), int(frame.size()));
    QByteArray out = frame;
    out.append(char(CrcHi));
    out.append(char(CrcLo));
    return out;
}

QByteArray modbusAsciiSwitchFrame(int address)
{
    QByteArray f;
    f.append(char(address & 0xFF));
    f.append('\x46');
    f.append('\x30');
    f.append('\x00');
    return withCrc(f);
}

}  // namespace zr
