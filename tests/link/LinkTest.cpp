#include "link/Link.h"
#include "ScriptedPort.h"

#include <random>

#include <gtest/gtest.h>

using namespace zr;

TEST(Framing, AddChecksum)
{
    const struct { QString text, framed; } cases[] = {
        {"$022", "$022B8"},
        {"~020", "~02010"},  // sum 0x110: the last two digits
        {"$01M", "$01MD2"},
        {"", "0"},                        // sum below 16: one digit
        {QString("\x01\x02"), QString("\x01\x02") + "3"},
        {QString("zz\x11"), QString("zz\x11") + "05"},  // sum 0x105: the "0" stays
        {QString::fromLatin1("\xE9"), QString::fromLatin1("\xE9") + "E9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddChecksum(c.text), c.framed) << c.text.toStdString();
}

TEST(Framing, StripChecksumAndCr)
{
    const struct { QString reply, stripped; } checksum[] = {
        {"!0182\r", "!01"}, {"abcd", "a"}, {"!01", ""}, {"", ""},
    };
    for (const auto& c : checksum)
        EXPECT_EQ(StripChecksum(c.reply), c.stripped) << c.reply.toStdString();

    const struct { QString text, stripped; } cr[] = {
        {"!01\r", "!01"}, {"!01", "!01"}, {"\r\r", "\r"}, {"", ""}, {"!01\r\n", "!01\r\n"},
    };
    for (const auto& c : cr)
        EXPECT_EQ(StripCr(c.text), c.stripped) << c.text.toStdString();
}

TEST(Framing, AddressesAndFrames)
{
    const struct { int address; QString text; } addresses[] = {
        {0, "00"}, {1, "01"}, {10, "0A"}, {255, "FF"}, {256, "100"},
    };
    for (const auto& c : addresses)
        EXPECT_EQ(hexAddress(c.address), c.text) << c.address;

    const struct { QString text; bool checksum; QByteArray line; } frames[] = {
        {"$022", true, "$022B8\r"},
        {"$022", false, "$022\r"},
        {"~01O", true, "~01O2E\r"},
        {"", false, "\r"},
    };
    for (const auto& c : frames)
        EXPECT_EQ(frame(c.text, c.checksum), c.line) << c.text.toStdString();
}

TEST(Framing, LineTextIsLatin1BothWays)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(fromLine(all).size(), 256);
    EXPECT_EQ(toLine(fromLine(all)), all);
}

// ---- reading a reply ----

TEST(ReadUntil, Replies)
{
    using Pieces = std::deque<ScriptedPort::Piece>;
    const struct {
        const char* name;
        QByteArray waiting;
        Pieces pieces;
        int limit;
        QString result;
    } cases[] = {
        {"reply in pieces", "", {{"!0"}, {"1"}, {"\r"}}, 500, "!01\r"},
        {"two replies in one read", "", {{"!01\r!02\r"}}, 500, "!01\r!02\r"},
        {"text behind the CR stays", "", {{"!01\r!0"}}, 500, "!01\r!0"},
        {"what waited before is kept", "!99", {{"\r"}}, 500, "!99\r"},
        {"no CR in time", "", {{"!01"}}, 20, ""},
        {"nothing at all", "", {}, 20, ""},
        {"CR in the read after the limit", "", {{"!01\r", true}}, 20, "!01\r"},
        {"limit 0, reply waiting", "!01\r", {}, 0, "!01\r"},
        {"limit 0, reply not yet there", "", {{"!01\r"}}, 0, ""},
        {"negative limit, reply waiting", "!01\r", {}, -5, "!01\r"},
    };
    for (const auto& c : cases) {
        ScriptedPort port;
        port.waiting = c.waiting;
        port.pieces = c.pieces;
        EXPECT_EQ(ReadUntil(port, "\r", c.limit), c.result) << c.name;
        EXPECT_TRUE(port.waiting.isEmpty()) << c.name << ": what arrived was taken";
        if (c.limit <= 0) {
            EXPECT_EQ(port.reads, 1) << c.name;
            EXPECT_EQ(port.waits, 0) << c.name;
        }
    }
}

TEST(ReadUntil, SleepsOnThePortInsteadOfPolling)
{
    // A reply without CR: the read, the wait for the piece, a read, one wait
    // that sleeps out the rest of the limit, and the last read.
    ScriptedPort port;
    port.pieces = {{"!01"}};
    EXPECT_EQ(ReadUntil(port, "\r", 30), "");
    EXPECT_LE(port.reads, 3);
    EXPECT_LE(port.waits, 2);
}

TEST(ReadUntil, TimesOutNoEarlierThanItsLimit)
{
    // Pieces without a CR wake the read again and again before the silence;
    // started at every phase of the millisecond, the read still gives up only
    // once its whole limit has passed.
    using Clock = std::chrono::steady_clock;
    std::mt19937 phase(6400);
    for (const int limit : {1, 2, 5}) {
        for (int i = 0; i < 40; ++i) {
            ScriptedPort port;
            port.pieces.assign(30, {"!"});
            // Only shifts where in the millisecond the read starts: the point.
            std::this_thread::sleep_for(std::chrono::microseconds(phase() % 1000));
            const auto start = Clock::now();
            EXPECT_EQ(ReadUntil(port, "\r", limit), "");
            const auto took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            EXPECT_GE(took, limit) << "limit " << limit << ", read " << i;
        }
    }
}

TEST(ReadUntil, PortFailureReachesTheCaller)
{
    ScriptedPort port;
    port.vanished = true;
    EXPECT_THROW(ReadUntil(port, "\r", 0), PortError);
    EXPECT_THROW(sendCommand(port, "$012", false), PortError);
}

TEST(Exchange, DropsStaleInputWritesOneFrameAndReadsTheReply)
{
    ScriptedPort port;
    port.waiting = "!99\r";  // a late reply to an earlier command
    port.pieces = {{"!01"}, {"0D0600\r"}};
    EXPECT_EQ(Exchange(port, "$012", true), "!010D0600\r");
    EXPECT_EQ(port.written, QByteArrayList{"$012B7\r"});

    ScriptedPort silent;
    EXPECT_EQ(Exchange(silent, "$012", false, 20), "");
    EXPECT_EQ(silent.written, QByteArrayList{"$012\r"});
}

TEST(Exchange, FixedWaitTakesWhateverHasArrived)
{
    ScriptedPort port;
    port.waiting = "!0";
    port.pieces = {{"1\r"}};
    EXPECT_EQ(ReadAfterWait(port, 0), "!0");  // a part of a reply, no waiting on the port
    EXPECT_EQ(port.reads, 1);
    EXPECT_EQ(port.waits, 0);

    ScriptedPort stale;
    stale.waiting = "!99\r";
    EXPECT_EQ(ExchangeAfterWait(stale, "$01M", false, 0), "");
    EXPECT_EQ(stale.written, QByteArrayList{"$01M\r"});
}
