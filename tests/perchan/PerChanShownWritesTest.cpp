// The per-channel dialogs' own writes whose effect the window shows: the
// cold-junction compensation switch (6418 line) and, on the 6417H line, the
// unit of a channel whose range was set.  They show the new state once the
// module has acknowledged the write; after a refusal or no answer they show
// again what they showed, and the user is told.
#include "PerChanBench.h"

#include "tests/support/ReplyFixtures.h"

using namespace perchantest;
using namespace replytest;

namespace {

TEST(PerChanShownWrites, CompensationSwitch)
{
    for (const bool on : {false, true}) {
        for (const Reply reply : kReplies) {
            SCOPED_TRACE(QString("to %1, %2").arg(on).arg(replyName(reply)).toStdString());
            Bench b;
            const QString command = on ? "~01C1" : "~01C0";
            auto& m = addScripted<sim::PerChannelModule>(b.sim, "6419");
            scriptReply(m, command, reply);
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
            const bool taken = reply == Reply::Ack;
            EXPECT_EQ(before, !on);
            // One write: the box set back sends nothing.
            EXPECT_EQ(sent, frames({command}));
            EXPECT_EQ(after, taken ? on : !on);
            EXPECT_EQ(boxTexts(b.boxes), boxesFor(reply));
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
    for (const Reply reply : kReplies) {
        SCOPED_TRACE(replyName(reply));
        Bench b;
        auto& m = addScripted<sim::PerChannelModule>(b.sim, "6417H");
        scriptReply(m, "$017C1R0D", reply);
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
        const bool taken = reply == Reply::Ack;
        EXPECT_EQ(before, "V");
        EXPECT_EQ(sent, frames({"$017C1R0D"}));
        EXPECT_EQ(after, taken ? "mA" : "V");
        EXPECT_TRUE(reading.endsWith(taken ? "mA" : "V")) << reading.toStdString();
        EXPECT_EQ(boxTexts(b.boxes), boxesFor(reply));
        EXPECT_EQ(atMessage, taken ? "(no message)" : "V");
        EXPECT_EQ(m.channelType(1), taken ? "0D" : "08");
    }
}

}  // namespace
