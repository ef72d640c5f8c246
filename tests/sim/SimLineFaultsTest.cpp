// What the line does to a reply, per command and for the whole line: lost,
// late in order, passed by the next reply, another module's frame first, and
// the seeded line; from the tests' knobs and from the bus file.
#include "link/Link.h"
#include "sim/Bus.h"
#include "sim/BusFile.h"
#include "sim/LineFaults.h"
#include "sim/SimulatedPort.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using sim::Module;
using sim::ModuleSetup;
using sim::ReplyFault;

// A bus on the manual clock: replies come only as the test moves the time.
class SimLineFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus.setManualClock(true);
        port.open();
    }
    Module& plain(int address = 1, bool checksum = false)
    {
        return bus.add(std::make_unique<Module>(ModuleSetup{"6417", address, 9600, checksum, 0}));
    }
    void send(const QString& text, bool checksum = false) { zr::sendCommand(port, text, checksum); }
    // What has fallen due once the bus's time has moved on by `ms`.
    QByteArray after(int ms)
    {
        bus.advanceMs(ms);
        return port.input();
    }

    sim::Bus bus;
    sim::SimulatedPort port{bus};
};

TEST_F(SimLineFaults, ALostReplyIsLostOnceAndTheModuleStillActs)
{
    Module& m = plain();
    m.setInit(true);
    m.addReplyFault(ReplyFault::lose("$01P*"));
    m.addReplyFault(ReplyFault::lose("%01*"));
    send("$01P1");  // no Modbus in this model: refused, and the refusal lost
    EXPECT_EQ(after(1000), "");
    send("$01P0");
    EXPECT_EQ(after(1000), "!01\r") << "once only";

    send("%010A000700");  // address 0A, 19200: stored, the acknowledgement lost
    EXPECT_EQ(after(1000), "");
    EXPECT_EQ(m.address(), 0x0A);
    EXPECT_EQ(m.baud(), 19200);
    send("$0A2");
    EXPECT_EQ(after(10), "!0A000700\r");
    EXPECT_EQ(m.replyFaultsLeft(), 0);

    // Every time: a command that never answers.
    m.addReplyFault(ReplyFault::lose("$0AM", 0));
    for (int i = 0; i < 3; ++i) {
        send("$0AM");
        EXPECT_EQ(after(1000), "");
    }
    EXPECT_EQ(m.replyFaultsLeft(), 1);
}

TEST_F(SimLineFaults, ALateReplyHoldsBackTheModulesRepliesAfterItButNoOtherModules)
{
    plain(1).addReplyFault(ReplyFault::late("$01M", 1700));
    plain(2);
    send("$01M");
    EXPECT_EQ(after(500), "");
    send("$01P");  // the module answers in order
    send("$02P");  // another module is not held back
    EXPECT_EQ(after(10), "!020\r");
    EXPECT_EQ(after(1180), "");
    EXPECT_EQ(after(10), "!016417\r!010\r");
    send("$01P");  // once only
    EXPECT_EQ(after(10), "!010\r");
}

TEST_F(SimLineFaults, TheNextReplyFirstUntilItHasGoneOutOrByTheClock)
{
    Module& m = plain();
    // Held until the next reply has gone out; a command refused in silence
    // (a frame of another address) does not release it.
    m.addReplyFault(ReplyFault::nextFirst("$01M"));
    send("$01M");
    EXPECT_EQ(after(5000), "");
    send("$02P");
    EXPECT_EQ(after(5000), "");
    send("$01P");
    EXPECT_EQ(after(10), "!010\r!016417\r");

    // By the clock: the replies after it do not wait for it.
    m.addReplyFault(ReplyFault::nextFirst("$01M", 1200));
    send("$01M");
    EXPECT_EQ(after(500), "");
    send("$01P");
    EXPECT_EQ(after(10), "!010\r");
    EXPECT_EQ(after(680), "");
    EXPECT_EQ(after(10), "!016417\r");
    // By the clock also where no next command comes.
    m.addReplyFault(ReplyFault::nextFirst("$01M", 300));
    send("$01M");
    EXPECT_EQ(after(290), "");
    EXPECT_EQ(after(10), "!016417\r");
}

