// On an ordinary bench a doubt that cannot be costs nothing: a channel left
// unwired, a module switched off in the middle of its loop, a read left
// unanswered before a read of a like shape, one lost state read ten passes
// before a click, a clean pass, and the window's timers through a long run of
// exchanges.  The dialogs run against the simulator on a paced line that
// hands what it carried over as a real port does (each frame whole once its
// last character is in, unless told otherwise); every time here is the
// line's, on the bus's manual clock.
#include "sim/AnalogModule.h"
#include "sim/DigitalModule.h"
#include "sim/OutputModule.h"
#include "sim/PerChannelModule.h"
#include "tests/e2e/RealPortBench.h"
#include "tests/support/LineFaultFixtures.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace benchcost {

using realport::Bench;
using realport::kLimitMs;
using realport::OnSim;
using realport::showList;

const char* checksumName(bool on) { return on ? "checksum on" : "checksum off"; }

// A status loop design: the model, its loop's stop control, the frames of
// one pass as the dialog sends them on a clean line, and the controls that
// show what a pass read.
struct Design {
    const char* model;
    const char* stop;
    QStringList pass;
    QStringList shown;
    std::function<void(sim::Module&)> prepare;
};

QStringList reads(const QString& prefix, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString("%1%2").arg(prefix).arg(i);
    return out;
}

// Every channel's reading told from the others'.
Design ai6417()
{
    return {"6417", "cmdAILOOPstop", reads("#01", 8), realport::names("AI", 8), [](sim::Module& m) {
                auto& a = dynamic_cast<sim::AnalogModule&>(m);
                for (int k = 0; k < 8; ++k)
                    a.setReading(k, (k + 1) * 1.111);
            }};
}

Design perChannel6419()
{
    return {"6419", "cmdAILOOPstop", QStringList{"$013"} + reads("#01", 8), QStringList{"CJC"} + realport::names("AI", 8),
            [](sim::Module& m) {
                auto& p = dynamic_cast<sim::PerChannelModule&>(m);
                m.setCompanyCode("8018");
                for (int k = 0; k < 8; ++k)
                    p.setReading(k, 30.0 + 2 * k);
                p.setColdJunction(23.5);
            }};
}

Design digital(const char* model, int counters, int lamps)
{
    return {model, "cmdDILOOPstop", QStringList{"$016"} + reads("#01", counters),
            realport::names("txtCounter", counters) + realport::names("imgDOled", lamps) + realport::names("imgDIled", counters),
            [counters](sim::Module& m) {
                auto& d = dynamic_cast<sim::DigitalModule&>(m);
                d.setOutputState(0x44);
                d.setInputs(0x05);
                for (int i = 0; i < counters; ++i)
                    d.setCounter(i, 11 * (i + 1));
            }};
}

Design output6424()
{
    return {"6424", "cmdAILOOPstop", reads("$018", 4), realport::names("lblReceive", 4), [](sim::Module& m) {
                auto& o = dynamic_cast<sim::OutputModule&>(m);
                for (int ch = 0; ch < 4; ++ch)
                    o.setOutput(ch, 1.0 + 2 * ch);
            }};
}

QStringList shownOn(Bench& b, const Design& d)
{
    QStringList out;
    for (const QString& c : d.shown)
        out << realport::stateOf(*b.dlg, c);
    return out;
}

// What the panel showed as each pass had ended (after pass 1 first), for
// `passes` passes of the design's loop; `faults` changes the module once the
// dialog is open, `atPass` runs as each pass begins.
struct Passes {
    std::vector<QStringList> shown;
    bool opened = false;
};

Passes runPasses(OnSim& s, const Design& d, int passes, const std::function<void(sim::Module&)>& faults,
                 const std::function<void(int)>& atPass = {})
{
    Passes out;
    auto& m = s.add({d.model, 1, 9600, s.bench.notes.checksum, 0});
    if (d.prepare)
        d.prepare(m);
    out.opened = s.bench.open(m);
    if (!out.opened)
        return out;
    if (faults)
        faults(m);
    s.bench.atPass = [&](int k) {
        if (k >= 2)
            out.shown.push_back(shownOn(s.bench, d));
        if (atPass)
            atPass(k);
    };
    s.bench.runLoop({d.stop, d.pass.first(), passes, d.pass.size() == 1});
    return out;
}

OnSim* onSim(std::optional<OnSim>& slot, bool checksum, sim::HandOver h = sim::HandOver::frames())
{
    slot.emplace(h);
    slot->bench.notes.checksum = checksum;
    return &*slot;
}

// ---------------------------------------------------------------------------
// An unwired channel of a live module (every reading changes between two
// asks): every other channel shows its reading from the first pass, and from
// the second pass on a pass sends its own frames and at most one more.

