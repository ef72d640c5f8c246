// The channel boxes write the module's whole mask, so a click is only as good
// as the mask the panel read.  When that read went unanswered, was refused
// or came back garbled, the boxes show no module's state: a click (or Space
// on a box) puts the box back, tells the user, and sends nothing, in every
// dialog that shows the boxes.
#include "ChannelDialogs.h"

#include "tests/support/ReplyFixtures.h"

#include <QTest>

using namespace analogtest;
using namespace replytest;

namespace {

// How the mask read "$016" fails.
struct FailedRead {
    const char* name;
    std::optional<QString> reply;
};
const FailedRead kFailedReads[] = {
    {"unanswered", std::nullopt},
    {"refused", QStringLiteral("?01")},
    {"garbled", QStringLiteral("!01Z3")},
    {"cut short", QStringLiteral("!010")},
};

const QString kMaskUnknownBox = QStringLiteral(
    "Sorry! The module did not report which channels are enabled, please read it again (Detect) first! | "
    "Error message! | error");

TEST(AioChannelMaskUnread, BoxClickSendsNothingUntilTheMaskIsRead)
{
    for (const ChannelDialog& dialog : kChannelBoxDialogs) {
        for (const FailedRead& read : kFailedReads) {
            SCOPED_TRACE(QString("%1 %2").arg(dialog.model, read.name).toStdString());
            Bench b;
            ChannelModule m = dialog.add(b, dialog.model);
            // Channels 0 and 1 on: a box 2 ticked over unticked guesses would
            // send $01504 and switch both off.
            m.enables.setChannelMask(0x03);
            m.replies["$016"] = read.reply;
            auto d = dialog.open(b);
            QString before, afterClick, afterKey;
            QStringList sentByClick, sentByKey, told;
            b.whileDetecting(*d, [&] {
                before = boxes(*d);
                b.sim.port().clearTranscript();
                box(*d, 2)->click();
                sentByClick = b.sim.port().transcript();
                afterClick = boxes(*d);
                // The keyboard's way: the box with the focus, and Space.
                b.sim.port().clearTranscript();
                box(*d, 0)->setFocus();
                QTest::keyClick(box(*d, 0), Qt::Key_Space);
                sentByKey = b.sim.port().transcript();
                afterKey = boxes(*d);
                told = boxTexts(b.boxes);
            });
            EXPECT_EQ(before, "000");
            EXPECT_EQ(sentByClick, QStringList());
            EXPECT_EQ(afterClick, "000");
            EXPECT_EQ(sentByKey, QStringList());
            EXPECT_EQ(afterKey, "000");
            EXPECT_EQ(told, QStringList({kMaskUnknownBox, kMaskUnknownBox}));
            EXPECT_EQ(m.enables.channelMask(), 0x03);
            EXPECT_FALSE(d->isClosing());
        }
    }
}

// Detect reads the mask again: once the module answers, the boxes show it
// and a click writes the mask of the boxes.
TEST(AioChannelMaskUnread, DetectThatReadsTheMaskLetsTheBoxesWrite)
{
    for (const ChannelDialog& dialog : kChannelBoxDialogs) {
        SCOPED_TRACE(dialog.model.toStdString());
        Bench b;
        ChannelModule m = dialog.add(b, dialog.model);
        m.enables.setChannelMask(0x03);
        m.replies["$016"] = std::nullopt;
        auto d = dialog.open(b);
        QStringList sent;
        QString shown;
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{[&] { return d->readerPasses() >= 1; },
                         [&] {
                             child<QPushButton>(*d, "cmdStopDetect")->click();  // stops the loop
                             m.replies.erase("$016");
                             child<QPushButton>(*d, "cmdStopDetect")->click();  // Detect: reads again
                         }},
                        {[&] { return d->readerPasses() >= 2; },
                         [&] {
                             shown = boxes(*d);
                             b.sim.port().clearTranscript();
                             box(*d, 2)->click();
                             sent = b.sim.port().transcript();
                             child<QPushButton>(*d, "cmdextralexit")->click();
                         }}});
        EXPECT_EQ(shown, "110");
        EXPECT_EQ(sent, frames({"$01507"}));
        EXPECT_EQ(boxTexts(b.boxes), QStringList());
        EXPECT_EQ(m.enables.channelMask(), 0x07);
    }
}

}  // namespace
