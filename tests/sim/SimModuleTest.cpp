// The simulated modules' common behaviour, driven through the program's link
// routines on a SimulatedPort.
#include "link/Crc16.h"
#include "link/Link.h"
#include "sim/Bus.h"
#include "sim/SimulatedPort.h"
#include "tests/support/Guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using sim::Module;
using sim::ModuleSetup;

class SimModule : public ::testing::Test {
protected:
    void SetUp() override { port.open(); }

    // A module of no family: the base behaviour only.
    Module& plain(int address = 1, int baud = 9600, bool checksum = false, int protocol = 0,
                  const QString& model = "6417")
    {
        return bus.add(std::make_unique<Module>(ModuleSetup{model, address, baud, checksum, protocol}));
    }
    QString ask(const QString& text, bool checksum = false, int limitMs = 100)
    {
        return zr::Exchange(port, text, checksum, limitMs);
    }
    // Reads until `crs` replies (CR-terminated) have arrived or a second passed.
    QByteArray collect(int crs)
    {
        QByteArray got;
        for (int i = 0; i < 100 && got.count('\r') < crs; ++i) {
            port.waitForInput(10);
            got += port.input();
        }
        return got;
    }

    sim::Bus bus;
    sim::SimulatedPort port{bus};
};

TEST_F(SimModule, CommonCommandsOfAModuleWithoutChecksum)
{
    plain();
    const struct {
        const char* command;
        const char* reply;  // without CR; "" = no reply
    } cases[] = {
        {"$012", "!01000600"},
        {"$01M", "!016417"},
        {"$01P", "!010"},
        {"~010", "!0100"},
        {"$01IM", "!010000"},
        {"~01T20", "!01"},
        {"~01I", "!01"},
        {"$01RS", "!01"},
        {"~01RB", "!01"},
        {"~012X041", "!01"},
        {"$01P0", "!01"},
        {"$01P1", "?01"},          // no Modbus in this model
        {"$01P2", "?01"},
        {"$01X", "?01"},           // unknown command
        {"$01MD2", "?01"},         // a checksum this module does not expect
        {"%0101000600", "!01"},    // nothing that needs INIT changes
        {"%0101000700", "?01"},    // new baud rate without INIT
        {"%0101000640", "?01"},    // checksum on without INIT
        {"%01010006", "?01"},      // too short
        {"%0101000G00", "?01"},    // no such baud code
        {"%01010006ZZ", "?01"},    // FF not hex
        {"$02M", ""},              // another address
        {"$0aM", ""},              // address digits in lower case
        {"01M", ""},               // no prefix
        {"$0", ""},
    };
    for (const auto& c : cases) {
        const QString want = *c.reply ? QString(c.reply) + "\r" : QString();
        EXPECT_EQ(ask(c.command, false, 30), want) << c.command;
    }
}

TEST_F(SimModule, ChecksumModuleIgnoresFramesWithoutAValidChecksum)
{
    plain(1, 9600, true);
    EXPECT_EQ(ask("$01M", true), zr::AddChecksum("!016417") + "\r");
    EXPECT_EQ(ask("$012", true), zr::AddChecksum("!01000640") + "\r");
    EXPECT_EQ(ask("$01M", false, 30), "");
    EXPECT_EQ(ask("$01MD3", false, 30), "");  // wrong checksum
    EXPECT_EQ(ask("$01md2", false, 30), "");  // checksum digits in lower case
    EXPECT_EQ(ask("$02M", true, 30), "");
}

TEST_F(SimModule, NameAndAddressChangeAtOnceAndAcksCarryTheOldAddress)
{
    Module& m = plain();
    EXPECT_EQ(ask("~01OAB12"), "!01\r");
    EXPECT_EQ(ask("$01M"), "!01AB12\r");
    EXPECT_EQ(ask("~01O"), "!01\r");
    EXPECT_EQ(ask("$01M"), "!01\r");

    EXPECT_EQ(ask("%01050B0602"), "!01\r");
    EXPECT_EQ(m.address(), 5);
    EXPECT_EQ(ask("$01M", false, 30), "");
    EXPECT_EQ(ask("$052"), "!050B0602\r");
    EXPECT_EQ(ask("~05RB"), "!05\r");
}

