// What can still arrive on the line, as the dialogs judge it, against the
// simulator: on a paced line (frames one at a time, each character at the
// baud rate) another module's frame right before a reply without an address
// is never taken for it, and a reply later than any command may still
// answer is never another command's value; what a doubt costs ends with its
// cause (a command left unanswered by design, one lost read, a channel that
// never answers); and the panel's Close, Stop Detect and Exit are taken
// while the line is let go quiet.  Every time here is the line's (the bus's
// manual clock, moved by the dialog's own waits and reads).
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "dialogs/digital/DIOsetup.h"
#include "sim/AnalogModule.h"
#include "sim/DigitalModule.h"
#include "sim/LineFaults.h"
#include "tests/support/DiLoopBench.h"
#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/PtyHost.h"
#include "tests/support/ShapeFlows.h"
#include "tests/support/SimFixtures.h"

#include <QPushButton>
#include <QTest>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// The read limit of the panels' exchanges.
constexpr int kLimitMs = 500;

// A module that hands each command it hears to `hook` first: true, and it
// stays silent to that command (the hook may also add reply faults for it).
template <class M>
class Directed : public M {
public:
    using M::M;
    std::function<bool(sim::Module&, const QString&)> hook;

protected:
    std::optional<QString> handleCommand(const QString& text) override
    {
        if (hook && hook(*this, text))
            return std::nullopt;
        return M::handleCommand(text);
    }
};

long long msOf(sim::Bus::Clock::duration d) { return duration_cast<milliseconds>(d).count(); }

QString showList(QStringList l) { return l.replaceInStrings("\r", "\\r").join(" ; "); }

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The digital state after another module's frame, on a paced line

struct StateBench : dlgtest::DiLoopBench<zr::DIOsetup, Directed<sim::DigitalModule>> {
    explicit StateBench(bool paced) { sim.bus.setPaced(paced); }
    simtest::WaitsMoveTheBus clock{sim.bus};
};

struct ClickSeen {
    QStringList lamps;      // the output lamps after each pass before the click
    QString lampsAfter;     // the output lamps once the click was handled
    QStringList click;      // the commands the click on DO3 sent, state reads left out
    int outputs = -1;       // the module's outputs after the click
    long long costMs = -1;  // the click's line time
};

// A digital module of `model` with its outputs at `outputs`, on a paced
// line; `prepare` adds its faults once the dialog has opened.  Extend
// Control, `passes` passes, then a click on DO3 and Close extend.
ClickSeen clickDo3After(const QString& model, bool checksum, int outputs, int passes,
                        const std::function<void(Directed<sim::DigitalModule>&)>& prepare,
                        const std::function<void(Directed<sim::DigitalModule>&)>& beforeClick = {},
                        int idleMs = 0)
{
    StateBench b(true);
    auto& m = b.addModule(sim::ModuleSetup{model, 1, 9600, checksum, 0});
    m.setInputs(0x00);
    m.setOutputState(outputs);
    b.open();
    if (prepare)
        prepare(m);
    ClickSeen seen;
    std::vector<std::function<void()>> actions;
    for (int p = 0; p < passes; ++p)
        actions.push_back([&] { seen.lamps << b.lamps("imgDOled", 8); });
    actions.push_back([&] {
        b.sim.port().clearTranscript();
        if (beforeClick)
            beforeClick(m);
        // The user looks at the lamps a while before the click.
        if (idleMs > 0)
            b.sim.bus.advanceMs(idleMs);
        const auto t0 = b.sim.bus.now();
        b.clickLamp(3);
        seen.costMs = msOf(b.sim.bus.now() - t0);
        seen.click = shapetest::commands(dlgtest::withoutReads(b.transcript()), checksum);
        seen.outputs = m.outputState();
        seen.lampsAfter = b.lamps("imgDOled", 8);
        dlgtest::click(*b.dlg, "cmdextralexit");
    });
    b.extend(actions);
    return seen;
}

