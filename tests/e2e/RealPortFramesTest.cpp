// Frames judged as a real port hands them over: each frame whole once its
// last character is in (a receive buffer, a USB adapter), or in chunks after
// an adapter's latency.  Another device's frame right before a reply, a reply
// late within the bound right before another command's, a reply later than
// the bound where the command asked then loses its own, and a state read's
// own late reply after the user's write: no lamp or box shows what the
// module did not send for its command, and no click writes from it.  Two
// cases leave a value shown for a moment, never written: the first frame of
// another device on a line that has carried none in this opening (a clean
// line is not read on), until the next exchange meets the module's own
// frame right behind it; and a reply later than the bound that comes where
// the command then asked loses its own, until that command is read again.  On the
// simulated port (the bus's manual clock) and on a paced pseudo-terminal
// through the program's own port layer, checksum off and on.
#include "sim/AlarmModule.h"
#include "sim/AnalogModule.h"
#include "sim/DigitalModule.h"
#include "link/LineRecord.h"
#include "tests/e2e/RealPortBench.h"

#include <QRegularExpression>
#include <QTabWidget>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>

namespace realframes {

using realport::Bench;
using realport::kLimitMs;
using realport::Late;
using realport::LateBehind;
using realport::OnPty;
using realport::OnSim;
using realport::Wrong;
using realport::bits;
using realport::lampsOf;
using realport::sentStartingWith;
using realport::names;
using realport::showList;

const char* checksumName(bool on) { return on ? "checksum on" : "checksum off"; }

const sim::HandOver kWholeAndChunks[] = {sim::HandOver::frames(), sim::HandOver::chunks(1), sim::HandOver::chunks(3),
                                         sim::HandOver::chunks(4), sim::HandOver::chunks(16)};
const sim::HandOver kOnPty[] = {sim::HandOver::frames(), sim::HandOver::chunks(16)};

// The same flow on the simulated port and on a pseudo-terminal: the module
// goes on the line's bus, then the line starts, then the bench opens its
// dialog.
struct Line {
    std::optional<OnSim> sim;
    std::optional<OnPty> pty;