TEST_F(SimLineFaults, AnotherModulesFrameFirstFramedAsTheModuleFramesItsOwn)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum ? "checksum on" : "checksum off");
        sim::Bus b;
        sim::SimulatedPort p{b};
        p.open();
        Module& m = b.add(std::make_unique<Module>(ModuleSetup{"6417", 1, 9600, checksum, 0}));
        m.addReplyFault(ReplyFault::foreignFirst("$01*", "!02+03.000", 2));
        const auto framed = [checksum](const QString& t) { return QString::fromLatin1(sim::frameOf(t, checksum)); };
        EXPECT_EQ(zr::Exchange(p, "$01P", checksum, 100), framed("!02+03.000") + framed("!010"));
        EXPECT_EQ(zr::Exchange(p, "$01M", checksum, 100), framed("!02+03.000") + framed("!016417"));
        EXPECT_EQ(zr::Exchange(p, "$01P", checksum, 100), framed("!010"));
    }
}

TEST_F(SimLineFaults, NamesAndKindsOfOneReply)
{
    EXPECT_TRUE(sim::namesCommand("$01P0", "$01P0"));
    EXPECT_FALSE(sim::namesCommand("$01P0", "$01P"));
    EXPECT_TRUE(sim::namesCommand("$016*", "$0161"));
    EXPECT_TRUE(sim::namesCommand("$016*", "$016"));
    EXPECT_FALSE(sim::namesCommand("$016*", "$01P"));

    // One fault of each kind a reply, the first added that names it; a
    // foreign frame and lateness together.
    Module& m = plain();
    m.addReplyFault(ReplyFault::foreignFirst("$01M", "!02"));
    m.addReplyFault(ReplyFault::foreignFirst("$01*", "!03"));
    m.addReplyFault(ReplyFault::late("$01M", 400));
    send("$01M");
    EXPECT_EQ(after(399), "");
    EXPECT_EQ(after(1), "!02\r!016417\r");
    send("$01M");
    EXPECT_EQ(after(10), "!03\r!016417\r");
    EXPECT_EQ(m.replyFaultsLeft(), 0);
}

// A fault may let replies to its command pass first, counted whether another
// fault took them or not: here the second and third names are lost, the
// fourth late.
TEST_F(SimLineFaults, AFaultLetsRepliesPassFirst)
{
    Module& m = plain();
    ReplyFault lost = ReplyFault::lose("$01M", 2);
    lost.after = 1;
    ReplyFault late = ReplyFault::late("$01M", 300);
    late.after = 3;
    m.addReplyFault(lost);
    m.addReplyFault(late);
    const QByteArray name = "!016417\r";
    const struct {
        QByteArray within10, by300;
    } names[] = {{name, ""}, {"", ""}, {"", ""}, {"", name}, {name, ""}};
    for (const auto& n : names) {
        send("$01M");
        EXPECT_EQ(after(10), n.within10);
        EXPECT_EQ(after(290), n.by300);
    }
    EXPECT_EQ(m.replyFaultsLeft(), 0);
}

TEST_F(SimLineFaults, TheLineLogTellsWhatBecameOfEachReply)
{
    Module& m = plain();
    m.addReplyFault(ReplyFault::lose("$01P"));
    m.addReplyFault(ReplyFault::late("$01M", 900));
    m.addReplyFault(ReplyFault::nextFirst("$012"));
    send("$01P");
    send("$01M");
    send("$012");
    send("$01P");
    after(2000);
    const std::vector<sim::LineRecord> log = bus.lineLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].command, "$01P");
    EXPECT_TRUE(log[0].lost);
    EXPECT_EQ(log[1].command, "$01M");
    EXPECT_EQ(log[1].delayMs, 900);
    EXPECT_EQ(log[1].reply, "!016417\r");
    EXPECT_EQ(log[2].command, "$012");
    EXPECT_TRUE(log[2].held);
    EXPECT_EQ(log[2].delayMs, 900) << "held until the next reply, which waits for the late one";
    EXPECT_EQ(log[3].command, "$01P");
    EXPECT_FALSE(log[3].lost || log[3].held);
    EXPECT_EQ(log[3].address, 1);
}