// Another module's acknowledgement of the state's form ("!02", "!0200",
// "!0A") crosses the line right before the module's own state.  On a clean
// line nothing is read on: the other frame is taken, and the module's own
// state right behind it, a frame that no ask explains, makes it unknown:
// the lamps go unlit, and a click on DO3 writes nothing until the next
// state read.  Once that has come, the lamps show the module's outputs, and
// no click ever writes a word built from the other frame.
TEST(PacedLineState, AnotherModulesFrameRightBeforeTheStateIsNeverTheState)
{
    const struct {
        const char* model;
        int outputs;
        const char* foreign;
    } cases[] = {
        {"6466", 0x44, "!02"},
        {"6468", 0x44, "!0A"},
        {"6444", 0x44, "!0200"},
    };
    for (const auto& c : cases) {
        for (const bool checksum : shapetest::kChecksums) {
            SCOPED_TRACE(QString("%1, %2 first, %3").arg(c.model, c.foreign, shapetest::checksumName(checksum))
                             .toStdString());
            // The click right after the first pass, whose state read met the
            // other frame.
            const ClickSeen alone = clickDo3After(c.model, checksum, c.outputs, 1, {});
            ASSERT_EQ(alone.lamps.size(), 1);
            const QString own = alone.lamps[0];
            ASSERT_EQ(own, dlgtest::bits(c.outputs, 8));
            ASSERT_EQ(alone.click, QStringList{"@014C"});

            // The other frame before the loop's first state reply, or before
            // the next state reply once the click is made.
            for (const bool atClick : {false, true}) {
                SCOPED_TRACE(atClick ? "before the state read at the click" : "before the loop's first state read");
                const auto foreignFirst = [&](auto& m) {
                    m.addReplyFault(sim::ReplyFault::foreignFirst("$016", c.foreign));
                };
                const ClickSeen foreign =
                    atClick ? clickDo3After(c.model, checksum, c.outputs, 1, {}, foreignFirst)
                            : clickDo3After(c.model, checksum, c.outputs, 1, foreignFirst);
                const QString unlit(own.size(), '0');
                // The first pass meets the other frame on a clean line.
                for (qsizetype p = atClick ? 0 : 1; p < foreign.lamps.size(); ++p)
                    EXPECT_TRUE(foreign.lamps[p] == own || foreign.lamps[p] == unlit)
                        << "the lamps showed " << foreign.lamps[p].toStdString() << ", the module holds "
                        << own.toStdString();
                // The click writes the module's outputs with DO3 on, or
                // nothing while they are unknown.
                const QString written = dlgtest::bits(0x4C, 8);
                EXPECT_TRUE(foreign.lampsAfter == written || foreign.lampsAfter == own || foreign.lampsAfter == unlit)
                    << "after the click the lamps show " << foreign.lampsAfter.toStdString();
                if (atClick)
                    EXPECT_EQ(foreign.click, alone.click) << "the click wrote " << showList(foreign.click).toStdString();
                else
                    EXPECT_TRUE(foreign.click.isEmpty() || foreign.click == alone.click)
                        << "the click wrote " << showList(foreign.click).toStdString();
                EXPECT_EQ(foreign.outputs, foreign.click.isEmpty() ? c.outputs : 0x4C);
            }
        }
    }
}

