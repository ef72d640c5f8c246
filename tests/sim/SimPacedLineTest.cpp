// The paced line: frames cross the bus as a serial line carries them, one
// character at a time at the baud rate and one frame after another; on the
// manual clock and on a pseudo-terminal.  And the seeded line's swaps and
// foreign frames of a reply's own form.
#include "link/Link.h"
#include "platform/DevicePort.h"
#include "sim/Bus.h"
#include "sim/LineFaults.h"
#include "sim/SimulatedPort.h"
#include "tests/support/SimFixtures.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;
using sim::Module;
using sim::ModuleSetup;
using sim::ReplyFault;

// When each byte the port got first showed, in whole ms of the bus's time
// after the write; the bus moved on 1 ms at a time, up to `ms`.
struct Arrivals {
    QByteArray bytes;
    std::vector<int> atMs;
};

Arrivals collect(sim::Bus& bus, sim::SimulatedPort& port, int ms)
{
    Arrivals a;
    for (int t = 1; t <= ms; ++t) {
        bus.advanceMs(1);
        const QByteArray got = port.input();
        a.bytes += got;
        a.atMs.insert(a.atMs.end(), size_t(got.size()), t);
    }
    return a;
}

TEST(PacedLine, EachCharacterComesOnceItsTimeOnTheLineHasPassed)
{
    const struct {
        int baud;
        const char* settings;
        int bits;  // per character: start, data, parity, stop
    } cases[] = {{9600, "9600,n,8,1", 10}, {1200, "1200,n,8,1", 10}, {19200, "19200,n,8,2", 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        sim::Bus bus;
        bus.setManualClock(true);
        bus.setPaced(true);
        sim::SimulatedPort port(bus);
        port.setSettings(c.settings);
        port.open();
        bus.add(std::make_unique<Module>(ModuleSetup{"6417", 1, c.baud, false, 0}));
        const nanoseconds ct(std::int64_t(c.bits) * 1'000'000'000 / c.baud);
        zr::LineSettings line;
        ASSERT_TRUE(zr::LineSettings::parse(c.settings, &line));
        EXPECT_EQ(sim::Bus::charTime(line), ct);
        zr::sendCommand(port, "$01M", false);  // five characters
        const Arrivals a = collect(bus, port, 200);
        ASSERT_EQ(a.bytes, "!016417\r");
        // The module hears the frame after its five characters and answers
        // the bus's delay later; character i is in once i + 1 characters'
        // time has passed from there.
        const nanoseconds start = 5 * ct + milliseconds(bus.replyDelayMs());
        for (int i = 0; i < a.bytes.size(); ++i) {
            const nanoseconds in = start + (i + 1) * ct;
            const int expected = int(ceil<milliseconds>(in).count());
            EXPECT_EQ(a.atMs[size_t(i)], expected) << "character " << i;
        }
    }
}

TEST(PacedLine, OneFrameAtATimeAndTheFrameBehindComesOnlyAfterIt)
{
    sim::Bus bus;
    bus.setManualClock(true);
    bus.setPaced(true);
    sim::SimulatedPort port(bus);
    port.setSettings("1200,n,8,1");  // 8.33 ms a character
    port.open();
    Module& one = bus.add(std::make_unique<Module>(ModuleSetup{"6417", 1, 1200, false, 0}));
    bus.add(std::make_unique<Module>(ModuleSetup{"6417", 2, 1200, false, 0}));
    one.addReplyFault(ReplyFault::foreignFirst("$01M", "!02"));

    // Another module's frame first: it is whole a character's time before
    // the reply's first character.
    zr::sendCommand(port, "$01M", false);
    const Arrivals a = collect(bus, port, 400);
    ASSERT_EQ(a.bytes, "!02\r!016417\r");
    EXPECT_LT(a.atMs[3], a.atMs[4]) << "the frame behind the foreign one came in the same read";
    EXPECT_GE(a.atMs[4] - a.atMs[3], 8);

    // Two frames in one write, each module answering its own: the second
    // reply waits until the first has crossed the line.
    port.output("$01M\r$02M\r");
    const Arrivals b = collect(bus, port, 400);
    ASSERT_EQ(b.bytes, "!016417\r!026417\r");
    EXPECT_GE(b.atMs[8] - b.atMs[7], 8);
    // The bytes that came in one step of 1 ms: never more than one
    // character at 1200 baud.
    for (size_t i = 1; i < b.atMs.size(); ++i)
        EXPECT_NE(b.atMs[i], b.atMs[i - 1]) << i;

    // A late reader gets both frames in one read.
    one.addReplyFault(ReplyFault::foreignFirst("$01M", "!02"));
    zr::sendCommand(port, "$01M", false);
    bus.advanceMs(400);
    EXPECT_EQ(port.input(), "!02\r!016417\r");
}

TEST(PacedLine, OffTheRepliesComeWholeAsBefore)
{
    sim::Bus bus;
    bus.setManualClock(true);
    sim::SimulatedPort port(bus);
    port.open();
    bus.add(std::make_unique<Module>(ModuleSetup{"6417", 1, 9600, false, 0}));
    zr::sendCommand(port, "$01M", false);
    const Arrivals a = collect(bus, port, 50);
    ASSERT_EQ(a.bytes, "!016417\r");
    EXPECT_EQ(a.atMs.front(), bus.replyDelayMs());
    EXPECT_EQ(a.atMs.back(), bus.replyDelayMs());
}

TEST(PacedLine, APacedPseudoTerminalTakesEachFramesTimeOnTheLine)
{
    // At 1200 baud the command (5 characters) and the reply (8) take 108 ms
    // on the line: the whole reply is never in sooner, however fast the
    // machine, and the foreign frame comes whole ahead of it.
    simtest::PtySim pty("6417 1 1200 off ascii foreign=$01M:!02\n", 1, {"--paced"});
    ASSERT_TRUE(pty.start()) << pty.error().toStdString();
    {
        zr::DevicePort port(pty.dir());
        port.setPortNumber(1);
        port.setSettings("1200,n,8,1");
        port.open();
        QElapsedTimer t;
        t.start();
        zr::sendCommand(port, "$01M", false);
        QByteArray got;
        while (!got.endsWith("!016417\r") && !t.hasExpired(zrtest::kGuardMs) && port.waitForInput(zrtest::kGuardMs))
            got += port.input();
        EXPECT_EQ(got, "!02\r!016417\r");
        EXPECT_GE(t.elapsed(), 13 * 1000 * 10 / 1200 - 2);
        port.close();
    }
    pty.stop();
    EXPECT_EQ(pty.exitCode(), 0);
}

TEST(PacedLine, ForeignFrameOfTheRepliesForm)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum ? "checksum on" : "checksum off");
        for (const char* text : {"!02", "!44", ">+07.000", "!01400600", "!0AFF00", "?01"}) {
            SCOPED_TRACE(text);
            const QByteArray reply = sim::frameOf(text, checksum);
            for (std::uint32_t pick : {0u, 1u, 77u, 0xFFFFFFFFu}) {
                const QByteArray other = sim::foreignOfForm(reply, checksum, pick);
                ASSERT_EQ(other.size(), reply.size());
                EXPECT_NE(other, reply);
                EXPECT_EQ(other[0], reply[0]);
                const QString otherText = QString::fromLatin1(other.chopped(checksum ? 3 : 1));
                EXPECT_EQ(sim::frameOf(otherText, checksum), other) << "framed as the module frames its own";
                for (qsizetype i = 1; i < otherText.size(); ++i) {
                    const QChar was = QChar(text[i]);
                    const QChar is = otherText[i];
                    if (was.isDigit())
                        EXPECT_TRUE(is.isDigit() && is != was) << i;
                    else if (was >= 'A' && was <= 'F')
                        EXPECT_TRUE(is >= 'A' && is <= 'F' && is != was) << i;
                    else
                        EXPECT_EQ(is, was) << i;
                }
            }
        }
    }
    EXPECT_TRUE(sim::foreignOfForm("!\r", false, 3).isEmpty()) << "nothing to change";
    EXPECT_TRUE(sim::foreignOfForm(QByteArray("\x01\x46\x30\x00\xF4\x0D", 6), false, 3).isEmpty());
}

