// The alarm limits on a line that loses a reply or brings one late.  The
// low limit's read is never given the high limit's reply, whether the high
// limit's read went unanswered, came after the low one's, or came in order
// behind a late reply before it: the low box shows the module's own low
// limit, and its Set writes that, never the high limit.  A lost read costs
// its own value only.  Checksum off and on, on the clock of the dialog's
// own waits.
#include "AlarmBench.h"

#include "sim/LineFaults.h"
#include "platform/WindowTurn.h"
#include "tests/support/LineFaultFixtures.h"

#include <QTimer>

#include <utility>

using namespace alarmtest;

namespace {

const QString kAskedTheSign = QStringLiteral("Sorry! Please choose the sign of the alarm value first!");

struct LowLimitSeen {
    QStringList low;   // sign and value shown
    QStringList sent;  // the low Set's frames, checksum removed
    QStringList told;  // its message boxes
};

// The 6412 with the high limit +05.000 and the low limit -03.000; the line
// does `fault`.  Extend Control, then the low limit's Set once the status
// loop has polled.
LowLimitSeen lowLimitOf(bool checksum, const sim::ReplyFault& fault)
{
    Bench b;
    auto& m = addAlarm(b, "6412", 1, checksum);
    m.setTypeCode("08");
    m.setHighLimit("+05.000");
    m.setLowLimit("-03.000");
    m.addReplyFault(fault);
    const simtest::WaitsMoveTheBus clock(b.sim.bus);
    auto d = openAlarm(b, "6412", true);
    LowLimitSeen seen;
    // The guard only keeps a broken test from hanging: an opening that waits
    // out a late reply takes what it takes.
    dlgtest::clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                          {{[&] { return d->readerPasses() >= 1; },
                            [&] {
                                seen.low = {text(*d, "cmbLow"), text(*d, "txtLowAlarm")};
                                b.sim.port().clearTranscript();
                                b.boxes.clear();
                                dlgtest::click(*d, "cmdLowalarmSet");
                                seen.sent = foreigntest::bodiesOf(withoutPolls(b.sim.port().transcript()), checksum);
                                seen.told = b.boxes.texts();
                                child<QPushButton>(*d, "cmdextralexit")->click();
                            }}},
                          {QStringLiteral("cmdAILOOPstop"), dlgtest::kGuardMs, true});
    EXPECT_EQ(m.replyFaultsLeft(), 0) << "the faulty reply's command was never sent";
    EXPECT_EQ(m.lowLimit(), "-03.000");
    return seen;
}

TEST(DoubtfulReplyAlarm, TheLowLimitIsTheModulesWhateverTheHighLimitsReplyDid)
{
    const struct {
        const char* what;
        sim::ReplyFault fault;
    } cases[] = {
        {"the high limit's reply lost", sim::ReplyFault::lose("@01RH")},
        {"the LED source answered 1700 ms late, the high limit behind it",
         sim::ReplyFault::late("$018", 1700)},
        {"the high limit answered after the low limit's reply", sim::ReplyFault::nextFirst("@01RH")},
        {"the high limit answered 1200 ms late, the low limit at once", sim::ReplyFault::nextFirst("@01RH", 1200)},
    };
    for (const auto& c : cases) {
        for (const bool checksum : {false, true}) {
            SCOPED_TRACE(QString("%1, %2").arg(c.what, foreigntest::checksumName(checksum)).toStdString());
            const LowLimitSeen seen = lowLimitOf(checksum, c.fault);
            EXPECT_EQ(seen.low, (QStringList{"-", "03.000"}));
            EXPECT_TRUE(seen.sent.contains("@01LO-03.000")) << seen.sent.join(' ').toStdString();
            EXPECT_FALSE(seen.sent.contains("@01LO+05.000")) << seen.sent.join(' ').toStdString();
            EXPECT_FALSE(seen.told.contains(kAskedTheSign));
        }
    }
}

// The output state read (@01DI) takes a frame of its form that no ask
// explains (another command's reply later than the bound, the event
// counter's "!01" and five digits, here DO1 on) handed over on its own right
// before the module's own reply (all outputs off), on a clean line that
// reads nothing on.  The module's own reply behind it, looked for before the
// lamps are lit, shows the line: the lamps never show the frame taken, and
// take no click until the next read: a click on an output right after the
// pass writes nothing.
TEST(DoubtfulReplyAlarm, AStateFrameRightBehindTheOneTakenMakesTheOutputsUnknown)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        Bench b;
        auto& m = b.sim.bus.add(std::make_unique<simtest::Watched<sim::AlarmModule>>(
            sim::ModuleSetup{"6412", 1, 9600, checksum, 0}, alarmProfileOf("6412")));
        b.sim.select(m);
        m.setOutputs(0);
        simtest::pace(b.sim.bus, sim::HandOver::frames());
        m.addReplyFault(sim::ReplyFault::foreignFirst("@01DI", "!0100203"));
        const simtest::WaitsMoveTheBus clock(b.sim.bus);
        auto d = openAlarm(b, "6412", true);
        QStringList sent, told, lamps, shown;
        bool clicked = false;
        // The user's click once the pass that read the state is over.
        std::function<void()> click = [&] {
            if (zr::WindowTurn::handlingAny()) {
                QTimer::singleShot(0, d.get(), click);
                return;
            }
            // What the lamps show once the pass is over, before the click.
            shown = {lampState(*d, "imgDO0"), lampState(*d, "imgDO1")};
            b.sim.port().clearTranscript();
            b.boxes.clear();
            clickOutput(*d, 0);
            sent = foreigntest::bodiesOf(withoutPolls(b.sim.port().transcript()), checksum);
            told = b.boxes.texts();
            lamps = {lampState(*d, "imgDO0"), lampState(*d, "imgDO1")};
            clicked = true;
        };
        bool armed = false;
        m.onCommand = [&](const QString& command) {
            if (command == "@01DI" && !std::exchange(armed, true))
                QTimer::singleShot(0, d.get(), click);
        };
        dlgtest::clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                              {{[&] { return clicked; },
                                [&] { child<QPushButton>(*d, "cmdextralexit")->click(); }}},
                              {QStringLiteral("cmdAILOOPstop"), dlgtest::kGuardMs, true});
        m.onCommand = {};
        EXPECT_EQ(m.replyFaultsLeft(), 0) << "the state was never read";
        EXPECT_EQ(sent.filter("@01DO"), QStringList{}) << "an output written from the frame taken";
        EXPECT_EQ(m.outputs(), 0);
        EXPECT_EQ(shown, (QStringList{"-", "-"})) << "DO0, DO1 once the pass was over";
        EXPECT_EQ(lamps, (QStringList{"-", "-"})) << "DO0, DO1";
        // A lamp that shows nothing takes no click: nothing to tell.
        EXPECT_EQ(told, QStringList{});
    }
}

}  // namespace