// The same on a real pseudo-terminal, paced at 1200 baud: the dialog on the
// program's own port layer, in real time.  The other module's "!02" comes
// before the first two state replies, and then never again; the click on
// DO3 comes as the third state read has gone out.  The first, on a clean
// line, is shown until the module's own state right behind it makes it
// unknown; after that the lamps show the module's outputs or none.
TEST(PacedLineState, OnAPacedPseudoTerminalAnotherModulesFrameIsNeverTheState)
{
    std::atomic<bool> stop{false};
    ptytest::HangingPty pty("", stop, nullptr);
    pty.bus().setPaced(true);
    auto& m = static_cast<sim::DigitalModule&>(pty.bus().add("6466", 1, 1200));
    m.setInputs(0x00);
    m.setOutputState(0x44);
    m.addReplyFault(sim::ReplyFault::foreignFirst("$016", "!02", 2));
    QString error;
    ASSERT_TRUE(pty.start(&error)) << error.toStdString();
    ptytest::PtyHost h(pty.dir(), "6466");
    h.host.selected.tosetupbaudrate = "1200";
    h.host.rows().setCell(1, 3, "1200");
    zr::DIOsetup dlg(h.host);
    dlg.show();
    ASSERT_TRUE(dlgtest::waitActivations(dlg, 1));
    const auto states = [&] { return h.port().written.count("$016"); };
    QStringList lamps;
    const auto lampsNow = [&] {
        QString l;
        for (int k = 0; k < 8; ++k)
            l += dlgtest::find(dlg, QString("imgDOled(%1)").arg(k))->property("lit").toBool() ? '1' : '0';
        return l;
    };
    qsizetype before = 0;
    QStringList click;
    dlgtest::clickLooping(dlg, dlgtest::child<QPushButton>(dlg, "cmdControl"),
                          {{[&] {
                                const QString l = lampsNow();
                                if (lamps.isEmpty() || lamps.last() != l)
                                    lamps << l;
                                return states() >= 3;
                            },
                            [&] {
                                before = h.port().written.size();
                                QTest::mouseClick(dlgtest::find(dlg, "imgDOled(3)"), Qt::LeftButton);
                                for (const QString& w : h.port().written.mid(before))
                                    if (!w.startsWith("$016"))
                                        click << w;
                                dlgtest::click(dlg, "cmdextralexit");
                            }}},
                          {QStringLiteral("cmdDILOOPstop"), dlgtest::kGuardMs, false});
    const QString own = dlgtest::bits(0x44, 8), unlit(8, '0'), other = dlgtest::bits(0x02, 8);
    bool shown = false;  // a state other than none was shown
    for (const QString& l : lamps) {
        EXPECT_TRUE(l == own || l == unlit || (l == other && !shown))
            << "the lamps showed " << l.toStdString() << ", the module holds " << own.toStdString();
        shown = shown || l != unlit;
    }
    // The click writes the module's outputs with DO3 on, or nothing while
    // the outputs are not known; never a word built from the other frame.
    EXPECT_LE(click.size(), 1);
    for (const QString& w : click)
        EXPECT_EQ(w, "@014C");
    stop = true;
    pty.join();
    EXPECT_TRUE(m.outputState() == 0x4C || m.outputState() == 0x44) << "the module holds " << m.outputState();
}

