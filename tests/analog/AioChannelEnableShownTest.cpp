// A channel's enable box keeps the user's tick once the module has
// acknowledged the mask; after a refusal or no answer it shows again what it
// showed, and the user is told.  In every dialog built on the analog input
// design that shows the boxes: the generic ones, the RTD ones and the
// per-channel ones.
#include "AnalogBench.h"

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

struct Module {
    sim::ChannelEnables& enables;
    Replies& replies;
};

// Puts a module of M whose replies can be scripted on the bus and selects it.
template <class M>
Module addModule(Bench& b, const QString& model)
{
    auto& m = addScripted<M>(b.sim, model);
    return {m, m.replies};
}

struct Dialog {
    QString model;
    std::function<Module(Bench&, const QString&)> add;
    std::function<std::unique_ptr<zr::AioSetupDialog>(Bench&)> open;
};

template <class D>
std::unique_ptr<zr::AioSetupDialog> openAs(Bench& b)
{
    return b.open<D>();
}

const Dialog kDialogs[] = {
    {"6417", addModule<sim::AnalogModule>, openAs<zr::AIOsetup>},
    {"6417M", addModule<sim::AnalogModule>, openAs<zr::ZR6417setup>},
    {"6433", addModule<sim::RtdModule>, openAs<zr::ZR643336setup>},
    {"6415H", addModule<sim::RtdHModule>, openAs<zr::ZR6415Hsetup>},
    {"6419", addModule<sim::PerChannelModule>, openAs<zr::ZR6418setup>},
    {"6417H", addModule<sim::PerChannelModule>, openAs<zr::ZR6417HMsetup>},
};

// Boxes 0 to 2, ticked ("1") or not.
QString boxes(QDialog& d)
{
    QString s;
    for (int i = 0; i < 3; ++i)
        s += child<QCheckBox>(d, QString("checkAI(%1)").arg(i))->isChecked() ? '1' : '0';
    return s;
}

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
    for (const Dialog& dialog : kDialogs) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("%1 box %2 %3").arg(dialog.model).arg(c.box).arg(replyName(c.reply)).toStdString());
            Bench b;
            Module m = dialog.add(b, dialog.model);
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
