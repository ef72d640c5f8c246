// A simulated module that reports the protocol in force: ReadProtocol shows
// the protocol of its last power-up, or of a reset that put the stored one
// in force, where a new protocol waits; with the shape off it shows the one
// just stored.  The bus file names the shape "protoinforce".
#include "link/Crc16.h"
#include "sim/BusFile.h"
#include "sim/Factory.h"

#include <gtest/gtest.h>

namespace {

using sim::ReplyShapes;

// The replies to `commands` (checksum off, address 01) of a 6450H under
// INIT; "power" is a power-up.
QStringList replies(const ReplyShapes& shapes, const QStringList& commands)
{
    std::unique_ptr<sim::Module> m = sim::makeModule("6450H", 1);
    m->setShapes(shapes);
    m->setInit(true);
    m->setSupportsModbus(true);
    QStringList out;
    for (const QString& c : commands) {
        if (c == "power") {
            m->powerCycle();
            continue;
        }
        const std::optional<QByteArray> r = m->receive(c.toLatin1() + '\r');
        m->replyGone();
        out << (r ? QString::fromLatin1(*r) : QStringLiteral("<none>"));
    }
    return out;
}

TEST(SimProtocolInForce, ReadProtocolShowsTheProtocolInForceUntilAPowerUpOrAResetPutsTheNewOneInForce)
{
    ReplyShapes inForce;
    inForce.protocolInForce = true;
    // Stored: the new protocol at once.
    EXPECT_EQ(replies({}, {"$01P1", "$01P"}), (QStringList{"!01\r", "!011\r"}));
    // In force: the old one until the power-up.
    EXPECT_EQ(replies(inForce, {"$01P1", "$01P", "power"}), (QStringList{"!01\r", "!010\r"}));
    // A power-up brings the Modbus in force: ASCII is heard only once the
    // window is open, so the stored protocol is looked at directly.
    {
        std::unique_ptr<sim::Module> m = sim::makeModule("6450H", 1);
        m->setShapes(inForce);
        m->setInit(true);
        m->setSupportsModbus(true);
        ASSERT_TRUE(m->receive("$01P1\r"));
        m->powerCycle();
        EXPECT_EQ(m->activeProtocol(), 1);
        EXPECT_FALSE(m->receive("$01P\r"));
    }
    // A reset that puts the stored settings in force: in force once its
    // reply has gone, the module then in Modbus (ASCII unheard).
    ReplyShapes inForceAndReset = inForce;
    inForceAndReset.resetInForce = true;
    EXPECT_EQ(replies(inForceAndReset, {"$01P1", "$01P", "$01RS", "$01P"}),
              (QStringList{"!01\r", "!010\r", "!01\r", "<none>"}));
    // Back to ASCII: the Modbus stays reported until the reset.
    {
        std::unique_ptr<sim::Module> m = sim::makeModule("6450H", 1);
        m->setShapes(inForceAndReset);
        m->setInit(true);
        m->setSupportsModbus(true);
        m->setProtocol(1);
        m->powerCycle();
        ASSERT_TRUE(m->receive(zr::modbusAsciiSwitchFrame(1)));
        EXPECT_EQ(QString::fromLatin1(m->receive("$01P0\r").value_or("")), "!01\r");
        EXPECT_EQ(QString::fromLatin1(m->receive("$01P\r").value_or("")), "!011\r");
        ASSERT_TRUE(m->receive("$01RS\r"));
        m->replyGone();
        EXPECT_EQ(m->activeProtocol(), 0);
        EXPECT_EQ(QString::fromLatin1(m->receive("$01P\r").value_or("")), "!010\r");
    }
}

TEST(SimProtocolInForce, TheBusFileNamesTheShape)
{
    QString error;
    const auto entries = sim::parseBusText("6450H 1 9600 off ascii shape=protoinforce+reset\n"
                                           "6450H 2 9600 off ascii shape=inforce\n",
                                           &error);
    ASSERT_TRUE(entries) << error.toStdString();
    EXPECT_TRUE((*entries)[0].shapes.protocolInForce);
    EXPECT_TRUE((*entries)[0].shapes.resetInForce);
    EXPECT_FALSE((*entries)[1].shapes.protocolInForce);
    EXPECT_TRUE((*entries)[1].shapes.rateInForce);
}

}  // namespace