void checkUnwired(const Design& d, const QString& unwired, bool checksum, sim::HandOver h)
{
    SCOPED_TRACE(QString("%1, %2 unwired, %3, %4").arg(d.model, unwired, checksumName(checksum), h.name()).toStdString());
    const int passes = 8;
    std::optional<OnSim> a, b;
    // The readings live; the digital state stays.
    const QStringList readings = d.pass.filter(QRegularExpression("^(#|\\$013)"));
    const Passes clean = runPasses(*onSim(a, checksum, h), d, 2, [&](sim::Module& m) { realport::live(m, readings); });
    ASSERT_TRUE(clean.opened);
    ASSERT_GE(clean.shown.size(), 1u);
    const Passes seen = runPasses(*onSim(b, checksum, h), d, passes, [&](sim::Module& m) {
        realport::live(m, readings);
        m.addReplyFault(sim::ReplyFault::lose(unwired, 0));
    });
    ASSERT_TRUE(seen.opened);
    ASSERT_GE(int(seen.shown.size()), passes);
    // The boxes filled by the unwired command's reply: the one whose
    // position in the pass matches (counters and channels alike).
    QString unwiredBox;
    for (const QString& c : d.shown)
        if (c.endsWith(QString("(%1)").arg(unwired.right(1))) && !c.startsWith("img"))
            unwiredBox = c;
    for (int p = 1; p <= passes; ++p) {
        const QStringList& now = seen.shown[std::size_t(p - 1)];
        for (qsizetype i = 0; i < d.shown.size(); ++i) {
            if (d.shown[i] == unwiredBox)
                continue;
            EXPECT_TRUE(realport::sameReading(now.value(i), clean.shown[0].value(i)))
                << d.shown[i].toStdString() << " after pass " << p << " showed " << now.value(i).toStdString()
                << " (its reading: " << clean.shown[0].value(i).toStdString() << ")";
        }
        if (p >= 2) {
            const QStringList frames = b->bench.passFrames(p);
            EXPECT_TRUE(foreigntest::keepsInOrder(frames, d.pass) && frames.size() <= d.pass.size() + 1)
                << "pass " << p << " sent " << frames.size() << " frames: " << showList(frames).toStdString()
                << "; its own: " << showList(d.pass).toStdString();
        }
    }
}

TEST(RealBenchUnwiredChannel, A6417ShowsEveryOtherChannelFromTheFirstPass)
{
    for (const bool checksum : {false, true})
        for (const sim::HandOver h : {sim::HandOver::frames(), sim::HandOver::characters()})
            checkUnwired(ai6417(), "#010", checksum, h);
}

TEST(RealBenchUnwiredChannel, A6419ShowsEveryOtherChannelFromTheFirstPass)
{
    for (const bool checksum : {false, true})
        checkUnwired(perChannel6419(), "#010", checksum, sim::HandOver::frames());
}

TEST(RealBenchUnwiredChannel, A6450HShowsEveryOtherCounterFromTheFirstPass)
{
    for (const bool checksum : {false, true})
        checkUnwired(digital("6450H", 8, 8), "#010", checksum, sim::HandOver::frames());
}

// ---------------------------------------------------------------------------
// A module switched off in the middle of its loop: each pass costs the
// loop's own reads, each waiting its limit, and at most one limit more.

TEST(RealBenchModuleSwitchedOff, EachPassCostsItsReadsLimitsAndAtMostOneLimitMore)
{
    const struct {
        Design design;
        bool checksum;
    } cases[] = {
        {ai6417(), false},         {perChannel6419(), true}, {digital("6450H", 8, 8), false},
        {output6424(), true},      {digital("6444", 4, 8), true},
    };
    for (const auto& c : cases) {
        const Design& d = c.design;
        SCOPED_TRACE(QString("%1, %2").arg(d.model, checksumName(c.checksum)).toStdString());
        // Each read waits its limit; its frame takes a few ms on the line.
        const long long bound = (d.pass.size() + 1) * kLimitMs + d.pass.size() * 10;
        std::optional<OnSim> slot;
        OnSim& s = *onSim(slot, c.checksum);
        sim::Module* module = nullptr;
        const int off = 3, last = 5;
        const Passes seen = runPasses(
            s, d, last, [&](sim::Module& m) { module = &m; },
            [&](int k) {
                if (k == off)
                    module->setNoReply(true);  // switched off as pass 3 begins
                // Enough seen once a pass went over.
                if (k > off && s.bench.passMs(k - 1) > bound)
                    s.bench.stopLoop();
            });
        ASSERT_TRUE(seen.opened);
        ASSERT_GT(int(s.bench.passFrom.size()), off);
        for (int k = off; k < int(s.bench.passFrom.size()); ++k)
            EXPECT_LE(s.bench.passMs(k), bound)
                << "pass " << k << " took " << s.bench.passMs(k) << " ms for " << d.pass.size()
                << " reads: " << showList(s.bench.passFrames(k)).toStdString();
    }
}

