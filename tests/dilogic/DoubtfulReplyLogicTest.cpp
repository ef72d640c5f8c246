// A DI logic read whose reply is lost or late costs its own setting only: the
// DI LED logic read (~AAX3) goes unanswered once, and the DI active level
// read right after it (~AAD), whose reply has the same form, still shows the
// module's active level, also where the LED logic's reply comes two limits
// late right as the active level's own reply is lost (a value read once in
// the opening is asked once more, never taken from the frame the LED logic's
// read may have sent).  Checksum off and on, at address 0A, on the clock of
// the dialog's own waits.
#include "LogicBench.h"

#include "sim/LineFaults.h"

using namespace logictest;

namespace {

const QStringList kActiveOptions = {"optDI_off", "optDI_on"};

struct Seen {
    QStringList shown;  // the DI active options selected
    int activeReads = 0;
};

// The DI active options selected after Extend Control's first pass, the
// line doing `faults`.
Seen activeLevelShown(bool checksum, const std::vector<sim::ReplyFault>& faults)
{
    LogicBench b;
    auto& m = b.add("6455", 0x00, 0x0A, checksum);
    m.setLedLogic(0);
    m.setActiveLevel(1);
    for (const sim::ReplyFault& f : faults)
        m.addReplyFault(f);
    const simtest::WaitsMoveTheBus clock(b.sim.bus);
    b.open();
    Seen seen;
    b.extend({{1, [&] {
                   seen.shown = b.selected(kActiveOptions);
                   dlgtest::click(*b.dlg, "cmdextralexit");
               }}});
    seen.activeReads = int(b.transcript().filter(QRegularExpression("\\|~0AD(..)?\\r$")).size());
    EXPECT_EQ(m.replyFaultsLeft(), 0) << "the DI logic was never read";
    EXPECT_EQ(m.activeLevel(), 1);
    return seen;
}

TEST(DoubtfulReplyLogic, ALostOrLateLedLogicReplyHidesNotTheActiveLevel)
{
    const struct {
        const char* what;
        std::vector<sim::ReplyFault> faults;
        int activeReads;
    } cases[] = {
        {"a clean line", {}, 1},
        // The LED logic's read left silent: its late reply could still be
        // the active level's frame, which is asked once more.
        {"the LED logic's reply lost", {sim::ReplyFault::lose("~0AX3")}, 2},
        {"the LED logic's reply two limits late, the active level's lost",
         {sim::ReplyFault::late("~0AX3", 1100), sim::ReplyFault::lose("~0AD")}, 2},
    };
    for (const auto& c : cases) {
        for (const bool checksum : {false, true}) {
            SCOPED_TRACE(QString("%1, checksum %2").arg(c.what, checksum ? "on" : "off").toStdString());
            const Seen seen = activeLevelShown(checksum, c.faults);
            EXPECT_EQ(seen.shown, QStringList{"optDI_on"});
            EXPECT_EQ(seen.activeReads, c.activeReads) << "reads of the active level";
        }
    }
}

}  // namespace
