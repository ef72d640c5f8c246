// A reply more than two limits late is never the next command's: a 6418BM
// answers ~01BO (burn-out on, "!011") inside the read of $01P that follows
// it, whose reply has the same form.  The protocol list shows the module's own
// protocol, and the unchanged Setting writes that protocol, not Modbus.
#include "PerChanBench.h"

#include "tests/support/LineFaultFixtures.h"

using namespace perchantest;

namespace {

TEST(PerChanLateReply, ALateBurnoutReplyIsNotTheProtocol)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        Bench b;
        auto& m = addModule(b, "6418BM", 1, checksum);
        m.setBurnout(true);
        const foreigntest::LateIntoNextRead late(m, "~01BO");
        auto d = b.open<zr::ZR6418setup>(true);
        EXPECT_TRUE(late.came());
        EXPECT_EQ(dlgtest::textOf(*d, "cmbProtocol"), "ASCII");
        b.sim.port().clearTranscript();
        dlgtest::click(*d, "cmdset");
        const QStringList sent = foreigntest::bodiesOf(b.sim.port().transcript(), checksum);
        EXPECT_FALSE(sent.contains("$01P1")) << sent.join(" ").toStdString();
        EXPECT_EQ(m.protocol(), 0);
    }
}

}  // namespace
