// A reply sent at one baud rate and read at another is no frame: the port
// takes what a receiver at its own rate makes of the line's signal, on the
// simulated bus and on the pseudo-terminal alike.
#include "link/Link.h"
#include "platform/DevicePort.h"
#include "sim/Bus.h"
#include "sim/Receiver.h"
#include "sim/SimulatedPort.h"
#include "tests/support/SimFixtures.h"

#include <gtest/gtest.h>

namespace {

zr::LineSettings lineAt(int baud, char parity = 'n', int stopBits = 1)
{
    zr::LineSettings s;
    s.baud = baud;
    s.parity = parity;
    s.stopBits = stopBits;
    return s;
}

// Neither a CR nor the start of a reply: nothing a reader could take for a frame.
bool noFrameIn(const QByteArray& read) { return !read.contains('\r') && !read.contains('!') && !read.contains('?'); }

TEST(SimOtherRate, AReceiverAtAnotherRateReadsNoFrame)
{
    const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (const QByteArray& frame : {QByteArray("!016417\r"), QByteArray("!010\r"), QByteArray("?01\r"),
                                   QByteArray("!01000600\r")})
        for (const int sent : rates)
            for (const int read : rates)
                for (const char parity : {'n', 'e'})
                    for (const int stop : {1, 2}) {
                        const QByteArray got =
                            sim::receivedAt(frame, lineAt(sent, parity, stop), lineAt(read, 'n', stop));
                        if (sent == read)
                            EXPECT_EQ(got, frame) << sent;
                        else
                            EXPECT_TRUE(noFrameIn(got))
                                << frame.trimmed().constData() << " sent at " << sent << " read at " << read
                                << ": " << got.toHex(' ').constData();
                    }

    // Worked by hand: 0xFF at 1200 is a start bit eight bits long at 9600,
    // then the line stays high: one character whose last data bit is the
    // first high one.  At 1200, a character at 9600 lasts an eighth of a
    // bit: too short for a start bit.
    EXPECT_EQ(sim::receivedAt("\xFF", lineAt(1200), lineAt(9600)), QByteArray("\x80"));
    EXPECT_EQ(sim::receivedAt("\xFF", lineAt(9600), lineAt(1200)), QByteArray());
}

// On the simulated bus: what fell due while the port was at the module's
// rate is its frame, also when the port has moved on since; what falls due
// while the port is at another rate is not, on a paced line too.
TEST(SimOtherRate, TheSimulatedPortReadsAtItsSettingsWhenTheReplyComes)
{
    for (const bool paced : {false, true}) {
        SCOPED_TRACE(paced ? "paced" : "whole frames");
        sim::Bus bus;
        bus.setManualClock(true);
        bus.setPaced(paced);
        bus.add("6417", 1, 1200).setLateReply(200);
        sim::SimulatedPort port(bus);
        port.setSettings("1200,n,8,1");
        port.open();

        zr::sendCommand(port, "$01M", false);
        port.setSettings("9600,n,8,1");
        bus.advanceMs(400);
        const QByteArray other = port.input();
        EXPECT_FALSE(other.isEmpty());
        EXPECT_TRUE(noFrameIn(other)) << other.toHex(' ').constData();

        port.setSettings("1200,n,8,1");
        zr::sendCommand(port, "$01M", false);
        bus.advanceMs(400);
        port.setSettings("9600,n,8,2");  // after the reply came
        EXPECT_EQ(port.input(), QByteArray("!016417\r"));
    }
}

// A receiver decodes each character at the rate in force when it came, and
// the port hands it over at its own latency: a reply that ended just before
// the port changed rate is read whole after the change, at the latency
// timer's next tick; one still under way at the change is the characters
// that came before it and garbage, never its frame.  The port tells exactly
// the latency it hands over with.
TEST(SimOtherRate, WhatCameBeforeAChangeOfRateIsDecodedAtTheRateLeft)
{
    const sim::HandOver handOvers[] = {sim::HandOver::characters(), sim::HandOver::frames(),
                                       sim::HandOver::chunks(1), sim::HandOver::chunks(4),
                                       sim::HandOver::chunks(16)};
    for (const sim::HandOver& h : handOvers) {
        // The module's reply "!016417" to "$01M" at 9600 (1.04 ms a
        // character) is on the line from 6.2 to 14.5 ms after the send;
        // the latency timer ticks at the send and every `latencyMs` after.
        for (const int changeAt : {15, 10}) {
            SCOPED_TRACE(QString("%1, the rate changed %2 ms after the send").arg(h.name()).arg(changeAt).toStdString());
            sim::Bus bus;
            bus.setManualClock(true);
            bus.setReplyDelayMs(1);
            bus.add("6417", 1, 9600);
            sim::SimulatedPort port(bus);
            port.setSettings("9600,n,8,1");
            port.open();
            simtest::pace(bus, h);
            const int latencyMs = h.kind == sim::HandOver::Kind::Chunks ? h.latencyMs : 0;
            EXPECT_EQ(port.lineTiming().handOverUs, latencyMs * 1000);
            EXPECT_TRUE(port.lineTiming().paced);

            zr::sendCommand(port, "$01M", false);
            bus.advanceMs(changeAt);
            QByteArray got = port.input();
            port.setSettings("19200,n,8,1");
            // Handed over no later than the latency timer's next tick.
            const int tick = latencyMs == 0 ? changeAt : (changeAt + latencyMs - 1) / latencyMs * latencyMs;
            bus.advanceMs(tick - changeAt);
            got += port.input();
            bus.advanceMs(100);
            const QByteArray later = port.input();
            if (changeAt == 15) {
                EXPECT_EQ(got, QByteArray("!016417\r"));
                EXPECT_TRUE(later.isEmpty()) << later.toHex(' ').constData();
            } else {
                EXPECT_EQ(got.left(3), QByteArray("!01")) << got.toHex(' ').constData();
                EXPECT_FALSE((got + later).contains("!016417")) << (got + later).toHex(' ').constData();
                EXPECT_TRUE(noFrameIn((got + later).mid(3))) << (got + later).toHex(' ').constData();
            }
        }
    }
}

// On the pseudo-terminal, the rate the program's port is set to decides: a
// module at 1200 whose late reply comes while the port is at 9600 gives no
// frame.  A module at 9600, asked after it and later still, marks the end.
TEST(SimOtherRate, ThePseudoTerminalReadsAtThePortsRate)
{
    simtest::PtySim pty("6417 1 1200 off ascii late=150\n"
                        "6417 2 9600 off ascii late=400\n");
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    {
        zr::DevicePort port(pty.dir());
        port.setPortNumber(1);
        port.setSettings("1200,n,8,1");
        port.open();
        zr::sendCommand(port, "$01M", false);
        port.setSettings("9600,n,8,1");
        zr::sendCommand(port, "$02M", false);
        const QByteArray got = zr::toLine(zr::ReadUntil(port, "!026417\r", zrtest::kGuardMs));
        ASSERT_TRUE(got.endsWith("!026417\r")) << got.toHex(' ').constData();
        const QByteArray before = got.left(got.size() - 8);
        EXPECT_TRUE(noFrameIn(before)) << before.toHex(' ').constData();

        // At its own rate the late reply is the frame.
        port.setSettings("1200,n,8,1");
        EXPECT_EQ(zr::Exchange(port, "$01M", false, zrtest::kGuardMs), "!016417\r");
        port.close();
    }
    pty.stop();
    EXPECT_EQ(pty.exitCode(), 0);
}

}  // namespace