// After one lost state read, ten passes later a click on DO3 costs what it
// costs without the loss and writes once, once the lost reply can no longer
// come (five limits after its read; within them the acknowledgement "!01"
// could be that state, and the click is asked again).
TEST(DoubtfulReplyStateCost, AClickTenPassesAfterALostStateReadCostsWhatItCostsWithoutTheLoss)
{
    const int pastTheBound = 5 * kLimitMs;
    for (const char* model : {"6466", "6444"}) {
        for (const bool checksum : shapetest::kChecksums) {
            SCOPED_TRACE(QString("%1, %2").arg(model, shapetest::checksumName(checksum)).toStdString());
            const ClickSeen clean = clickDo3After(model, checksum, 0x44, 11, {}, {}, pastTheBound);
            ASSERT_EQ(clean.click, QStringList{"@014C"});
            const ClickSeen lost = clickDo3After(
                model, checksum, 0x44, 11, [](auto& m) { m.addReplyFault(sim::ReplyFault::lose("$016")); }, {},
                pastTheBound);
            EXPECT_EQ(lost.click, clean.click) << "the click wrote " << showList(lost.click).toStdString();
            EXPECT_EQ(lost.outputs, 0x4C);
            EXPECT_LE(lost.costMs, clean.costMs + 20)
                << "the click took " << lost.costMs << " ms, " << clean.costMs << " ms without the loss";
        }
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// The analog readings: another module's reading first, a reply later than
// four limits, a silent channel answering late; what a silent channel costs

using AiModule = Directed<sim::AnalogModule>;

struct AiSeen {
    QStringList shown;     // AI(0)..AI(7) as the last pass ended
    QStringList wrong;     // each value shown at some look that was not its channel's
    int passes = 0;
    long long lineMs = 0;  // from Extend Control to the last pass's end
};

// A 6417 whose channel k reads (k + 1) * 1.111 V (each told from the
// others), opened on a paced line or not.
struct AiFlow {
    shapeflow::Flow f{"6417", false, {}};
    AiModule* module = nullptr;
    zr::AioSetupDialog* dlg = nullptr;
    std::optional<simtest::WaitsMoveTheBus> clock;

    AiFlow(bool checksum, bool paced)
    {
        f.sim.bus.remove(f.module);
        auto& m = f.sim.bus.add(std::make_unique<AiModule>(sim::ModuleSetup{"6417", 1, 9600, checksum, 0}));
        f.module = module = &m;
        f.checksum = checksum;
        for (int k = 0; k < m.channels(); ++k)
            m.setReading(k, (k + 1) * 1.111);
        f.sim.select(m);
        f.sim.bus.setPaced(paced);
        clock.emplace(f.sim.bus);
        EXPECT_TRUE(f.open());
        dlg = dynamic_cast<zr::AioSetupDialog*>(f.dlg.get());
        EXPECT_NE(dlg, nullptr);
    }
    sim::Bus& bus() { return f.sim.bus; }
    QStringList boxes()
    {
        QStringList s;
        for (int k = 0; k < 8; ++k)
            s << dlgtest::textOf(*dlg, QString("AI(%1)").arg(k));
        return s;
    }
};

// Extend Control, `passes` passes, Close extend; `prepare` sets the
// module's hook and faults once the dialog has opened.  With `clean` (the
// readings of a run without faults), each look of the loop notes a channel
// box showing a digit that is not its own reading.
AiSeen aiPasses(bool checksum, int passes, const std::function<void(AiModule&, sim::Bus&)>& prepare,
                const QStringList* clean = nullptr, bool paced = true)
{
    AiFlow a(checksum, paced);
    AiSeen seen;
    if (!a.dlg)
        return seen;
    if (prepare)
        prepare(*a.module, a.bus());
    const auto look = [&] {
        if (!clean)
            return;
        const QStringList now = a.boxes();
        for (int k = 0; k < now.size(); ++k) {
            const QString& v = now[k];
            if (v == clean->value(k) || !v.contains(QRegularExpression("[0-9]")))
                continue;
            const QString what = QString("AI(%1) showed %2 (its own: %3)").arg(k).arg(v, clean->value(k));
            if (!seen.wrong.contains(what))
                seen.wrong << what;
        }
    };
    const int from = a.dlg->readerPasses();
    const auto t0 = a.bus().now();
    dlgtest::clickLooping(*a.dlg, dlgtest::child<QPushButton>(*a.dlg, "cmdControl"),
                          {{[&] {
                                look();
                                return a.dlg->readerPasses() - from >= passes;
                            },
                            [&] {
                                look();
                                seen.shown = a.boxes();
                                seen.lineMs = msOf(a.bus().now() - t0);
                                dlgtest::click(*a.dlg, "cmdextralexit");
                            }}},
                          {QStringLiteral("cmdAILOOPstop"), dlgtest::kGuardMs, false});
    seen.passes = a.dlg->readerPasses() - from;
    return seen;
}

// Another module's reading (">+07.000") right before channel 1's: never
// shown on any channel box.
TEST(PacedLineReading, AnotherModulesReadingRightBeforeAChannelsIsNeverShown)
{
    for (const bool checksum : shapetest::kChecksums) {
        SCOPED_TRACE(shapetest::checksumName(checksum));
        const AiSeen clean = aiPasses(checksum, 3, {});
        ASSERT_EQ(clean.shown.size(), 8);
        ASSERT_TRUE(clean.shown[1].contains(QRegularExpression("[0-9]"))) << clean.shown[1].toStdString();
        const AiSeen foreign = aiPasses(
            checksum, 3, [](AiModule& m, sim::Bus&) { m.addReplyFault(sim::ReplyFault::foreignFirst("#011", ">+07.000")); },
            &clean.shown);
        EXPECT_TRUE(foreign.wrong.isEmpty()) << showList(foreign.wrong).toStdString();
        EXPECT_EQ(foreign.shown.value(1), clean.shown[1]) << "channel 1's own reading, asked again";
    }
}

// Channel 0 answered in the first pass; at the second its reply comes 4.48
// limits after its frame, out of order, while the channel asked then loses
// its own: no box shows channel 0's reading but channel 0's.  (A command
// that has not answered in the opening is looked for no more once the line
// stood quiet after it: its reply later than that, where another command's
// own is lost, is what the rule leaves.)
TEST(PacedLineLateReply, AReplyLaterThanFourLimitsIsNeverAnotherCommandsValue)
{
    for (const bool checksum : shapetest::kChecksums) {
        SCOPED_TRACE(shapetest::checksumName(checksum));
        const AiSeen clean = aiPasses(checksum, 4, {});
        ASSERT_EQ(clean.shown.size(), 8);
        const int lateMs = kLimitMs * 448 / 100;
        std::optional<sim::Bus::Clock::time_point> sentAt;
        bool asked = false;
        const AiSeen late = aiPasses(
            checksum, 4,
            [&](AiModule& m, sim::Bus& bus) {
                sim::ReplyFault second = sim::ReplyFault::nextFirst("#010", lateMs);
                second.after = 1;
                m.addReplyFault(second);
                m.hook = [&, lateMs, zeroAsks = 0](sim::Module&, const QString& text) mutable {
                    const auto now = bus.now();
                    if (text == "#010") {
                        if (++zeroAsks == 2)
                            sentAt = now;
                        return false;
                    }
                    // The command asked as the late reply comes loses its own.
                    const bool silent = sentAt && text.startsWith("#01") &&
                                        now >= *sentAt + milliseconds(lateMs - kLimitMs) &&
                                        now < *sentAt + milliseconds(lateMs);
                    asked = asked || silent;
                    return silent;
                };
            },
            &clean.shown);
        ASSERT_TRUE(sentAt.has_value()) << "channel 0 was never read";
        // The next reading, which the late reply could be, is doubted: the
        // line is let go quiet until that reply came (no command asked as
        // it comes), and the reading asked once more.
        EXPECT_FALSE(asked) << "a command was asked as the late reply came";
        EXPECT_TRUE(late.wrong.isEmpty()) << showList(late.wrong).toStdString();
    }
}

// Channel 0 silent three passes, then its reply comes late (1.2 limits)
// while channel 1's reply is lost: channel 0's reading is never shown on
// channel 1.
TEST(PacedLineLateReply, ASilentChannelAnsweringLateIsNeverTheNextChannel)
{
    for (const bool checksum : shapetest::kChecksums) {
        SCOPED_TRACE(shapetest::checksumName(checksum));
        const AiSeen clean = aiPasses(checksum, 6, {});
        ASSERT_EQ(clean.shown.size(), 8);
        int zeroAsks = 0;
        bool oneLost = false;
        const AiSeen seen = aiPasses(
            checksum, 6,
            [&](AiModule& m, sim::Bus&) {
                m.hook = [&](sim::Module& mod, const QString& text) {
                    if (text == "#010") {
                        ++zeroAsks;
                        if (zeroAsks == 4)
                            mod.addReplyFault(sim::ReplyFault::late("#010", kLimitMs * 12 / 10));
                        return zeroAsks <= 3;
                    }
                    if (text == "#011" && zeroAsks == 4 && !oneLost) {
                        oneLost = true;
                        return true;
                    }
                    return false;
                };
            },
            &clean.shown);
        ASSERT_GE(zeroAsks, 4);
        ASSERT_TRUE(oneLost);
        EXPECT_TRUE(seen.wrong.isEmpty()) << showList(seen.wrong).toStdString();
    }
}

// A channel that never answers costs its own limit a pass and at most one
// quiet line in the whole opening: passes 1 to 5, from channel 0's first
// ask to its sixth.  While an ask of channel 0 may still be answered, the
// next channel's reading is asked once more: at most the clean passes
// again.
TEST(LineRecordCost, AChannelThatNeverAnswersCostsItsOwnLimitAndAtMostOneQuietLine)
{
    for (const bool checksum : shapetest::kChecksums) {
        SCOPED_TRACE(shapetest::checksumName(checksum));
        const int passes = 5;
        const auto span = [&](bool silent, const QStringList* clean, AiSeen* seen) {
            std::vector<sim::Bus::Clock::time_point> asks;
            *seen = aiPasses(
                checksum, passes + 2,
                [&](AiModule& m, sim::Bus& bus) {
                    if (silent)
                        m.addReplyFault(sim::ReplyFault::lose("#010", 0));
                    m.hook = [&asks, &bus](sim::Module&, const QString& text) {
                        if (text == "#010")
                            asks.push_back(bus.now());
                        return false;
                    };
                },
                clean, false);
            EXPECT_GT(asks.size(), size_t(passes)) << "channel 0 asked " << asks.size() << " times";
            return asks.size() > size_t(passes) ? msOf(asks[passes] - asks[0]) : -1;
        };
        AiSeen clean, silent;
        const long long cleanMs = span(false, nullptr, &clean);
        const long long silentMs = span(true, &clean.shown, &silent);
        EXPECT_LE(silentMs, 2 * cleanMs + passes * kLimitMs + kLimitMs + 50)
            << passes << " passes took " << silentMs << " ms, " << cleanMs << " ms with channel 0 answering";
        EXPECT_TRUE(silent.wrong.isEmpty()) << showList(silent.wrong).toStdString();
    }
}

// The 6419's Setting, unchanged, against a module that leaves ~AAT20 and
// ~AAI unanswered: the frames of the Setting against a module that answers
// them, SetProtocol once, and no more time than those two reads' limits and
// one limit more.
TEST(LineRecordCost, AModuleThatLeavesTheSoftInitUnansweredCostsNoSecondSend)
{
    for (const bool checksum : shapetest::kChecksums) {
        SCOPED_TRACE(shapetest::checksumName(checksum));
        const auto setting = [&](bool ignores) {
            shapeflow::Flow f("6419", checksum, {}, [&](sim::Module& m) {
                m.setCompanyCode("8018");
                if (ignores) {
                    m.addReplyFault(sim::ReplyFault::lose("~01T20", 0));
                    m.addReplyFault(sim::ReplyFault::lose("~01I", 0));
                }
            });
            const simtest::WaitsMoveTheBus clock(f.sim.bus);
            EXPECT_TRUE(f.open());
            f.sim.port().clearTranscript();
            f.boxes.clear();
            const auto t0 = f.sim.bus.now();
            if (f.dlg)
                f.setting();
            return std::make_pair(f.seen(), msOf(f.sim.bus.now() - t0));
        };
        const auto [answered, answeredMs] = setting(false);
        ASSERT_EQ(shapetest::commands(answered.frames, checksum).filter(QRegularExpression("^~01T20$")).size(), 1)
            << showList(answered.frames).toStdString();
        const auto [ignored, ignoredMs] = setting(true);
        EXPECT_EQ(ignored.frames, answered.frames);
        EXPECT_EQ(shapetest::commands(ignored.frames, checksum).filter(QRegularExpression("^\\$01P")).size(), 1)
            << showList(ignored.frames).toStdString();
        EXPECT_EQ(ignored.boxes, answered.boxes);
        EXPECT_LE(ignoredMs, answeredMs + 3 * kLimitMs + 50)
            << "the Setting took " << ignoredMs << " ms, " << answeredMs << " ms where the module answers";
    }
}

// A module that answers every command just past its limit (1.05 limits):
// the configuration's acknowledgement comes within the line's bound, in the
// quiet wait before the next send, and is its acknowledgement: the Setting
// is told done, never unclear, with no read-back, in about a second and a
// half; the configuration goes out once.
TEST(LineRecordCost, AModuleAnsweringJustPastTheLimitIsToldDoneFromItsLateAcknowledgement)
{
    for (const bool newAddress : {true, false}) {
        SCOPED_TRACE(newAddress ? "new address" : "address kept");
        // A new rate needs INIT grounded.
        shapeflow::Flow f("6417", false, {}, [](sim::Module& m) { m.setInit(true); });
        const simtest::WaitsMoveTheBus clock(f.sim.bus);
        ASSERT_TRUE(f.open());
        if (newAddress)
            dlgtest::choose(*f.dlg, "cmbID", "10");
        else
            dlgtest::choose(*f.dlg, "cmbBaudrate", "19200");
        f.sim.port().clearTranscript();
        f.boxes.clear();
        f.module->setLateReply(kLimitMs * 105 / 100);
        const auto t0 = f.sim.bus.now();
        f.setting();
        const long long ms = msOf(f.sim.bus.now() - t0);
        const shapeflow::Seen seen = f.seen();
        const QStringList commands = shapetest::commands(seen.frames, false);
        EXPECT_EQ(commands.filter(QRegularExpression("^%01")).size(), 1) << showList(commands).toStdString();
        for (const QString& b : seen.boxes)
            EXPECT_FALSE(b.startsWith("The module's answer was unclear"))
                << b.toStdString() << " after " << ms << " ms: " << showList(seen.frames).toStdString();
        ASSERT_EQ(seen.boxes.size(), 1) << showList(seen.boxes).toStdString();
        EXPECT_TRUE(seen.boxes[0].startsWith("You successfully changed the configuration settings!"))
            << seen.boxes[0].toStdString();
        EXPECT_EQ(commands.filter(QRegularExpression("^\\$..2$")).size(), 0) << showList(commands).toStdString();
        EXPECT_EQ(f.module->address(), newAddress ? 10 : 1);
        EXPECT_LE(ms, 1500 + kLimitMs) << showList(seen.frames).toStdString();
    }
}

}  // namespace