TEST_F(SimModule, BaudRateAndChecksumNeedInitAndComeInForceAtPowerUp)
{
    Module& m = plain();
    EXPECT_EQ(ask("%0101000700"), "?01\r");
    m.setInit(true);
    EXPECT_EQ(ask("%0101000740"), "!01\r");
    // Stored at once, in force only after the power-up.
    EXPECT_EQ(ask("$012"), "!01000740\r");
    m.setInit(false);
    m.powerCycle();
    EXPECT_EQ(ask("$01M", true, 30), "");
    port.setSettings("19200,n,8,1");
    EXPECT_EQ(ask("$01M", false, 30), "");
    EXPECT_EQ(ask("$01M", true), zr::AddChecksum("!016417") + "\r");
}

TEST_F(SimModule, ProtocolNeedsInitAndModbusModulesAnswerAsciiOnlyAfterTheSwitchFrame)
{
    Module& m = plain(1, 9600, false, 0, "6417M");
    EXPECT_EQ(ask("$01P1"), "?01\r");
    m.setInit(true);
    EXPECT_EQ(ask("$01P1"), "!01\r");
    EXPECT_EQ(ask("$01P"), "!011\r");
    EXPECT_EQ(ask("$01M"), "!016417M\r");  // still ASCII until the power-up
    m.powerCycle();
    EXPECT_EQ(ask("$01M", false, 30), "");

    port.output(zr::modbusAsciiSwitchFrame(2));  // another address
    QByteArray badCrc = zr::modbusAsciiSwitchFrame(1);
    badCrc[5] = char(badCrc[5] ^ 1);
    port.output(badCrc);
    EXPECT_EQ(ask("$01M", false, 30), "");

    port.output(zr::modbusAsciiSwitchFrame(1));
    EXPECT_EQ(collect(1), zr::modbusAsciiSwitchFrame(1));  // echoed
    EXPECT_EQ(ask("$01M"), "!016417M\r");
    EXPECT_EQ(ask("~012X041"), "!01\r");
    EXPECT_EQ(ask("$01M", false, 30), "");
}

TEST_F(SimModule, AsciiModuleIgnoresTheSwitchFrame)
{
    plain();
    port.output(zr::modbusAsciiSwitchFrame(1));
    EXPECT_FALSE(port.waitForInput(30));
    EXPECT_EQ(ask("$01M"), "!016417\r");
}

TEST_F(SimModule, SoftInitNeedsT20ThenIAndCompanyCode80)
{
    const struct {
        const char* code;
        QStringList before;
        const char* reply;
    } cases[] = {
        {"8050", {"~01T20", "~01I"}, "!01"},
        {"8050", {"~01I"}, "?01"},
        {"8050", {}, "?01"},
        {"0000", {"~01T20", "~01I"}, "?01"},
    };
    for (const auto& c : cases) {
        bus.remove(bus.module(1));
        Module& m = plain(1, 9600, false, 0, "6450M");
        m.setCompanyCode(c.code);
        for (const QString& cmd : c.before)
            ASSERT_EQ(ask(cmd), "!01\r");
        EXPECT_EQ(ask("$01P1"), QString(c.reply) + "\r") << c.code << c.before.join(' ').toStdString();
    }
    // The soft INIT ends at the power-up.
    bus.module(1)->setCompanyCode("8050");
    ask("~01T20");
    ask("~01I");
    EXPECT_TRUE(bus.module(1)->softInit());
    bus.powerCycle();
    EXPECT_EQ(ask("$01P1"), "?01\r");
}

TEST_F(SimModule, ModuleHearsOnlyItsBaudRateAndParity)
{
    Module& m = plain(1, 19200);
    m.setParity('e');
    const struct {
        const char* settings;
        bool answers;
    } cases[] = {
        {"19200,e,8,1", true}, {"19200,e,8,2", true}, {"19200,n,8,1", false},
        {"19200,o,8,1", false}, {"9600,e,8,1", false},
    };
    for (const auto& c : cases) {
        port.setSettings(c.settings);
        EXPECT_EQ(!ask("$01M", false, 30).isEmpty(), c.answers) << c.settings;
    }
}