TEST(PacedLine, SeededSwapsAndForeignFramesAsTheSeedSays)
{
    const auto run = [](std::uint32_t seed) {
        sim::Bus bus;
        bus.setManualClock(true);
        bus.setPaced(true);
        sim::SimulatedPort port(bus);
        port.open();
        bus.add(std::make_unique<Module>(ModuleSetup{"6417", 1, 9600, true, 0}));
        sim::SeededLine line;
        line.seed = seed;
        line.swapEvery = 4;
        line.foreignEvery = 5;
        bus.setSeededLine(line);
        QByteArray all;
        for (int i = 0; i < 40; ++i) {
            zr::sendCommand(port, i % 2 ? "$01M" : "$012", true);
            bus.advanceMs(60);
            all += port.input();
        }
        return std::make_pair(all, bus.lineLog());
    };
    const auto [bytes, log] = run(11);
    EXPECT_EQ(run(11).first, bytes) << "the same seed, the same line";
    EXPECT_NE(run(12).first, bytes);
    ASSERT_EQ(log.size(), 40u);
    for (int block = 0; block < 8; ++block) {
        int foreign = 0;
        for (int i = block * 5; i < block * 5 + 5; ++i) {
            const sim::LineRecord& r = log[size_t(i)];
            if (r.foreign.isEmpty())
                continue;
            ++foreign;
            EXPECT_TRUE(r.reply.startsWith(r.foreign)) << i;
            EXPECT_EQ(r.foreign.size() * 2, r.reply.size()) << "of the reply's own form: " << i;
        }
        EXPECT_EQ(foreign, 1) << block;
    }
    for (int block = 0; block < 10; ++block) {
        int held = 0;
        for (int i = block * 4; i < block * 4 + 4; ++i)
            held += log[size_t(i)].held;
        EXPECT_EQ(held, 1) << block;
    }
    // A swapped reply comes right behind the module's next one, each
    // reply whole and one after another on the line.
    QByteArray expected, held;
    for (const sim::LineRecord& r : log) {
        if (r.held) {
            held += r.reply;  // two held in a row both follow the next reply
            continue;
        }
        expected += r.reply + held;
        held.clear();
    }
    EXPECT_EQ(bytes.toStdString(), expected.toStdString());
}

}  // namespace
