/*
 * Checks the CRC-16 code against known byte sequences, known table entries and a separate
 * bit-by-bit calculation. Crc16 leaves its result in the globals CrcHi and CrcLo, so crcOf reads
 * them right after the call and returns them as a pair. CrcHi holds the low byte of the 16-bit
 * value, the one that goes first in a frame. The tables and CrcReady are also shared between the
 * tests.
 */
#include "link/Crc16.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zr;

namespace {

// The CRC of the Modbus over serial line standard, bit by bit.
std::uint16_t crcBitwise(const std::vector<std::uint8_t>& bytes)
{
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes) {
        // The byte enters at the low end and the register shifts right, so 0xA001 is the
        // bit-reversed form of the polynomial 0x8005.
        crc ^= b;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

std::pair<int, int> crcOf(const std::vector<std::uint8_t>& bytes)
{
    Crc16(bytes.data(), int(bytes.size()));
    return {CrcHi, CrcLo};
}

}  // namespace

TEST(Crc16, PublishedExamples)
{
    const struct { std::vector<std::uint8_t> bytes; int hi, lo; } cases[] = {
        {{0x01, 0x46, 0x30, 0x00}, 0xF4, 0x0D},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x37, 0x4B},  // CRC 4B37, low byte first
        {{}, 0xFF, 0xFF},
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 0x84, 0x0A},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crcOf(c.bytes), std::make_pair(c.hi, c.lo));

    const std::uint8_t b = 0x01;
    // A negative length has to give the same FF FF start value as an empty frame, with b left out.
    Crc16(&b, -1);
    EXPECT_EQ(std::make_pair(int(CrcHi), int(CrcLo)), std::make_pair(0xFF, 0xFF));
}

TEST(Crc16, TablesAreThePublishedOnes)
{
    BuildCrcTables();
    EXPECT_EQ(CrcReady, 85);
    const std::uint8_t hi[16] = {0x00, 0xC1, 0x81, 0x40, 0x01, 0xC0, 0x80, 0x41,
                                 0x01, 0xC0, 0x80, 0x41, 0x00, 0xC1, 0x81, 0x40};
    const std::uint8_t lo[16] = {0x00, 0xC0, 0xC1, 0x01, 0xC3, 0x03, 0x02, 0xC2,
                                 0xC6, 0x06, 0x07, 0xC7, 0x05, 0xC5, 0xC4, 0x04};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(CrcHiTable[i], hi[i]) << i;
        EXPECT_EQ(CrcLoTable[i], lo[i]) << i;
    }
    EXPECT_EQ(CrcHiTable[255], 0x40);
    EXPECT_EQ(CrcLoTable[255], 0x40);

    // Every table entry against the bit-by-bit CRC of one- and two-byte frames.
    for (int a = 0; a < 256; ++a) {
        // Over the loop, 0xFF ^ a takes each value from 0 to 255 once.
        const std::vector<std::uint8_t> one{std::uint8_t(a)}, two{std::uint8_t(a), std::uint8_t(255 - a)};
        for (const auto& bytes : {one, two}) {
            const std::uint16_t crc = crcBitwise(bytes);
            EXPECT_EQ(crcOf(bytes), std::make_pair(crc & 0xFF, crc >> 8)) << a;
        }
    }
}

TEST(Crc16, BuildsItsTablesWhenNotReady)
{
    // With both tables zeroed, the right CRC can only come from a rebuild.
    CrcReady = 0;
    CrcHiTable.fill(0);
    CrcLoTable.fill(0);
    EXPECT_EQ(crcOf({0x01, 0x46, 0x30, 0x00}), std::make_pair(0xF4, 0x0D));
    EXPECT_EQ(CrcReady, 85);
}

TEST(Crc16, Frames)
{
    EXPECT_EQ(withCrc(QByteArray("123456789")), QByteArray("123456789\x37\x4B"));
    EXPECT_EQ(modbusAsciiSwitchFrame(1), QByteArray::fromHex("01463000F40D"));
    const QByteArray f = modbusAsciiSwitchFrame(0x0A);
    const std::uint16_t crc = crcBitwise({0x0A, 0x46, 0x30, 0x00});
    EXPECT_EQ(f, QByteArray::fromHex("0A463000") + char(crc & 0xFF) + char(crc >> 8));
}
