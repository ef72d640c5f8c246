// Another address's whole frame before the module's own reply to the
// channel enable read is passed over: the boxes show this module's mask,
// and a click on a box writes this module's mask with that one box changed,
// with the checksum on and off.
#include "ChannelDialogs.h"

#include "tests/support/LineFaultFixtures.h"

using namespace analogtest;

namespace {

TEST(AioForeignMask, TheBoxesShowThisModulesOwnMask)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(foreigntest::checksumName(checksum));
        Bench b;
        auto& m = b.add("6417", 1, checksum);
        // Channels 0 and 1 on; module 02's frame says 2 to 7.
        m.setChannelMask(0x03);
        foreigntest::lineFaults(m).foreignFirst["$016"] = "!02FC";
        auto d = b.open<zr::AIOsetup>();
        QString shown;
        QStringList sent;
        b.whileDetecting(*d, [&] {
            shown = boxes(*d);
            b.sim.port().clearTranscript();
            box(*d, 2)->click();
            sent = foreigntest::bodiesStarting(b.sim.port().transcript(), checksum, {"$015"});
        });
        EXPECT_EQ(shown, "110") << "the boxes show another module's mask";
        EXPECT_EQ(sent, QStringList{"$01507"});
        EXPECT_EQ(m.channelMask(), 0x07);
        EXPECT_EQ(replytest::boxTexts(b.boxes), QStringList{});
    }
}

}  // namespace
