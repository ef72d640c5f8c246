// The channel boxes write the module's whole mask, so they take the mask only
// from a ReadChannelEnable reply of exactly its form: "!AA" and two hex
// digits.  A reply with one character more ("!01007" for mask 07 would read
// as 00), one less or one garbled reports no mask: a click on a box sends
// nothing ($01504 would switch channels 0 and 1 off) and tells the user, in
// every dialog that shows the boxes, with the checksum on and off.
#include "ChannelDialogs.h"

#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/ReplyFixtures.h"

using namespace analogtest;
using namespace replytest;
using shapetest::BadReply;

namespace {

// Mask 07 as the module sends it ("!0107"), with one character gained, lost
// or garbled.  (A reply cut short or garbled with the checksum off is
// AioChannelMaskUnread's.)
struct BadMask {
    BadReply reply;
    bool checksumOffToo;
};
const BadMask kBadMasks[] = {
    {{"one character gained", QStringLiteral("!01007")}, true},
    {{"one character lost", QStringLiteral("!017")}, false},
    {{"one character garbled", QStringLiteral("!01Z7")}, false},
};

const QString kUnknownBox = QStringLiteral(
    "Sorry! The module did not report which channels are enabled, please read it again (Detect) first! | "
    "Error message! | error");

struct BoxClick {
    QString before, after;  // boxes 0 to 2 before and after the click
    QStringList sent, told;
    int mask = -1;          // the module's mask afterwards
    QStringList maskWrites;
};

// A module of the dialog's model with channels 0 to 2 on (mask 07), its
// ReadChannelEnable answered by `reply` (nullopt: its own reply); once the
// status loop runs, a click on box 2.
BoxClick clickBox2(const ChannelDialog& dialog, bool checksum, const std::optional<QString>& reply)
{
    Bench b;
    sim::Module& m = b.sim.add(dialog.model, 1, 9600, checksum);
    b.sim.select(m);
    auto& enables = dynamic_cast<sim::ChannelEnables&>(m);
    enables.setChannelMask(0x07);
    if (reply)
        shapetest::answerWith(m, {{"$016", *reply}});
    auto d = dialog.open(b);
    BoxClick c;
    b.whileDetecting(*d, [&] {
        c.before = boxes(*d);
        b.sim.port().clearTranscript();
        b.boxes.clear();
        box(*d, 2)->click();
        c.sent = shapetest::commands(b.sim.port().transcript(), checksum);
        c.after = boxes(*d);
        c.told = boxTexts(b.boxes);
    });
    c.mask = enables.channelMask();
    c.maskWrites = enables.maskWrites();
    return c;
}

TEST(AioChannelMaskShape, AMaskReplyOfAnotherLengthLetsNoBoxWrite)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const ChannelDialog& dialog : kChannelBoxDialogs) {
            for (const auto& [reply, checksumOffToo] : kBadMasks) {
                if (!checksum && !checksumOffToo)
                    continue;
                SCOPED_TRACE(QString("%1, %2 (%3), %4")
                                 .arg(dialog.model, reply.how, reply.text, shapetest::checksumName(checksum))
                                 .toStdString());
                const BoxClick c = clickBox2(dialog, checksum, reply.text);
                EXPECT_EQ(c.sent, QStringList());
                EXPECT_EQ(c.after, c.before);
                EXPECT_EQ(c.told, QStringList{kUnknownBox});
                EXPECT_EQ(c.mask, 0x07);
                EXPECT_EQ(c.maskWrites, QStringList());
            }
        }
    }
}

// The module's own reply "!0107": the boxes show channels 0 to 2 on, and a
// click on box 2 switches channel 2 alone off.
TEST(AioChannelMaskShape, AMaskReplyOfItsOwnFormLetsTheBoxesWrite)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const ChannelDialog& dialog : kChannelBoxDialogs) {
            SCOPED_TRACE(QString("%1, %2").arg(dialog.model, shapetest::checksumName(checksum)).toStdString());
            const BoxClick c = clickBox2(dialog, checksum, std::nullopt);
            EXPECT_EQ(c.before, "111");
            EXPECT_EQ(c.sent, QStringList{"$01503"});
            EXPECT_EQ(c.told, QStringList());
            EXPECT_EQ(c.mask, 0x03);
        }
    }
}

}  // namespace