// A receiver that ignores parity hears its rate at every parity, and only its rate.
TEST_F(SimModule, AModuleHearingEveryParityHearsItsRateOnly)
{
    Module& m = plain(1, 19200);
    m.setParity('e');
    m.setHearsEveryParity(true);
    for (const char* settings : {"19200,n,8,1", "19200,e,8,2", "19200,o,8,1", "9600,e,8,1"}) {
        port.setSettings(settings);
        EXPECT_EQ(ask("$01M", false, 30), QString(settings).startsWith("19200") ? "!016417\r" : "") << settings;
    }
}

TEST_F(SimModule, FaultKnobs)
{
    Module& m = plain();
    m.setNoReply(true);
    EXPECT_EQ(ask("$01M", false, 30), "");
    m.setNoReply(false);

    m.setWrongAddress(true);
    EXPECT_EQ(ask("$01M"), "!026417\r");
    m.setWrongAddress(false);

    m.setGarbled(true);
    EXPECT_EQ(ask("$012"), "!ZZZZ\r");
    m.setGarbleWith([](const QByteArray&) { return QByteArray("!0\r"); });
    EXPECT_EQ(ask("$012"), "!0\r");
    m.setGarbled(false);

    // Late by a minute of the bus's time, which then moves on.
    m.setLateReply(60000);
    EXPECT_EQ(ask("$01M", false, 5), "");
    bus.advanceMs(60000);
    EXPECT_EQ(zr::ReadUntil(port, "\r", 2000), "!016417\r");
    m.setLateReply(0);
    EXPECT_EQ(ask("$01M"), "!016417\r");
}

TEST_F(SimModule, WrongAddressReplyOfAChecksumModuleCarriesAMatchingChecksum)
{
    plain(1, 9600, true).setWrongAddress(true);
    EXPECT_EQ(ask("$01M", true), zr::AddChecksum("!026417") + "\r");
}

TEST_F(SimModule, LateReplyIsDroppedByTheNextCommand)
{
    // Late by a minute of the bus's time, which then moves on.
    plain().setLateReply(60000);
    EXPECT_EQ(ask("$01M", false, 5), "");
    bus.advanceMs(60000);
    ASSERT_TRUE(port.waitForInput(zrtest::kGuardMs));  // the late reply has arrived
    bus.module(1)->setLateReply(0);
    EXPECT_EQ(ask("$01P"), "!010\r");
}

