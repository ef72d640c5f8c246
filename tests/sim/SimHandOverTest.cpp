// How a port hands over what the paced line carried: character by
// character, each frame whole once its last character is in, or in chunks
// at each tick of a USB adapter's latency timer; on the manual clock, on a
// pseudo-terminal, and as the bus file and zr6400-sim name them.
#include "link/Link.h"
#include "platform/DevicePort.h"
#include "sim/Bus.h"
#include "sim/BusFile.h"
#include "sim/LineFaults.h"
#include "sim/SimulatedPort.h"
#include "tests/support/SimFixtures.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace sim {
// A hand-over prints by its name in the tests' messages.
inline void PrintTo(const HandOver& h, std::ostream* os) { *os << h.name().toStdString(); }
}  // namespace sim

namespace handover {

using namespace std::chrono;

// What one test line carries at 1200 baud (8.33 ms a character): another
// module's "!02" and, right behind it, module 1's "!016417" to "$01M".
struct Line {
    sim::Bus bus;
    sim::SimulatedPort port{bus};
    nanoseconds ct;
    sim::Bus::Clock::time_point sentAt;

    explicit Line(sim::HandOver handOver)
    {
        bus.setManualClock(true);
        simtest::pace(bus, handOver);
        port.setSettings("1200,n,8,1");
        port.open();
        zr::LineSettings line;
        zr::LineSettings::parse("1200,n,8,1", &line);
        ct = sim::Bus::charTime(line);
        bus.add(std::make_unique<sim::Module>(sim::ModuleSetup{"6417", 1, 1200, false, 0}))
            .addReplyFault(sim::ReplyFault::foreignFirst("$01M", "!02"));
        sentAt = bus.now();
        zr::sendCommand(port, "$01M", false);  // five characters
    }
    // When character i of the line's bytes is in (the character-by-character line).
    nanoseconds inAt(int i) const { return 5 * ct + milliseconds(bus.replyDelayMs()) + (i + 1) * ct; }
    // Each read as the bus moves on 1 ms at a time, with its time in ms from the send.
    std::vector<std::pair<int, QByteArray>> reads(int ms)
    {
        std::vector<std::pair<int, QByteArray>> out;
        for (int t = 1; t <= ms; ++t) {
            bus.advanceMs(1);
            if (const QByteArray got = port.input(); !got.isEmpty())
                out.push_back({t, got});
        }
        return out;
    }
};

const QByteArray kLine = "!02\r!016417\r";

int ceilMs(nanoseconds t) { return int(ceil<milliseconds>(t).count()); }

TEST(HandOver, FramesComeWholeOnceTheirLastCharacterIsIn)
{
    Line l(sim::HandOver::frames());
    // The foreign frame once its CR (character 3) is in, the reply once its
    // own CR (character 11) is.
    const auto reads = l.reads(300);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].second, "!02\r");
    EXPECT_EQ(reads[0].first, ceilMs(l.inAt(3)));
    EXPECT_EQ(reads[1].second, "!016417\r");
    EXPECT_EQ(reads[1].first, ceilMs(l.inAt(11)));
    // The port is told when the next frame will be whole: the manual clock's
    // wait moves straight there.
    Line w(sim::HandOver::frames());
    ASSERT_TRUE(w.port.waitForInput(500));
    EXPECT_EQ(w.port.input(), "!02\r");
    EXPECT_EQ(ceilMs(w.bus.now() - w.sentAt), ceilMs(w.inAt(3)));
    ASSERT_TRUE(w.port.waitForInput(500));
    EXPECT_EQ(w.port.input(), "!016417\r");
    EXPECT_EQ(ceilMs(w.bus.now() - w.sentAt), ceilMs(w.inAt(11)));
}

TEST(HandOver, ChunksComeAtEachTickOfTheLatencyTimer)
{
    for (const int latency : {1, 3, 16}) {
        SCOPED_TRACE(latency);
        Line l(sim::HandOver::chunks(latency));
        // Every character at the first tick at or after it is in; the ticks
        // counted from the hand-over's setting, which was the send's moment.
        std::vector<int> expected;
        for (int i = 0; i < kLine.size(); ++i) {
            const int in = ceilMs(l.inAt(i));
            expected.push_back((in + latency - 1) / latency * latency);
        }
        QByteArray all;
        std::vector<int> at;
        for (const auto& [t, bytes] : l.reads(300)) {
            all += bytes;
            at.insert(at.end(), size_t(bytes.size()), t);
            EXPECT_EQ(t % latency, 0) << "a chunk between two ticks";
        }
        EXPECT_EQ(all, kLine);
        EXPECT_EQ(at, expected);
    }
    // At 16 ms the two frames' CR and the next frame's first character come
    // in one chunk: a chunk ends anywhere in a frame.
    Line l(sim::HandOver::chunks(16));
    bool splitFrame = false;
    for (const auto& [t, bytes] : l.reads(300))
        splitFrame = splitFrame || !bytes.endsWith('\r');
    EXPECT_TRUE(splitFrame);
}

