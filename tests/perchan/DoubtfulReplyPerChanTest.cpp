// The burnout read's reply lost once costs the burnout switch only: the
// protocol and Modbus format reads after it, whose replies have the same
// form, still show the module's settings, and the Setting, once the user
// has chosen the burnout switch, goes out as it does when every read is
// answered.  Checksum off and on.
#include "PerChanBench.h"

#include "sim/LineFaults.h"
#include "tests/support/LineFaultFixtures.h"

using namespace perchantest;

namespace {

struct BurnoutLost {
    QStringList lists;  // cmbProtocol, cmbModbusformat after the opening
    QStringList frames;
    QStringList boxes;
    QStringList row;
};

// The 6419 in ASCII with burnout detection off; ~01BO's reply lost once when
// told.  The user chooses "Disable" for the burnout switch and presses
// Setting.
BurnoutLost settingAfterOpening(bool checksum, bool loseBurnout)
{
    Bench b;
    auto& m = addModule(b, "6419", 1, checksum);
    m.setBurnout(false);
    if (loseBurnout)
        m.addReplyFault(sim::ReplyFault::lose("~01BO"));
    auto d = b.open<zr::ZR6418setup>(true);
    BurnoutLost seen;
    seen.lists = {dlgtest::textOf(*d, "cmbProtocol"), dlgtest::textOf(*d, "cmbModbusformat")};
    EXPECT_EQ(m.replyFaultsLeft(), 0) << "the burnout switch was never read";
    dlgtest::choose(*d, "cmbBurnout", "Disable");
    b.sim.port().clearTranscript();
    b.boxes.clear();
    dlgtest::click(*d, "cmdset");
    dlgtest::pumpUntil([&] { return !d->isBusy(); });
    seen.frames = b.sim.port().transcript();
    seen.boxes = b.boxes.texts();
    seen.row = dlgtest::rowCells(b.sim.host);
    EXPECT_EQ(m.protocol(), 0);
    EXPECT_FALSE(m.burnout());
    return seen;
}

TEST(DoubtfulReplyPerChan, ALostBurnoutReplyHidesNotTheProtocol)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum ? "checksum on" : "checksum off");
        const BurnoutLost answered = settingAfterOpening(checksum, false);
        ASSERT_EQ(answered.lists, (QStringList{"ASCII", "Engineer unit"}));
        ASSERT_EQ(answered.boxes.size(), 1);
        ASSERT_TRUE(answered.boxes[0].startsWith("You successfully changed the configuration settings!"));
        const BurnoutLost lost = settingAfterOpening(checksum, true);
        EXPECT_EQ(lost.lists, answered.lists);
        EXPECT_EQ(lost.boxes, answered.boxes);
        EXPECT_EQ(lost.row, answered.row);
        // The Setting's frames, each as often as the line needs it but none other.
        EXPECT_TRUE(foreigntest::keepsInOrder(lost.frames, answered.frames));
        for (const QString& f : lost.frames)
            EXPECT_TRUE(answered.frames.contains(f)) << f.toStdString();
    }
}

}  // namespace
