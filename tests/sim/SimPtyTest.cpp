// The program's real port layer against zr6400-sim on a pseudo-terminal.
#include "link/Crc16.h"
#include "link/Link.h"
#include "platform/DevicePort.h"
#include "tests/support/SimFixtures.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Drives the real port class through a pseudo-terminal to a simulator holding three modules that
// differ in rate, checksum or protocol. One port stays open while its settings change, and a reply
// or a silence at each stage shows which module hears it.
TEST(SimPty, DevicePortTalksToTheSimulatedBus)
{
    simtest::PtySim pty("9001  1 9600  off ascii\n"
                        "9002  2 19200 on  ascii\n"
                        "9003M 3 9600  off modbus\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    {
        zr::DevicePort port(pty.dir());
        port.setPortNumber(1);
        port.setSettings("9600,n,8,1");
        port.open();
        // Replies come from another process: limits of seconds where one is due.
        EXPECT_EQ(zr::Exchange(port, "$01M", false, zrtest::kGuardMs), "!019001\r");
        // Module 2 listens at 19200, so silence is the expected result here and the limit is kept
        // short.
        EXPECT_EQ(zr::Exchange(port, "$02M", true, 100), "");

        port.setSettings("19200,n,8,1");
        EXPECT_EQ(zr::Exchange(port, "$02M", true, zrtest::kGuardMs), zr::AddChecksum("!029002") + "\r");
        EXPECT_EQ(zr::Exchange(port, "$01M", false, 100), "");

        port.setSettings("9600,n,8,2");
        EXPECT_EQ(zr::Exchange(port, "$03M", false, 100), "");
        port.setInputMode(zr::InputMode::Binary);
        port.output(zr::modbusAsciiSwitchFrame(3));
        QByteArray echo;
        // The echo may arrive in pieces, so they are gathered until six bytes are in or one wait
        // runs out; the comparison then catches a short or wrong echo.
        while (echo.size() < 6 && port.waitForInput(zrtest::kGuardMs))
            echo += port.input();
        EXPECT_EQ(echo, zr::modbusAsciiSwitchFrame(3));
        port.setInputMode(zr::InputMode::Text);
        EXPECT_EQ(zr::Exchange(port, "$03M", false, zrtest::kGuardMs), "!039003M\r");
        port.close();
    }
    pty.stop();
    EXPECT_EQ(pty.exitCode(), 0);
    // Qt reports a dangling link as a link too, so this fails even if only the link's target has
    // gone.
    EXPECT_FALSE(QFileInfo(pty.linkPath()).isSymLink());
}

}  // namespace
