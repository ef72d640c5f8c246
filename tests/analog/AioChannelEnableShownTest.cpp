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

using namespace analogtest;

namespace {

using Replies = std::map<QString, std::optional<QString>>;

enum class Reply { Own, Refused, Silent };

const QString kRefused = QStringLiteral("The module refused the setting!");
const QString kRefusedBox = kRefused + " | Error message! | " + QString::number(int(zr::Icon::Error));
const QString kSilentBox = kCantFind + " | Note! | " + QString::number(int(zr::Icon::Warning));

struct Module {
    sim::ChannelEnables& enables;
    Replies& replies;
};

// Puts a module of M whose replies can be scripted on the bus and selects it.
template <class M>
Module addScripted(Bench& b, const QString& model)
{
    auto& m = b.sim.bus.add(std::make_unique<simtest::Scripted<M>>(sim::ModuleSetup{model, 1, 9600, false, 0}));
    b.sim.select(m);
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
    {"6417", addScripted<sim::AnalogModule>, openAs<zr::AIOsetup>},
    {"6417M", addScripted<sim::AnalogModule>, openAs<zr::ZR6417setup>},
    {"6433", addScripted<sim::RtdModule>, openAs<zr::ZR643336setup>},
    {"6415H", addScripted<sim::RtdHModule>, openAs<zr::ZR6415Hsetup>},
    {"6419", addScripted<sim::PerChannelModule>, openAs<zr::ZR6418setup>},
    {"6417H", addScripted<sim::PerChannelModule>, openAs<zr::ZR6417HMsetup>},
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
        {1, "$01501", Reply::Own, "100", {}, 0x01},
        {1, "$01501", Reply::Refused, "110", {kRefusedBox}, 0x03},
        {1, "$01501", Reply::Silent, "110", {kSilentBox}, 0x03},
        {2, "$01507", Reply::Own, "111", {}, 0x07},
        {2, "$01507", Reply::Refused, "110", {kRefusedBox}, 0x03},
        {2, "$01507", Reply::Silent, "110", {kSilentBox}, 0x03},
    };
    for (const Dialog& dialog : kDialogs) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("%1 box %2 reply %3").arg(dialog.model).arg(c.box).arg(int(c.reply)).toStdString());
            Bench b;
            Module m = dialog.add(b, dialog.model);
            m.enables.setChannelMask(0x03);
            if (c.reply == Reply::Refused)
                m.replies[c.command] = QStringLiteral("?01");
            else if (c.reply == Reply::Silent)
                m.replies[c.command] = std::nullopt;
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
            QStringList shown;
            for (const auto& box : b.boxes.boxes)
                shown << box.text + " | " + box.title + " | " + QString::number(int(box.icon));
            EXPECT_EQ(before, "110");
            // One write: the box set back sends nothing.
            EXPECT_EQ(sent, frames({c.command}));
            EXPECT_EQ(after, c.after);
            EXPECT_EQ(shown, c.boxes);
            EXPECT_EQ(atMessage, c.boxes.isEmpty() ? QString("(no message)") : before);
            EXPECT_EQ(m.enables.channelMask(), c.mask);
            EXPECT_FALSE(d->isClosing());
        }
    }
}

}  // namespace
