// The simulator program's pieces: cutting the line into frames, reading the bus file.
#include "link/Crc16.h"
#include "sim/BusFile.h"
#include "sim/FrameSplitter.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

namespace {

// Each case feeds one splitter the way a reader would: take(false) after each chunk may hand out
// only frames known to be finished, and take(true) then gives up whatever still waits. With chunks
// "$01" and "M\r$02", the first take yields nothing, the second "$01M\r", and "$02" comes out only
// on idle.
TEST(SimFrameSplitter, CutsAsciiAtCrAndTakesTheSwitchFrameWhole)
{
    // The address is the frame's first byte, so for address 13 a plain cut at CR would split off a
    // one-byte frame.
    const QByteArray sw0D = zr::modbusAsciiSwitchFrame(0x0D);  // starts with a CR byte
    // Here the CR is the last checksum byte; the "$01M\r" pushed right behind it must still come
    // out as a frame of its own.
    const QByteArray sw01 = zr::modbusAsciiSwitchFrame(0x01);  // ends with a CR byte
    const struct {
        QList<QByteArray> chunks;  // pushed in turn, take(false) after each
        QList<QByteArray> frames;  // everything taken, then take(true)
        QList<QByteArray> onIdle;
    } cases[] = {
        {{"$01M\r"}, {"$01M\r"}, {}},
        {{"$01", "M\r$02"}, {"$01M\r"}, {"$02"}},
        {{"$01M\r$02M\r"}, {"$01M\r", "$02M\r"}, {}},
        {{sw01 + "$01M\r"}, {sw01, "$01M\r"}, {}},
        {{sw0D.left(3), sw0D.mid(3)}, {sw0D}, {}},
        {{sw0D.left(3)}, {}, {sw0D.left(1), sw0D.mid(1, 2)}},  // cut short: CR ends the first piece
        {{"$F0M\r"}, {"$F0M\r"}, {}},
        {{QByteArray::fromHex("01030000000A")}, {}, {QByteArray::fromHex("01030000000A")}},
    };
    for (const auto& c : cases) {
        // A new splitter for each case, so bytes left by one cannot lead the next one's first
        // frame.
        sim::FrameSplitter s;
        QList<QByteArray> got;
        for (const QByteArray& chunk : c.chunks) {
            s.push(chunk);
            got += s.take(false);
        }
        EXPECT_EQ(got, c.frames) << c.chunks.join('|').toHex().toStdString();
        // Idle can release several pieces, and pieces without a CR, such as the binary Modbus
        // request in the last case.
        EXPECT_EQ(s.take(true), c.onIdle) << c.chunks.join('|').toHex().toStdString();
        EXPECT_TRUE(s.empty());
    }
}

// The three module lines vary the accepted spellings: blanks or commas between fields, decimal or
// 0x addresses, on/off or 1/0 for the checksum, and a protocol by name or number.
TEST(SimBusFile, ReadsModulesAndOptions)
{
    QString error;
    const auto entries = sim::parseBusText("# comment\n"
                                           "6417 1 9600 off ascii\n"
                                           "\n"
                                           "6417M, 0x1F, 19200, on, modbus  # trailing comment\n"
                                           "6433 255 115200 1 0 parity=e code=8018 init=1 late=150\n",
                                           &error);
    ASSERT_TRUE(entries) << error.toStdString();
    // Five lines of text give three entries: the comment line and the blank one add none.
    ASSERT_EQ(entries->size(), 3u);
    const sim::BusEntry& a = (*entries)[0];
    EXPECT_EQ(a.setup.model, "6417");
    EXPECT_EQ(a.setup.address, 1);
    EXPECT_EQ(a.setup.baud, 9600);
    EXPECT_FALSE(a.setup.checksum);
    EXPECT_EQ(a.setup.protocol, 0);
    const sim::BusEntry& b = (*entries)[1];
    EXPECT_EQ(b.setup.address, 0x1F);
    EXPECT_TRUE(b.setup.checksum);
    EXPECT_EQ(b.setup.protocol, 1);
    const sim::BusEntry& c = (*entries)[2];
    EXPECT_EQ(c.parity, 'e');
    EXPECT_EQ(c.companyCode, "8018");
    EXPECT_TRUE(c.init);
    EXPECT_EQ(c.lateMs, 150);
    EXPECT_EQ(a.lateMs, 0);

    // The parsed options must also reach the modules that populate puts on the bus, which are
    // looked up by address.
    sim::Bus bus;
    sim::populate(bus, *entries);
    ASSERT_NE(bus.module(255), nullptr);
    EXPECT_EQ(bus.module(255)->parity(), 'e');
    EXPECT_EQ(bus.module(255)->companyCode(), "8018");
    EXPECT_TRUE(bus.module(0x1F)->checksum());
    EXPECT_EQ(bus.module(255)->replyDelayMs(), 150);
    // An entry without late= holds 0, but its module reports no delay of its own rather than a
    // delay of 0 ms.
    EXPECT_EQ(bus.module(1)->replyDelayMs(), std::nullopt);
}

TEST(SimBusFile, RefusesBadLinesNamingTheLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"6417 1 9600 off\n", "line 1: expected"},
        {"\n6417 256 9600 off ascii\n", "line 2: address"},
        {"6417 1 9601 off ascii\n", "line 1: baud"},
        {"6417 1 9600 maybe ascii\n", "line 1: checksum"},
        {"6417 1 9600 off rtu\n", "line 1: protocol"},
        {"6417 1 9600 off ascii parity=x\n", "line 1: unknown option"},
        {"6417 1 9600 off ascii late=-5\n", "line 1: unknown option"},
        {"6417 1 9600 off ascii late=1s\n", "line 1: unknown option"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(sim::parseBusText(c.text, &error)) << c.text;
        // Only the start of the message is compared, so the wording after it may change freely.
        EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
    }
}

}  // namespace

namespace {

TEST(SimHostFixture, SelectFillsTheRowAsTheSearchListsIt)
{
    simtest::SimHost sim;
    sim::Module& m = sim.add("6417M", 10, 19200, true, 1);
    sim.select(m, 3);
    const zr::SelectedModule& s = sim.host.selected;
    // Address 10 shows as decimal with its hex form in brackets, "10[A]"; protocol 1 reads
    // "Modbus" and a true checksum "Enable".
    EXPECT_EQ(QStringList({s.tosetupID, s.tosetupname, s.tosetupProtocol, s.tosetupbaudrate,
                           s.tosetupchecksum, s.tosetupdataformat, s.lblRow}),
              QStringList({"10[A]", "6417M", "Modbus", "19200", "Enable", "n,8,1", "3"}));
    EXPECT_EQ(sim.host.rows().cell(3, zr::ResultRows::Address), "10[A]");
    sim.host.port().open();
    sim.host.port().setSettings("19200,n,8,1");
    sim.host.port().output(zr::modbusAsciiSwitchFrame(10));
    // One entry for one output: selecting, opening and changing the settings record nothing. It
    // also guards the index below.
    ASSERT_EQ(sim.port().transcript().size(), 1);
    // An entry starts with the settings in force at the write; address 10 is the byte 0A, and the
    // prefix stops before the frame's checksum bytes.
    EXPECT_TRUE(sim.port().transcript()[0].startsWith("19200,n,8,1|hex:0A 46 30 00 "));
}

}  // namespace