// The replies' fates on a seeded line, as "L" (lost), "D<ms>" (late) or ".".
QStringList fates(const sim::SeededLine& line, int replies)
{
    sim::Bus bus;
    bus.setManualClock(true);
    sim::SimulatedPort port{bus};
    port.open();
    bus.add("6417", 1);
    bus.setSeededLine(line);
    for (int i = 0; i < replies; ++i) {
        zr::sendCommand(port, "$01P", false);
        bus.advanceMs(10000);  // every late reply has come before the next command
        port.input();
    }
    QStringList out;
    for (const sim::LineRecord& r : bus.lineLog())
        out << (r.lost ? QString("L") : r.delayMs > 2 ? QString("D%1").arg(r.delayMs) : QString("."));
    return out;
}

TEST(SimSeededLine, OneReplyInEachLostOrLateAsTheSeedSays)
{
    const sim::SeededLine line{7, 5, 10, 600, 2000, true};
    const QStringList a = fates(line, 200);
    ASSERT_EQ(a.size(), 200);
    EXPECT_EQ(fates(line, 200), a) << "the same seed, the same line";
    sim::SeededLine other = line;
    other.seed = 8;
    EXPECT_NE(fates(other, 200), a);

    // One lost in each five replies; one late in each ten, but where the
    // lost one falls on it.
    std::set<int> delays;
    for (int block = 0; block < 40; ++block)
        EXPECT_EQ(a.mid(block * 5, 5).count("L"), 1) << block;
    for (int block = 0; block < 20; ++block) {
        const QStringList ten = a.mid(block * 10, 10);
        int late = 0;
        for (const QString& f : ten)
            if (f.startsWith('D')) {
                ++late;
                const int ms = f.mid(1).toInt();
                EXPECT_GE(ms, 600);
                EXPECT_LE(ms, 2000);
                delays.insert(ms);
            }
        EXPECT_LE(late, 1) << block;
    }
    EXPECT_GT(delays.size(), 10u) << "the delays spread over the range";

    // Without a line nothing is lost or late.
    const QStringList none = fates(sim::SeededLine{7, 0, 0, 0, 0, true}, 20);
    EXPECT_EQ(none.count("."), 20);
}

TEST(SimSeededLine, ALateReplyHoldsBackItsModuleOrLetsItPass)
{
    for (const bool inOrder : {true, false}) {
        SCOPED_TRACE(inOrder ? "in order" : "free");
        sim::Bus bus;
        bus.setManualClock(true);
        sim::SimulatedPort port{bus};
        port.open();
        bus.add("6417", 1);
        // Every reply late by exactly 1000 ms.
        bus.setSeededLine(sim::SeededLine{1, 0, 1, 1000, 1000, inOrder});
        zr::sendCommand(port, "$01M", false);
        bus.advanceMs(500);
        bus.setSeededLine(std::nullopt);
        zr::sendCommand(port, "$01P", false);
        bus.advanceMs(10);
        EXPECT_EQ(port.input(), inOrder ? QByteArray() : QByteArray("!010\r"));
        bus.advanceMs(490);
        EXPECT_EQ(port.input(), inOrder ? QByteArray("!016417\r!010\r") : QByteArray("!016417\r"));
    }
}

