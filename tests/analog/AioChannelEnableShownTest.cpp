// A channel's enable box keeps the user's tick once the module has
// acknowledged the mask; after a refusal or no answer it shows again what it
// showed, and the user is told.  In every dialog built on the analog input
// design that shows the boxes: the generic ones, the RTD ones and the
// per-channel ones.
#include "ChannelDialogs.h"

#include "dialogs/analog/perchannel/ZR6417HMsetup.h"
#include "dialogs/analog/perchannel/ZR6418setup.h"
#include "dialogs/analog/rtd/ZR643336setup.h"
#include "dialogs/analog/rtd/ZR6415Hsetup.h"
#include "sim/PerChannelModule.h"
#include "sim/RtdHModule.h"
#include "sim/RtdModule.h"
#include "tests/support/ReplyFixtures.h"

using namespace analogtest;
using namespace replytest;

namespace {

const ChannelDialog kDialogs[] = {
    {"6417", addChannelModule<sim::AnalogModule>, openAs<zr::AIOsetup>},
    {"6417M", addChannelModule<sim::AnalogModule>, openAs<zr::ZR6417setup>},
    {"6433", addChannelModule<sim::RtdModule>, openAs<zr::ZR643336setup>},
    {"6415H", addChannelModule<sim::RtdHModule>, openAs<zr::ZR6415Hsetup>},
    {"6419", addChannelModule<sim::PerChannelModule>, openAs<zr::ZR6418setup>},
    {"6417H", addChannelModule<sim::PerChannelModule>, openAs<zr::ZR6417HMsetup>},
};

TEST(AioChannelEnableShown, BoxKeepsTheTickOnceAcknowledged)
{
    // Channels 0 and 1 on; the user unticks channel 1, then ticks channel 2.
    struct {
        int box;
        QString command;
        Reply reply;
        QString after;
        QStringList boxes;
        int mask;  // the module's mask afterwards
    } cases[] = {
        {1, "$01501", Reply::Ack, "100", {}, 0x01},
        {1, "$01501", Reply::Refused, "110", {kRefusedBox}, 0x03},
        {1, "$01501", Reply::Silent, "110", {kSilentBox}, 0x03},
        {2, "$01507", Reply::Ack, "111", {}, 0x07},
        {2, "$01507", Reply::Refused, "110", {kRefusedBox}, 0x03},
        {2, "$01507", Reply::Silent, "110", {kSilentBox}, 0x03},
    };
    for (const ChannelDialog& dialog : kDialogs) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("%1 box %2 %3").arg(dialog.model).arg(c.box).arg(replyName(c.reply)).toStdString());
            Bench b;
            ChannelModule m = dialog.add(b, dialog.model);
            m.enables.setChannelMask(0x03);
            scriptReply(m.replies, c.command, c.reply);
            auto d = dialog.open(b);
            QString before, after, atMessage = "(no message)";
            QStringList sent;
            b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                atMessage = boxes(*d);
                return QMessageBox::Ok;
            };
            b.whileDetecting(*d, [&] {
                before = boxes(*d);
                b.sim.port().clearTranscript();
                child<QCheckBox>(*d, QString("checkAI(%1)").arg(c.box))->click();
                sent = b.sim.port().transcript();
                after = boxes(*d);
            });
            EXPECT_EQ(before, "110");
            // One write: the box set back sends nothing.
            EXPECT_EQ(sent, frames({c.command}));
            EXPECT_EQ(after, c.after);
            EXPECT_EQ(boxTexts(b.boxes), c.boxes);
            EXPECT_EQ(atMessage, c.boxes.isEmpty() ? QString("(no message)") : before);
            EXPECT_EQ(m.enables.channelMask(), c.mask);
            EXPECT_FALSE(d->isClosing());
        }
    }
}

}  // namespace
