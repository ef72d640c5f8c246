// A DI logic read whose reply is lost costs its own setting only: the DI
// LED logic read (~AAX3) goes unanswered once, and the DI active level read
// right after it (~AAD), whose reply has the same form, still shows the
// module's active level.  Checksum off and on, at address 0A.
#include "LogicBench.h"

#include "sim/LineFaults.h"

using namespace logictest;

namespace {

const QStringList kActiveOptions = {"optDI_off", "optDI_on"};

// The DI active options selected after Extend Control's first pass, the LED
// logic read's reply lost when told.
QStringList activeLevelShown(bool checksum, bool loseLedLogic)
{
    LogicBench b;
    auto& m = b.add("6455", 0x00, 0x0A, checksum);
    m.setLedLogic(0);
    m.setActiveLevel(1);
    if (loseLedLogic)
        m.addReplyFault(sim::ReplyFault::lose("~0AX3"));
    b.open();
    QStringList shown;
    b.extend({{1, [&] {
                   shown = b.selected(kActiveOptions);
                   dlgtest::click(*b.dlg, "cmdextralexit");
               }}});
    EXPECT_EQ(m.replyFaultsLeft(), 0) << "the DI LED logic was never read";
    EXPECT_EQ(m.activeLevel(), 1);
    return shown;
}

TEST(DoubtfulReplyLogic, ALostLedLogicReplyHidesNotTheActiveLevel)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum ? "checksum on" : "checksum off");
        ASSERT_EQ(activeLevelShown(checksum, false), QStringList{"optDI_on"});
        EXPECT_EQ(activeLevelShown(checksum, true), QStringList{"optDI_on"});
    }
}

}  // namespace
