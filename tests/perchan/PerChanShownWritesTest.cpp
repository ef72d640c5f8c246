// The per-channel dialogs' own writes whose effect the window shows: the
// cold-junction compensation switch (6418 line) and, on the 6417H line, the
// unit of a channel whose range was set.  They show the new state once the
// module has acknowledged the write; after a refusal or no answer they show
// again what they showed, and the user is told.
#include "PerChanBench.h"

using namespace perchantest;

namespace {

using ScriptedPerChannel = simtest::Scripted<sim::PerChannelModule>;

enum class Reply { Own, Refused, Silent };

const QString kRefused = QStringLiteral("The module refused the setting!");
const QString kRefusedBox = kRefused + " | Error message! | " + QString::number(int(zr::Icon::Error));
const QString kSilentBox = kCantFind + " | Note! | " + QString::number(int(zr::Icon::Warning));

ScriptedPerChannel& addScripted(Bench& b, const QString& model, const QString& command, Reply r)
{
    auto& m = b.sim.bus.add(std::make_unique<ScriptedPerChannel>(sim::ModuleSetup{model, 1, 9600, false, 0}));
    b.sim.select(m);
    if (r == Reply::Refused)
        m.replies[command] = QStringLiteral("?01");
    else if (r == Reply::Silent)
        m.replies[command] = std::nullopt;
    return m;
}

QStringList boxesOf(Bench& b)
{
    QStringList out;
    for (const auto& box : b.boxes.boxes)
        out << box.text + " | " + box.title + " | " + QString::number(int(box.icon));
    return out;
}

QStringList boxesFor(Reply r)
{
    if (r == Reply::Refused)
        return {kRefusedBox};
    if (r == Reply::Silent)
        return {kSilentBox};
    return {};
}

TEST(PerChanShownWrites, CompensationSwitch)
{
    for (const bool on : {false, true}) {
        for (const Reply reply : {Reply::Own, Reply::Refused, Reply::Silent}) {
            SCOPED_TRACE(QString("to %1, reply %2").arg(on).arg(int(reply)).toStdString());
            Bench b;
            const QString command = on ? "~01C1" : "~01C0";
            auto& m = addScripted(b, "6419", command, reply);
            m.setCjcEnabled(!on);
            auto d = b.open<zr::ZR6418setup>();
            auto* box = child<QCheckBox>(*d, "chkCJC");
            bool before = on, after = on, atMessage = on;
            QStringList sent;
            b.boxes.decide = [&](const zr::MessageBoxRecord&) {
                atMessage = box->isChecked();
                return QMessageBox::Ok;
            };
            b.whileDetecting(*d, [&] {
                before = box->isChecked();
                b.sim.port().clearTranscript();
                box->click();
                sent = withoutPolls(b.sim.port().transcript());
                after = box->isChecked();
            });
            const bool taken = reply == Reply::Own;
            EXPECT_EQ(before, !on);
            // One write: the box set back sends nothing.
            EXPECT_EQ(sent, frames({command}));
            EXPECT_EQ(after, taken ? on : !on);
            EXPECT_EQ(boxesOf(b), boxesFor(reply));
            if (!taken) {
                EXPECT_EQ(atMessage, !on);
            }
            EXPECT_EQ(m.cjcEnabled(), taken ? on : !on);
        }
    }
}

// 6417H: channel 1 from "-10~10V" (V) to "-20~20mA" (mA).
TEST(PerChanShownWrites, ChannelUnitFollowsTheRangeOnceAcknowledged)
{
    for (const Reply reply : {Reply::Own, Reply::Refused, Reply::Silent}) {
        SCOPED_TRACE(int(reply));
        Bench b;
        auto& m = addScripted(b, "6417H", "$017C1R0D", reply);
        auto d = b.open<zr::ZR6417HMsetup>();
        QString before, after, atMessage = "(no message)", reading;
        QStringList sent;
        b.boxes.decide = [&](const zr::MessageBoxRecord&) {
            atMessage = dlgtest::textOf(*d, "lblType(1)");
            return QMessageBox::Ok;
        };
        int passesThen = 0;
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1; },
                         [&] {
                             before = dlgtest::textOf(*d, "lblType(1)");
                             dlgtest::choose(*d, "cmbRANGE(1)", "-20~20mA");
                             b.sim.port().clearTranscript();
                             dlgtest::click(*d, "cmdTypeSet(1)");
                             sent = withoutPolls(b.sim.port().transcript());
                             after = dlgtest::textOf(*d, "lblType(1)");
                             passesThen = d->readerPasses();
                         }},
                        {[&] { return d->readerPasses() > passesThen + 1; },
                         [&] {
                             reading = dlgtest::textOf(*d, "AI(1)");
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        const bool taken = reply == Reply::Own;
        EXPECT_EQ(before, "V");
        EXPECT_EQ(sent, frames({"$017C1R0D"}));
        EXPECT_EQ(after, taken ? "mA" : "V");
        EXPECT_TRUE(reading.endsWith(taken ? "mA" : "V")) << reading.toStdString();
        EXPECT_EQ(boxesOf(b), boxesFor(reply));
        EXPECT_EQ(atMessage, taken ? "(no message)" : "V");
        EXPECT_EQ(m.channelType(1), taken ? "0D" : "08");
    }
}

}  // namespace