TEST(SimBusFileFaults, ReadsTheFaultsOfEachCommandAndTheSeededLine)
{
    QString error;
    const auto setup = sim::parseBus("6417 1 9600 off ascii lose=$01P0 lateby=$018:1700 nextfirst=@01RH\n"
                                    "6412 2 9600 on ascii nextfirst=@02RH:1200 foreign=$026:!02+03.000;always "
                                    "lose=#02+05.000;3  # a comment\n"
                                    "line seed=42 lose=5 delay=10 by=600..2000 order=free\n",
                                    &error);
    ASSERT_TRUE(setup) << error.toStdString();
    ASSERT_EQ(setup->modules.size(), 2u);
    const std::vector<ReplyFault>& a = setup->modules[0].faults;
    ASSERT_EQ(a.size(), 3u);
    EXPECT_TRUE(a[0].kind == ReplyFault::Kind::Lose && a[0].command == "$01P0" && a[0].times == 1);
    EXPECT_TRUE(a[1].kind == ReplyFault::Kind::Late && a[1].command == "$018" && a[1].ms == 1700);
    EXPECT_TRUE(a[2].kind == ReplyFault::Kind::NextFirst && a[2].command == "@01RH" && a[2].ms == 0);
    const std::vector<ReplyFault>& b = setup->modules[1].faults;
    ASSERT_EQ(b.size(), 3u);
    EXPECT_TRUE(b[0].kind == ReplyFault::Kind::NextFirst && b[0].ms == 1200);
    EXPECT_TRUE(b[1].kind == ReplyFault::Kind::ForeignFirst && b[1].command == "$026" &&
                b[1].foreign == "!02+03.000" && b[1].times == 0);
    EXPECT_TRUE(b[2].kind == ReplyFault::Kind::Lose && b[2].command == "#02+05.000" && b[2].times == 3);
    ASSERT_TRUE(setup->line);
    EXPECT_EQ(setup->line->seed, 42u);
    EXPECT_EQ(setup->line->loseEvery, 5);
    EXPECT_EQ(setup->line->delayEvery, 10);
    EXPECT_EQ(setup->line->minMs, 600);
    EXPECT_EQ(setup->line->maxMs, 2000);
    EXPECT_FALSE(setup->line->inOrder);

    // The modules take their faults, the bus its line.
    sim::Bus bus;
    sim::populate(bus, *setup);
    EXPECT_EQ(bus.module(1)->replyFaultsLeft(), 3);
    EXPECT_EQ(bus.module(2)->replyFaultsLeft(ReplyFault::Kind::ForeignFirst), 1);
    ASSERT_TRUE(bus.seededLine());
    EXPECT_EQ(bus.seededLine()->seed, 42u);
    // Without a line entry, none; the old entry list reads the modules alone.
    EXPECT_FALSE(sim::parseBus("6417 1 9600 off ascii\n", &error)->line);
    EXPECT_EQ(sim::parseBusText("6417 1 9600 off ascii\nline seed=1 lose=5\n", &error)->size(), 1u);
}

TEST(SimBusFileFaults, RefusesFaultsAndLinesItCannotRead)
{
    for (const char* text : {
             "6417 1 9600 off ascii lose=\n",
             "6417 1 9600 off ascii lose=*\n",
             "6417 1 9600 off ascii lose=$01P0:5\n",
             "6417 1 9600 off ascii lateby=$018\n",
             "6417 1 9600 off ascii lateby=$018:0\n",
             "6417 1 9600 off ascii lateby=$018:soon\n",
             "6417 1 9600 off ascii nextfirst=$018:-1\n",
             "6417 1 9600 off ascii foreign=$016\n",
             "6417 1 9600 off ascii lose=$016;never\n",
             "6417 1 9600 off ascii lose=$016;0\n",
             "line lose=5\n",                    // no seed
             "line seed=1 delay=10\n",           // late by how much?
             "line seed=1 delay=10 by=900..600\n",
             "line seed=1 lose=0\n",
             "line seed=1 order=any\n",
             "line seed=1\nline seed=2\n",
         }) {
        QString error;
        EXPECT_FALSE(sim::parseBus(text, &error)) << text;
        EXPECT_TRUE(error.startsWith("line ")) << error.toStdString();
    }
}

TEST(SimBusFileFaults, FileFaultsActOnTheBus)
{
    QString error;
    sim::Bus bus;
    bus.setManualClock(true);
    const auto setup = sim::parseBus("6417 1 9600 off ascii lose=$01M nextfirst=$01P\n", &error);
    ASSERT_TRUE(setup) << error.toStdString();
    sim::populate(bus, *setup);
    sim::SimulatedPort port{bus};
    port.open();
    zr::sendCommand(port, "$01M", false);
    zr::sendCommand(port, "$01P", false);
    zr::sendCommand(port, "$01M", false);
    bus.advanceMs(10);
    EXPECT_EQ(port.input(), "!016417\r!010\r");
}

}  // namespace
