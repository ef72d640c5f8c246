// The channel boxes write the module's whole mask, so they take the mask only
// from a ReadChannelEnable reply of exactly its form: "!AA" and two hex
// digits.  A reply with one character more ("!01007" for mask 07 would read
// as 00), one less or one garbled reports no mask: a click on a box sends
// nothing ($01504 would switch channels 0 and 1 off) and tells the user, in
// every dialog that shows the boxes, with the checksum on and off.
#include "ChannelDialogs.h"

#include "dialogs/analog/perchannel/ZR6417HMsetup.h"
#include "dialogs/analog/perchannel/ZR6418setup.h"
#include "dialogs/analog/rtd/ZR643336Psetup.h"
#include "dialogs/analog/rtd/ZR643336setup.h"
#include "dialogs/analog/rtd/ZR6415Hsetup.h"
#include "dialogs/analog/rtd/ZR6415setup.h"
#include "dialogs/analog/rtd/ZR6436Hsetup.h"
#include "dialogs/analog/rtd/ZR6436Msetup.h"
#include "sim/PerChannelModule.h"
#include "sim/RtdHModule.h"
#include "sim/RtdModule.h"
#include "tests/support/ForeignReplyFixtures.h"
#include "tests/support/ReplyFixtures.h"

using namespace analogtest;
using namespace replytest;
using shapetest::BadReply;

namespace {

struct MaskDialog {
    QString model;
    std::function<ChannelModule(Bench&, const QString&, bool)> add;
    std::function<std::unique_ptr<zr::AioSetupDialog>(Bench&)> open;
};

template <class M>
ChannelModule addWithChecksum(Bench& b, const QString& model, bool checksum)
{
    auto& m = replytest::addScripted<M>(b.sim, model, checksum);
    return {m, m.replies};
}

const MaskDialog kMaskDialogs[] = {
    {"6417", addWithChecksum<sim::AnalogModule>, openAs<zr::AIOsetup>},
    {"6417M", addWithChecksum<sim::AnalogModule>, openAs<zr::ZR6417setup>},
    {"6419", addWithChecksum<sim::PerChannelModule>, openAs<zr::ZR6418setup>},
    {"6417H", addWithChecksum<sim::PerChannelModule>, openAs<zr::ZR6417HMsetup>},
    {"6415H", addWithChecksum<sim::RtdHModule>, openAs<zr::ZR6415Hsetup>},
    {"6436H", addWithChecksum<sim::RtdHModule>, openAs<zr::ZR6436Hsetup>},
    {"6436M", addWithChecksum<sim::RtdHModule>, openAs<zr::ZR6436Msetup>},
    {"6433", addWithChecksum<sim::RtdModule>, openAs<zr::ZR643336setup>},
    {"6436", addWithChecksum<sim::RtdModule>, openAs<zr::ZR643336setup>},
    {"6433P", addWithChecksum<sim::RtdModule>, openAs<zr::ZR643336Psetup>},
    {"6436P", addWithChecksum<sim::RtdModule>, openAs<zr::ZR643336Psetup>},
    {"6415", addWithChecksum<sim::RtdModule>, openAs<zr::ZR6415setup>},
};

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

TEST(AioChannelMaskShape, AMaskReplyOfAnotherLengthLetsNoBoxWrite)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const MaskDialog& dialog : kMaskDialogs) {
            for (const auto& [reply, checksumOffToo] : kBadMasks) {
                if (!checksum && !checksumOffToo)
                    continue;
                SCOPED_TRACE(QString("%1, %2 (%3), %4")
                                 .arg(dialog.model, reply.how, reply.text, shapetest::checksumName(checksum))
                                 .toStdString());
                Bench b;
                ChannelModule m = dialog.add(b, dialog.model, checksum);
                m.enables.setChannelMask(0x07);
                m.replies["$016"] = reply.text;
                auto d = dialog.open(b);
                QString before, after;
                QStringList sent, told;
                b.whileDetecting(*d, [&] {
                    before = boxes(*d);
                    b.sim.port().clearTranscript();
                    b.boxes.clear();
                    box(*d, 2)->click();
                    sent = shapetest::commands(b.sim.port().transcript(), checksum);
                    after = boxes(*d);
                    told = boxTexts(b.boxes);
                });
                EXPECT_EQ(sent, QStringList());
                EXPECT_EQ(after, before);
                EXPECT_EQ(told, QStringList{kUnknownBox});
                EXPECT_EQ(m.enables.channelMask(), 0x07);
                EXPECT_EQ(m.enables.maskWrites(), QStringList());
            }
        }
    }
}

// The same module answering "!0107": the boxes show channels 0 to 2 on, and
// a click on box 2 switches channel 2 alone off.
TEST(AioChannelMaskShape, AMaskReplyOfItsOwnFormLetsTheBoxesWrite)
{
    for (const bool checksum : shapetest::kChecksums) {
        for (const MaskDialog& dialog : kMaskDialogs) {
            SCOPED_TRACE(QString("%1, %2").arg(dialog.model, shapetest::checksumName(checksum)).toStdString());
            Bench b;
            ChannelModule m = dialog.add(b, dialog.model, checksum);
            m.enables.setChannelMask(0x07);
            auto d = dialog.open(b);
            QString before;
            QStringList sent, told;
            b.whileDetecting(*d, [&] {
                before = boxes(*d);
                b.sim.port().clearTranscript();
                b.boxes.clear();
                box(*d, 2)->click();
                sent = shapetest::commands(b.sim.port().transcript(), checksum);
                told = boxTexts(b.boxes);
            });
            EXPECT_EQ(before, "111");
            EXPECT_EQ(sent, QStringList{"$01503"});
            EXPECT_EQ(told, QStringList());
            EXPECT_EQ(m.enables.channelMask(), 0x03);
        }
    }
}

}  // namespace