TEST(HandOver, CharactersComeOneAtATimeAsBefore)
{
    Line l(sim::HandOver::characters());
    QByteArray all;
    for (const auto& [t, bytes] : l.reads(300)) {
        EXPECT_EQ(bytes.size(), 1) << "at " << t << " ms";
        EXPECT_EQ(t, ceilMs(l.inAt(int(all.size()))));
        all += bytes;
    }
    EXPECT_EQ(all, kLine);
}

TEST(HandOver, NamedInTheBusFileAndOnTheCommandLine)
{
    const struct {
        const char* text;
        std::optional<sim::HandOver> handOver;
    } names[] = {{"chars", sim::HandOver::characters()}, {"frames", sim::HandOver::frames()},
                 {"chunks:1", sim::HandOver::chunks(1)}, {"chunks:16", sim::HandOver::chunks(16)},
                 {"chunks:0", std::nullopt},             {"chunks:", std::nullopt},
                 {"chunks", std::nullopt},               {"frame", std::nullopt}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.text);
        EXPECT_EQ(sim::HandOver::named(n.text), n.handOver);
        if (n.handOver) {
            EXPECT_EQ(n.handOver->name(), n.text);
        }
    }
    QString error;
    const auto setup = sim::parseBus("6417 1 9600 off ascii\npaced handover=chunks:8\n", &error);
    ASSERT_TRUE(setup) << error.toStdString();
    EXPECT_EQ(setup->paced, sim::HandOver::chunks(8));
    EXPECT_EQ(sim::parseBus("paced\n", &error)->paced, sim::HandOver::characters());
    EXPECT_FALSE(sim::parseBus("6417 1 9600 off ascii\n", &error)->paced);
    for (const char* bad : {"paced handover=bits\n", "paced speed=1\n", "paced\npaced\n"}) {
        EXPECT_FALSE(sim::parseBus(bad, &error)) << bad;
        EXPECT_TRUE(error.startsWith("line ")) << error.toStdString();
    }
    sim::Bus bus;
    sim::populate(bus, *setup);
    EXPECT_TRUE(bus.paced());
    EXPECT_EQ(bus.handOver(), sim::HandOver::chunks(8));
}

// On a pseudo-terminal at 1200 baud the program's port never reads part of
// a frame: each read ends with a frame's CR, however the reads fall.
TEST(HandOver, APseudoTerminalThatHandsFramesOverWhole)
{
    for (const char* how : {"--handover frames", "bus file"}) {
        SCOPED_TRACE(how);
        const bool byFile = QString(how) == "bus file";
        simtest::PtySim pty(QString("6417 1 1200 off ascii foreign=$01M:!02;always\n") +
                                (byFile ? "paced handover=frames\n" : ""),
                            1, byFile ? QStringList{} : QStringList{"--handover", "frames"});
        ASSERT_TRUE(pty.start()) << pty.error().toStdString();
        {
            zr::DevicePort port(pty.dir());
            port.setPortNumber(1);
            port.setSettings("1200,n,8,1");
            port.open();
            for (int round = 0; round < 3; ++round) {
                QElapsedTimer t;
                t.start();
                zr::sendCommand(port, "$01M", false);
                QByteArray got;
                while (!got.endsWith("!016417\r") && !t.hasExpired(zrtest::kGuardMs) &&
                       port.waitForInput(zrtest::kGuardMs)) {
                    const QByteArray read = port.input();
                    EXPECT_TRUE(read.endsWith('\r')) << "a read ended inside a frame: " << read.toStdString();
                    got += read;
                }
                EXPECT_EQ(got, kLine);
            }
            port.close();
        }
        pty.stop();
        EXPECT_EQ(pty.exitCode(), 0);
    }
}

}  // namespace handover