TEST_F(SimModule, OnTheManualClockALateReplyWaitsForTheBusTime)
{
    plain().setLateReply(150);
    bus.setManualClock(true);
    zr::sendCommand(port, "$01M", false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the machine's time does not count
    EXPECT_EQ(port.input(), QByteArray());
    bus.advanceMs(149);
    EXPECT_EQ(port.input(), QByteArray());
    bus.advanceMs(1);
    EXPECT_EQ(port.input(), QByteArray("!016417\r"));

    // The port's waits move the bus's time: a read comes to the reply.
    EXPECT_EQ(ask("$01P", false, 5000), "!010\r");

    // Back on the steady clock, a reply on its way keeps what is left of its delay.
    zr::sendCommand(port, "$01M", false);
    bus.advanceMs(100);
    bus.setManualClock(false);
    EXPECT_EQ(collect(1), QByteArray("!016417\r"));
}

TEST_F(SimModule, RepliesOfSeveralModulesQueueByTheirDueTime)
{
    plain(1).setName("SLOW");
    plain(1).setName("FAST1");
    plain(1).setName("FAST2");
    bus.module(1)->setLateReply(50);
    zr::sendCommand(port, "$01M", false);
    EXPECT_EQ(collect(3), "!01FAST1\r!01FAST2\r!01SLOW\r");
}

TEST_F(SimModule, TranscriptRecordsEveryFrameWithItsLineSettings)
{
    plain();
    zr::sendCommand(port, "$01M", false);
    zr::sendCommand(port, "$01M", true);
    port.setSettings("19200,e,8,2");
    port.output(zr::modbusAsciiSwitchFrame(1));
    EXPECT_EQ(port.transcript(), QStringList({"9600,n,8,1|$01M\r", "9600,n,8,1|$01MD2\r",
                                              "19200,e,8,2|hex:01 46 30 00 F4 0D"}));
    port.clearTranscript();
    EXPECT_TRUE(port.transcript().isEmpty());
}

TEST_F(SimModule, PortFailures)
{
    bus.setReplyDelayMs(0);
    plain();
    zr::sendCommand(port, "$01M", false);
    port.close();
    EXPECT_THROW(port.output("$01M\r"), zr::PortError);
    EXPECT_THROW(port.input(), zr::PortError);
    EXPECT_THROW(port.setPortNumber(17), zr::PortError);
    EXPECT_EQ(port.portNumber(), 0);  // a refused number leaves none chosen: nothing opens
    EXPECT_THROW(port.open(), zr::PortError);
    EXPECT_FALSE(port.isOpen());
    port.setPortNumber(1);
    EXPECT_THROW(port.setSettings("9600,x,8,1"), zr::PortError);
    port.setOpenFails(true);
    EXPECT_THROW(port.open(), zr::PortError);
    EXPECT_FALSE(port.isOpen());
    port.setOpenFails(false);
    port.open();
    EXPECT_FALSE(port.waitForInput(20));  // the reply fell due while the port was closed
    EXPECT_THROW(port.open(), zr::PortError);

    port.setVanished(true);
    EXPECT_THROW(zr::Exchange(port, "$01M", false, 30), zr::PortError);
    EXPECT_THROW(port.inBufferCount(), zr::PortError);
    EXPECT_THROW(port.close(), zr::PortError);
    EXPECT_THROW(port.setSettings("9600,n,8,1"), zr::PortError);
}

// The bus searched the way the program probes it: at every combination, the
// Modbus switch frame first, then ReadModuleName and ReadProtocol with
// checksum and plain, the Modbus post-send after a module answered.
TEST_F(SimModule, MixedBusIsFoundAtEveryCombinationItAnswers)
{
    bus.setReplyDelayMs(0);
    plain(0x01, 9600);
    plain(0x0A, 19200, true, 0, "6413");
    plain(0x20, 9600, false, 0, "6450").setParity('e');
    plain(0x03, 9600, false, 1, "6417M");
    plain(0x04, 9600, true, 1, "6418M");

    QStringList found;
    for (int address : {0x01, 0x03, 0x04, 0x0A, 0x20, 0x21}) {
        const QString aa = zr::hexAddress(address);
        for (const char* rate : {"9600", "19200"})
            for (const char* parity : {"n", "e"})
                for (const char* stop : {"1", "2"}) {
                    const QString settings = QString("%1,%2,8,%3").arg(rate, parity, stop);
                    port.setSettings(settings);
                    port.output(zr::modbusAsciiSwitchFrame(address));
                    port.waitForInput(5);
                    port.input();
                    for (bool checksum : {true, false}) {
                        auto strip = [&](QString r) { return zr::StripCr(checksum ? zr::StripChecksum(r) : r); };
                        const QString name = strip(ask("$" + aa + "M", checksum, 10));
                        const QString protocol = strip(ask("$" + aa + "P", checksum, 10));
                        if (!name.startsWith('!'))
                            continue;
                        found << QString("%1 %2 %3 %4 %5").arg(aa, settings, checksum ? "cs" : "plain",
                                                              name.mid(3), protocol.right(1));
                        ask("~" + aa + "2X041", checksum, 10);
                    }
                }
    }
    EXPECT_EQ(found, QStringList({
                         "01 9600,n,8,1 plain 6417 0",
                         "01 9600,n,8,2 plain 6417 0",
                         "03 9600,n,8,1 plain 6417M 1",
                         "03 9600,n,8,2 plain 6417M 1",
                         "04 9600,n,8,1 cs 6418M 1",
                         "04 9600,n,8,2 cs 6418M 1",
                         "0A 19200,n,8,1 cs 6413 0",
                         "0A 19200,n,8,2 cs 6413 0",
                         "20 9600,e,8,1 plain 6450 0",
                         "20 9600,e,8,2 plain 6450 0",
                     }));
}

}  // namespace