// ---------------------------------------------------------------------------
// A read left unanswered on a line that then stood silent, and the next read
// of a like shape, a value read once in the opening: it is asked once more
// (the first answer could have been the unanswered read's late reply), and
// that is all the loss costs: the frames of the flow where the module
// answers, with that read once more.  The 6444 answers ReadProtocol and
// ReadCompanyCode in their two-character shapes ("!0100", "!0180"), which
// the forms allow.

TEST(RealBenchUnansweredRead, TheNextReadOfALikeShapeGoesOutOnceMore)
{
    sim::ReplyShapes twoChars;
    twoChars.protocolTwoChars = true;
    twoChars.companyCodeTwoChars = true;
    const struct {
        const char* model;
        const char* lost;
        const char* next;
        bool extend;  // Extend Control and its first pass, else the opening alone
        sim::ReplyShapes shapes;
    } cases[] = {
        {"6444", "$01P", "$01IM", false, twoChars},
        {"6455", "~01X3", "~01D", true, {}},
    };
    for (const auto& c : cases) {
        for (const bool checksum : {false, true}) {
            for (const sim::HandOver h : simtest::kHandOvers) {
                SCOPED_TRACE(QString("%1, %2 unanswered, %3, %4")
                                 .arg(c.model, c.lost, checksumName(checksum), h.name())
                                 .toStdString());
                const auto flow = [&](bool lose) {
                    std::optional<OnSim> slot;
                    OnSim& s = *onSim(slot, checksum, h);
                    auto& m = s.add({c.model, 1, 9600, checksum, 0});
                    m.setShapes(c.shapes);
                    if (lose)
                        m.addReplyFault(sim::ReplyFault::lose(c.lost));
                    EXPECT_TRUE(s.bench.open(m));
                    if (c.extend && s.bench.dlg)
                        s.bench.runLoop({"cmdDILOOPstop", "$016", 1});
                    QStringList frames = s.bench.notes.bodies();
                    // Up to the loop's second pass.
                    if (c.extend && s.bench.passFrom.size() > 1)
                        frames = frames.mid(0, qsizetype(s.bench.passFrom[1]));
                    return frames;
                };
                QStringList clean = flow(false);
                const QStringList lost = flow(true);
                ASSERT_EQ(clean.count(c.next), 1) << showList(clean).toStdString();
                EXPECT_EQ(lost.count(c.next), 2) << showList(lost).toStdString();
                clean.insert(clean.indexOf(c.next), c.next);
                EXPECT_EQ(lost, clean);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A DO click ten passes after one lost state read, the passes following one
// another at the line's pace: it costs what it costs without the loss.

TEST(RealBenchClickAfterALostRead, TenPassesLaterTheClickCostsWhatItCostsWithoutTheLoss)
{
    for (const char* model : {"6466", "6444"}) {
        for (const bool checksum : {false, true}) {
            for (const sim::HandOver h : {sim::HandOver::frames(), sim::HandOver::characters()}) {
                SCOPED_TRACE(QString("%1, %2, %3").arg(model, checksumName(checksum), h.name()).toStdString());
                const auto click = [&](bool lose, QStringList* wrote) {
                    std::optional<OnSim> slot;
                    OnSim& s = *onSim(slot, checksum, h);
                    const Design d = digital(model, QString(model) == "6444" ? 4 : 0, 8);
                    std::optional<realport::Clock::time_point> clickedAt, writtenAt;
                    const Passes seen = runPasses(
                        s, d, 40,
                        [&](sim::Module& m) {
                            if (lose)
                                m.addReplyFault(sim::ReplyFault::lose("$016"));
                        },
                        [&](int k) {
                            if (k == 12)
                                s.bench.soon([&] {
                                    clickedAt = s.bus.now();
                                    realport::clickAsUser(dlgtest::find(*s.bench.dlg, "imgDOled(3)"));
                                });
                            // A pass once the click was taken.
                            if (k > 13 && clickedAt)
                                s.bench.stopLoop();
                        });
                    EXPECT_TRUE(seen.opened);
                    for (const auto& sent : s.bench.notes.sent)
                        if (sent.body.startsWith("@01")) {
                            *wrote << sent.body;
                            if (!writtenAt)
                                writtenAt = sent.at;
                        }
                    EXPECT_TRUE(clickedAt && writtenAt) << "the click wrote nothing";
                    return clickedAt && writtenAt ? realport::msOf(*writtenAt - *clickedAt) : -1;
                };
                QStringList cleanWrote, lostWrote;
                const long long clean = click(false, &cleanWrote);
                ASSERT_EQ(cleanWrote, QStringList{"@014C"});
                const long long lost = click(true, &lostWrote);
                EXPECT_EQ(lostWrote, cleanWrote);
                EXPECT_LE(lost, clean + 20) << "the write went out " << lost << " ms after the click, " << clean
                                            << " ms without the loss";
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A clean pass: the next read goes out as soon as the reply's last character
// is in; no read-on behind a reply where nothing can follow it.

TEST(RealBenchCleanPass, TheNextReadGoesOutAsTheReplyEnds)
{
    for (const bool checksum : {false, true}) {
        for (const sim::HandOver h : {sim::HandOver::frames(), sim::HandOver::characters()}) {
            SCOPED_TRACE(QString("%1, %2").arg(checksumName(checksum), h.name()).toStdString());
            std::optional<OnSim> slot;
            OnSim& s = *onSim(slot, checksum, h);
            const Design d = ai6417();
            zr::LineSettings line;
            zr::LineSettings::parse("9600,n,8,1", &line);
            const auto ct = sim::Bus::charTime(line);
            std::size_t logFrom = 0;
            const Passes seen = runPasses(s, d, 4, {}, [&](int k) {
                if (k == 2)
                    logFrom = s.bus.lineLog().size();
            });
            ASSERT_TRUE(seen.opened);
            ASSERT_GE(s.bench.passFrom.size(), 5u);
            const std::vector<sim::LineRecord> log = s.bus.lineLog();
            // Passes 2 to 4: each exchange's reply is in once its command has
            // crossed the line, the module's delay has passed and its own
            // characters have crossed.
            const std::size_t from = s.bench.passFrom[1], to = s.bench.passFrom[4];
            ASSERT_GE(log.size(), logFrom + (to - from));
            long long mostUs = 0;
            QString where;
            for (std::size_t i = from; i + 1 <= to; ++i) {
                const auto& sent = s.bench.notes.sent[i];
                const sim::LineRecord& r = log[logFrom + (i - from)];
                ASSERT_EQ(r.command, sent.body);
                const qsizetype commandChars = sent.body.size() + (checksum ? 2 : 0) + 1;
                const auto replyEnd = sent.at + commandChars * ct + std::chrono::milliseconds(s.bus.replyDelayMs()) +
                                      r.reply.size() * ct;
                const long long us =
                    std::chrono::duration_cast<std::chrono::microseconds>(s.bench.notes.sent[i + 1].at - replyEnd).count();
                if (us > mostUs) {
                    mostUs = us;
                    where = sent.body;
                }
            }
            EXPECT_LE(mostUs, 1000) << "the frame after " << where.toStdString() << "'s reply went out " << mostUs
                                    << " us after the reply's last character";
        }
    }
}

// ---------------------------------------------------------------------------
// A long run of exchanges keeps the window's timers still for no more than
// one limit: a module switched off while its panel runs, one answering
// garbage, the counter dialog's Extend loading against one answering
// garbage, and the isolated-input dialog's Extend opening (its DI logic
// reads follow the row's checksum) against one switched off.

TEST(RealBenchWindowTimers, ALongRunOfExchangesLetsTheTimersRunOncePerLimit)
{
    const struct {
        Design design;
        const char* how;
        std::function<void(sim::Module&)> fault;  // as the loop's second pass begins, or at once for the loading
        bool atOnce;
    } cases[] = {
        {ai6417(), "switched off", [](sim::Module& m) { m.setNoReply(true); }, false},
        {digital("6450H", 8, 8), "switched off", [](sim::Module& m) { m.setNoReply(true); }, false},
        {{"6417HM", "cmdAILOOPstop", reads("#01", 8), realport::names("AI", 8), {}}, "answering garbage",
         [](sim::Module& m) { m.setGarbled(true); }, false},
        {{"6480", "cmdAILOOPstop", reads("#01", 2), {"txtIN0", "txtIN1"}, {}}, "answering garbage through the Extend loading",
         [](sim::Module& m) { m.setGarbled(true); }, true},
        {{"6455", "cmdDILOOPstop", {"$016"}, {}, {}}, "switched off through the Extend opening",
         [](sim::Module& m) { m.setNoReply(true); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.design.model, c.how).toStdString());
        std::optional<OnSim> slot;
        OnSim& s = *onSim(slot, false);
        sim::Module* module = nullptr;
        const Passes seen = runPasses(
            s, c.design, c.atOnce ? 1 : 2,
            [&](sim::Module& m) {
                module = &m;
                if (c.atOnce)
                    c.fault(m);
            },
            [&](int k) {
                if (k == 2 && !c.atOnce)
                    c.fault(*module);
            });
        ASSERT_TRUE(seen.opened);
        ASSERT_GE(s.bench.ticks.size(), 1u);
        const long long still = s.bench.longestStill(s.bus.now());
        EXPECT_LE(still, kLimitMs + 200) << "the window's timers stood still " << still << " ms of line time";
    }
}

}  // namespace benchcost