    // `throughBridge`: a pseudo-terminal reached through a bridge (OnPty),
    // the unknown hand-over.
    Line(bool onPty, sim::HandOver h, bool throughBridge = false)
    {
        if (onPty)
            pty.emplace(h, throughBridge);
        else
            sim.emplace(h);
    }
    sim::Bus& bus() { return sim ? sim->bus : pty->pty.bus(); }
    sim::Module& add(const QString& model, bool checksum)
    {
        return sim ? sim->add({model, 1, 9600, checksum, 0}) : pty->add({model, 1, 9600, checksum, 0});
    }
    bool start()
    {
        if (sim)
            return true;
        QString error;
        const bool ok = pty->start(&error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }
    Bench& bench() { return sim ? sim->bench : *pty->bench; }
    // How far a pseudo-terminal's serving thread fell behind the line it
    // models, in microseconds: the longest it took a command after the
    // program wrote it, and handed a frame over after it fell due.  0 on
    // the simulated port, whose clock waits for the program.
    std::int64_t simLateUs() const
    {
        if (!pty)
            return 0;
        const std::vector<sim::Bus::Clock::time_point> heard = pty->pty.server().heardAt();
        const std::vector<realport::Notes::Sent>& sent = pty->bench->notes.sent;
        std::int64_t took = 0;
        for (std::size_t i = 0; i < heard.size() && i < sent.size(); ++i)
            took = std::max<std::int64_t>(
                took, std::chrono::duration_cast<std::chrono::microseconds>(heard[i] - sent[i].at).count());
        return took + pty->pty.server().longestLateUs();
    }
    // After the run: the module may be looked at.
    void finish()
    {
        if (pty)
            pty->finish();
    }
};

QString where(bool onPty, sim::HandOver h, bool checksum, bool bridge = false)
{
    return QString("%1, %2, %3")
        .arg(bridge ? "pseudo-terminal through a bridge" : onPty ? "pseudo-terminal" : "simulated port", h.name(),
             checksumName(checksum));
}

// Whether, at a look, the exchange that met `command`'s first frame from
// frame `from` on is still the last: the next frame has not gone out, so
// nothing has read what came right behind its reply.
bool noExchangeSince(const Bench& b, const QString& command, std::size_t from = 0)
{
    for (std::size_t i = from; i < b.notes.sent.size(); ++i)
        if (b.notes.sent[i].body == command)
            return b.notes.sent.size() <= i + 1;
    return true;
}

// On a pseudo-terminal the simulator's serving thread runs when the machine
// lets it.  A frame right behind the value last taken is due before the next
// command goes out, and that command and a reply take at least 9 characters
// on the line (8.6 ms at 9600) before a reply could come: a run in which the
// simulator took a command or handed a frame over later than that judges the
// simulator, not the program, where it shows something wrong, and runs
// again (three runs at most).
constexpr std::int64_t kSimMayLateUs = 9 * 1042;

// Runs `once` (a run on a fresh line) until it ends judged: it returns why
// a run that saw something wrong did not judge the program, else nothing.
void judgedRun(const std::function<QString(bool lastRun)>& once)
{
    for (int run = 1; run <= 3; ++run) {
        const QString notJudged = once(run == 3);
        if (notJudged.isEmpty())
            return;
        std::printf("%s: the run goes again\n", qPrintable(notJudged));
    }
}

// Why a run that saw something wrong, not its last, judged the simulator.
QString simulatorFellBehind(const Line& line, bool sawWrong, bool lastRun)
{
    const std::int64_t lateUs = line.simLateUs();
    if (!sawWrong || lastRun || lateUs <= kSimMayLateUs)
        return {};
    return QString("the simulator fell %1 us behind the line").arg(lateUs);
}

// ---------------------------------------------------------------------------
// The digital state: another module's acknowledgement of the state's form
// right before the 6466's own state, in the first two passes; a click on DO3
// in the fourth.  The first, on a clean line, shows until the next state
// read meets the module's own state right behind it.

QString foreignBeforeTheState(bool onPty, sim::HandOver h, bool checksum, bool bridge, bool lastRun);

void checkForeignBeforeTheState(bool onPty, sim::HandOver h, bool checksum, bool bridge = false)
{
    judgedRun([&](bool lastRun) { return foreignBeforeTheState(onPty, h, checksum, bridge, lastRun); });
}

QString foreignBeforeTheState(bool onPty, sim::HandOver h, bool checksum, bool bridge, bool lastRun)
{
    SCOPED_TRACE(where(onPty, h, checksum, bridge).toStdString());
    Line line(onPty, h, bridge);
    auto& m = dynamic_cast<sim::DigitalModule&>(line.add("6466", checksum));
    m.setInputs(0x00);
    m.setOutputState(0x44);
    m.addReplyFault(sim::ReplyFault::foreignFirst("$016", "!02", 2));
    if (!line.start())
        return {};
    Bench& b = line.bench();
    EXPECT_TRUE(b.open(m));
    if (!b.dlg)
        return {};
    const QStringList lamps = names("imgDOled", 8);
    const QStringList allowed{bits(0x44, 8), bits(0x4C, 8), bits(0, 8)};
    Wrong wrong;
    b.look = [&](const char* when) {
        const QString l = lampsOf(*b.dlg, lamps);
        if (!allowed.contains(l) && !(l == bits(0x02, 8) && noExchangeSince(b, "$016")))
            wrong.note(QString("the lamps showed %1 (%2)").arg(l, when));
    };
    bool clicked = false;
    // Two passes once the click was taken.
    realport::clickInPass(b, 4, "imgDOled(3)", 2, clicked);
    b.runLoop({"cmdDILOOPstop", "$016", 40, true});
    const QStringList writes = sentStartingWith(b, "@01");
    line.finish();
    const bool right = wrong.seen.isEmpty() && (writes.isEmpty() || writes == QStringList{"@014C"});
    if (QString notJudged = simulatorFellBehind(line, !right, lastRun); !notJudged.isEmpty())
        return notJudged;
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString() << "; the module holds "
                                      << bits(0x44, 8).toStdString() << "; the simulator fell " << line.simLateUs()
                                      << " us behind";
    // The module's outputs with DO3 on.  In real time a machine too slow for
    // a read's limit leaves the outputs unknown at the click, which then
    // writes nothing.
    if (onPty && writes.isEmpty())
        return {};
    EXPECT_EQ(writes, QStringList{"@014C"});
    EXPECT_EQ(m.outputState(), 0x4C);
    return {};
}

TEST(RealPortFrames, AnotherModulesFrameRightBeforeTheStateIsNeverTheState)
{
    for (const sim::HandOver h : kWholeAndChunks)
        for (const bool checksum : {false, true})
            checkForeignBeforeTheState(false, h, checksum);
}

TEST(RealPortFramesPty, AnotherModulesFrameRightBeforeTheStateIsNeverTheState)
{
    for (const sim::HandOver h : kOnPty)
        for (const bool checksum : {false, true})
            checkForeignBeforeTheState(true, h, checksum);
}

// ---------------------------------------------------------------------------
// The analog readings: channel k reads (k + 1) * 1.111 V, each told from the
// others; a box shows its own channel's reading or no reading at all.

// `mayShow(k, box)`: another reading box k may show at this look.
void watchReadings(Bench& b, Wrong& wrong, std::function<bool(int, const QString&)> mayShow = {})
{
    b.look = [&b, &wrong, mayShow](const char* when) {
        for (int k = 0; k < 8; ++k) {
            const QString box = dlgtest::textOf(*b.dlg, QString("AI(%1)").arg(k));
            const QString own = QString::asprintf("%+07.3f", (k + 1) * 1.111);
            static const QRegularExpression reading("[+-][0-9]");
            if (box.contains(reading) && !box.startsWith(own) && !(mayShow && mayShow(k, box)))
                wrong.note(QString("AI(%1) showed %2 (its own: %3; %4)").arg(k).arg(box, own, when));
        }
    };
}

sim::AnalogModule& add6417(Line& line, bool checksum)
{
    auto& m = dynamic_cast<sim::AnalogModule&>(line.add("6417", checksum));
    for (int k = 0; k < m.channels(); ++k)
        m.setReading(k, (k + 1) * 1.111);
    return m;
}

// Another module's reading (">+07.000") right before channel 1's, twice.
// The first, on a clean line, may show until the next read meets channel
// 1's own reading right behind it.
QString foreignReading(bool onPty, sim::HandOver h, bool checksum, bool bridge, bool lastRun);

void checkForeignReading(bool onPty, sim::HandOver h, bool checksum, bool bridge = false)
{
    judgedRun([&](bool lastRun) { return foreignReading(onPty, h, checksum, bridge, lastRun); });
}

QString foreignReading(bool onPty, sim::HandOver h, bool checksum, bool bridge, bool lastRun)
{
    SCOPED_TRACE(where(onPty, h, checksum, bridge).toStdString());
    Line line(onPty, h, bridge);
    auto& m = add6417(line, checksum);
    m.addReplyFault(sim::ReplyFault::foreignFirst("#011", ">+07.000", 2));
    if (!line.start())
        return {};
    Bench& b = line.bench();
    EXPECT_TRUE(b.open(m));
    if (!b.dlg)
        return {};
    Wrong wrong;
    watchReadings(b, wrong, [&b](int k, const QString& box) {
        return k == 1 && box.startsWith("+07.000") && noExchangeSince(b, "#011");
    });
    b.runLoop({"cmdAILOOPstop", "#010", 4});
    const QString one = dlgtest::textOf(*b.dlg, "AI(1)");
    line.finish();
    if (QString notJudged = simulatorFellBehind(line, !wrong.seen.isEmpty(), lastRun); !notJudged.isEmpty())
        return notJudged;
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString() << "; the simulator fell " << line.simLateUs()
                                      << " us behind";
    // Channel 1's own reading, asked again (in real time, unless the
    // machine was too slow for the last read's limit).
    if (!onPty) {
        EXPECT_TRUE(one.startsWith("+02.222")) << one.toStdString();
    }
    return {};
}

TEST(RealPortFrames, AnotherModulesReadingRightBeforeAChannelsIsNeverShown)
{
    for (const sim::HandOver h : kWholeAndChunks)
        for (const bool checksum : {false, true})
            checkForeignReading(false, h, checksum);
}

TEST(RealPortFramesPty, AnotherModulesReadingRightBeforeAChannelsIsNeverShown)
{
    for (const sim::HandOver h : kOnPty)
        for (const bool checksum : {false, true})
            checkForeignReading(true, h, checksum);
}

// A network serial server or bridge handing the far line over in 1, 4 and
// 16 ms packets: the port cannot tell its hand-over (the unknown one, 16
// ms, paced), and the same flows hold as on the other lines: another
// module's frame before the state or channel 1's reading lights no lamp,
// fills no box and starts no write (but for the first on a clean line,
// until the next exchange meets the module's own frame behind it).
const sim::HandOver kThroughBridge[] = {sim::HandOver::chunks(1), sim::HandOver::chunks(4),
                                        sim::HandOver::chunks(16)};

TEST(RealPortFramesBridge, AnotherModulesFrameRightBeforeTheStateIsNeverTheState)
{
    for (const sim::HandOver h : kThroughBridge)
        checkForeignBeforeTheState(true, h, false, true);
}

TEST(RealPortFramesBridge, AnotherModulesReadingRightBeforeAChannelsIsNeverShown)
{
    for (const sim::HandOver h : kThroughBridge)
        checkForeignReading(true, h, false, true);
}

// A reply late by `how`: its frame right before (or in place of) another
// channel's reply.  On a pseudo-terminal a run that saw something wrong
// while the simulator fell behind goes again (as above).
QString lateReading(bool onPty, sim::HandOver h, bool checksum, const Late& how, bool lastRun);

void checkLateReading(bool onPty, sim::HandOver h, bool checksum, const Late& how)
{
    judgedRun([&](bool lastRun) { return lateReading(onPty, h, checksum, how, lastRun); });
}

QString lateReading(bool onPty, sim::HandOver h, bool checksum, const Late& how, bool lastRun)
{
    SCOPED_TRACE(QString("%1 late by %2 ms or more, before %3%4; %5")
                     .arg(how.late)
                     .arg(how.minMs)
                     .arg(how.into, how.intoLost ? " (whose reply is lost)" : "", where(onPty, h, checksum))
                     .toStdString());
    Line line(onPty, h);
    auto& m = add6417(line, checksum);
    const LateBehind late(line.bus(), m, how);
    if (!line.start())
        return {};
    Bench& b = line.bench();
    EXPECT_TRUE(b.open(m));
    if (!b.dlg)
        return {};
    Wrong wrong;
    // Later than the bound the late reading is no late reply the record can
    // tell.  Where the command then asked loses its own reply, it shows on
    // that command's box until it is read again; where that command's own
    // reply comes right behind (a reply meant within the bound that came
    // past it because the machine held the command it came behind back), as
    // another device's frame right before a reply: until the next exchange
    // meets the reply behind it.
    const int channel = how.late.right(1).toInt(), into = how.into.right(1).toInt();
    const int boundMs = zr::LateLimits * kLimitMs;
    std::optional<std::size_t> cameFrom;
    watchReadings(b, wrong, [&](int k, const QString& box) {
        if (late.lateMs() <= boundMs || k != into ||
            !box.startsWith(QString::asprintf("%+07.3f", (channel + 1) * 1.111)))
            return false;
        if (!how.intoLost)
            return !b.notes.sent.empty() && b.notes.sent.back().body == how.into;
        if (!cameFrom)
            cameFrom = b.notes.sent.size() - 1;
        return noExchangeSince(b, how.into, *cameFrom + 1);
    });
    // Two passes once it came.
    int cameAt = -1;
    b.atPass = [&](int k) {
        if (cameAt < 0 && late.lateMs() >= 0)
            cameAt = k;
        if (cameAt >= 0 && k >= cameAt + 2)
            b.stopLoop();
    };
    b.runLoop({"cmdAILOOPstop", "#010", 20});
    line.finish();
    EXPECT_GE(late.lateMs(), how.minMs) << "the late reply never came";
    if (late.lateMs() < how.minMs)
        return {};
    if (QString notJudged = simulatorFellBehind(line, !wrong.seen.isEmpty(), lastRun); !notJudged.isEmpty())
        return notJudged;
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString() << "; it came " << late.lateMs()
                                      << " ms late; the simulator fell " << line.simLateUs() << " us behind";
    return {};
}

// Channel 2's reply 4.3 limits late (within the bound), right before
// channel 3's own.
TEST(RealPortFrames, AReplyLateWithinTheBoundIsNeverAnotherChannelsReading)
{
    for (const sim::HandOver h : kWholeAndChunks)
        for (const bool checksum : {false, true})
            checkLateReading(false, h, checksum, {"#012", 2, "#013", kLimitMs * 43 / 10});
}

// Channel 1's reply 5.4 limits late (beyond the bound), where channel 2's
// own reply is lost: no ask explains it, and channel 2's box shows it until
// channel 2 is read again.
TEST(RealPortFrames, AReplyLaterThanTheBoundWhileTheNextReadLosesItsOwnShowsUntilThatReadComesAgain)
{
    for (const sim::HandOver h : kWholeAndChunks)
        for (const bool checksum : {false, true})
            checkLateReading(false, h, checksum, {"#011", 2, "#012", kLimitMs * 54 / 10, {}, true});
}

TEST(RealPortFramesPty, LateReadingsAreNeverAnotherChannelsReading)
{
    for (const sim::HandOver h : kOnPty) {
        for (const bool checksum : {false, true}) {
            checkLateReading(true, h, checksum, {"#012", 2, "#013", kLimitMs * 43 / 10});
            checkLateReading(true, h, checksum, {"#011", 2, "#012", kLimitMs * 54 / 10, {}, true});
        }
    }
}

// ---------------------------------------------------------------------------
// The 6412: its event count ("!0100200") has the form of its output and
// input state ("!0100100": mode 0, DO0 on, input off), where it would light
// DO1.  The count's reply comes late, right before the state's own (within
// the bound: never shown) or in place of it (beyond the bound: shown until
// the state is read again); a click on DO0 two passes later writes the
// module's outputs with DO0 off.

void checkLateEventCount(sim::HandOver h, bool checksum, const Late& how)
{
    SCOPED_TRACE(QString("late by %1 ms or more%2; %3")
                     .arg(how.minMs)
                     .arg(how.intoLost ? ", the state's own reply lost" : "", where(false, h, checksum))
                     .toStdString());
    Line line(false, h);
    auto& m = dynamic_cast<sim::AlarmModule&>(line.add("6412", checksum));
    m.setReading(2.5);
    m.setInput(false);
    m.setOutputs(0x01);
    m.setEventCount(200);
    const LateBehind late(line.bus(), m, how);
    Bench& b = line.bench();
    ASSERT_TRUE(b.open(m));
    // The digital tab, where the live output lamps are.
    auto* tabs = dlgtest::child<QTabWidget>(*b.dlg, "SSTab1");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentWidget(dlgtest::find(*b.dlg, "tabDigitalIO"));
    const QStringList lamps{"imgDO0", "imgDO1"};
    const bool beyond = how.intoLost && how.minMs > zr::LateLimits * kLimitMs;
    std::optional<std::size_t> cameFrom;
    Wrong wrong;
    b.look = [&](const char* when) {
        const QString l = lampsOf(*b.dlg, lamps);
        if (beyond && late.lateMs() >= 0 && !cameFrom)
            cameFrom = b.notes.sent.size() - 1;
        if (l != "10" && l != "00" && !(l == "01" && cameFrom && noExchangeSince(b, how.into, *cameFrom + 1)))
            wrong.note(QString("DO0, DO1 showed %1 (%2)").arg(l, when));
    };
    int cameAt = -1;
    bool clicked = false;
    b.atPass = [&](int k) {
        if (cameAt < 0 && late.lateMs() >= 0)
            cameAt = k;
        if (cameAt >= 0 && k == cameAt + 2)
            b.soon([&] {
                realport::clickAsUser(dlgtest::find(*b.dlg, "imgDO0"));
                clicked = true;
            });
        if (cameAt >= 0 && k >= cameAt + 3 && clicked)
            b.stopLoop();
    };
    b.runLoop({"cmdAILOOPstop", "#01", 40});
    ASSERT_GE(late.lateMs(), how.minMs) << "the late reply never came";
    const QStringList writes = sentStartingWith(b, "@01DO");
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString() << "; the module's outputs: 10";
    EXPECT_EQ(writes, QStringList{"@01DO00"});
}

TEST(RealPortFrames, ALateEventCountNeverLightsALampNorStartsAWrite)
{
    for (const sim::HandOver h : kWholeAndChunks) {
        for (const bool checksum : {false, true}) {
            checkLateEventCount(h, checksum, {"@01RE", 2, "@01DI"});
            checkLateEventCount(h, checksum, {"@01RE", 2, "@01DI", kLimitMs * 54 / 10, {}, true});
        }
    }
}

// ---------------------------------------------------------------------------
// A 6444's state read whose reply comes late, right before the reply to the
// first state read after the user's click on DO3 was acknowledged (the read
// between them answered in time): the lamps never show the state from before
// the write once it was acknowledged.

void checkLateStateAfterAWrite(bool onPty, sim::HandOver h, bool checksum)
{
    SCOPED_TRACE(where(onPty, h, checksum).toStdString());
    Line line(onPty, h);
    auto& m = dynamic_cast<sim::DigitalModule&>(line.add("6444", checksum));
    m.setInputs(0x00);
    m.setOutputState(0x44);
    const LateBehind late(line.bus(), m, {"$016", 3, "$016", 0, "@01"});
    ASSERT_TRUE(line.start());
    Bench& b = line.bench();
    ASSERT_TRUE(b.open(m));
    const QStringList lamps = names("imgDOled", 8);
    const QString before = bits(0x44, 8), after = bits(0x4C, 8), unlit = bits(0, 8);
    // The write's frame, and whether its exchange has ended (a frame went
    // out after it): from then on the lamps show the new state or none.
    std::optional<std::size_t> writeAt;
    Wrong wrong;
    b.look = [&](const char* when) {
        for (std::size_t i = 0; !writeAt && i < b.notes.sent.size(); ++i)
            if (b.notes.sent[i].body.startsWith("@01"))
                writeAt = i;
        const bool taken = writeAt && b.notes.sent.size() > *writeAt + 1;
        const QString l = lampsOf(*b.dlg, lamps);
        if (l != unlit && l != after && (taken || l != before))
            wrong.note(QString("the lamps showed %1 %2 the write (%3)").arg(l, taken ? "after" : "before", when));
    };
    int cameAt = -1;
    b.atPass = [&](int k) {
        // The click once the next state read has answered (the outputs known).
        if (k == 4)
            b.soon([&] { realport::clickAsUser(dlgtest::find(*b.dlg, "imgDOled(3)")); });
        if (cameAt < 0 && late.lateMs() >= 0)
            cameAt = k;
        if (cameAt >= 0 && k >= cameAt + 2)
            b.stopLoop();
    };
    b.runLoop({"cmdDILOOPstop", "$016", 20});
    const QStringList writes = sentStartingWith(b, "@01");
    line.finish();
    EXPECT_TRUE(wrong.seen.isEmpty()) << showList(wrong.seen).toStdString() << "; the module's outputs: "
                                      << before.toStdString() << ", after the write " << after.toStdString();
    // In real time a machine too slow for a read's limit leaves the outputs
    // unknown at the click, which then writes nothing (and no late reply
    // follows a write).
    if (onPty && writes.isEmpty())
        return;
    EXPECT_GE(late.lateMs(), 0) << "the late reply never came";
    EXPECT_EQ(writes, QStringList{"@014C"});
    EXPECT_EQ(m.outputState(), 0x4C);
}

TEST(RealPortFrames, AStateReadsLateReplyAfterTheUsersWriteIsNeverShown)
{
    for (const sim::HandOver h : kWholeAndChunks)
        for (const bool checksum : {false, true})
            checkLateStateAfterAWrite(false, h, checksum);
}

TEST(RealPortFramesPty, AStateReadsLateReplyAfterTheUsersWriteIsNeverShown)
{
    for (const sim::HandOver h : kOnPty)
        for (const bool checksum : {false, true})
            checkLateStateAfterAWrite(true, h, checksum);
}

}  // namespace realframes
