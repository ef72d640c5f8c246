// A channel enable mask whose read went unanswered at the opening is read
// again once a status pass until the module reports it: the channel boxes
// show the module's mask within the same opening, without Detect or a new
// opening, and a click on a box (at the window) writes the mask of the
// boxes.  Every dialog that shows the boxes.
#include "ChannelDialogs.h"

#include "tests/support/WindowInput.h"

using namespace analogtest;

namespace maskagain {

TEST(AioChannelMaskReadAgain, TheBoxesComeBackInTheSameOpeningOnceTheMaskIsRead)
{
    for (const ChannelDialog& dialog : kChannelBoxDialogs) {
        SCOPED_TRACE(dialog.model.toStdString());
        Bench b;
        ChannelModule m = dialog.add(b, dialog.model);
        m.enables.setChannelMask(0x03);
        m.replies["$016"] = std::nullopt;
        auto d = dialog.open(b);
        ASSERT_TRUE(d);
        int from = 0, asked = -1;
        QString shown;
        QStringList sent, told;
        b.clickLooping(
            *d, child<QPushButton>(*d, "cmdControl"),
            {{[&] { return d->readerPasses() >= 1; },
              [&] {
                  // From now on the module answers the mask read.
                  m.replies.erase("$016");
                  from = d->readerPasses();
                  b.sim.port().clearTranscript();
              }},
             {[&] { return d->readerPasses() >= from + 2 && !d->isBusy(); },
              [&] {
                  shown = boxes(*d);
                  asked = int(b.sim.port().transcript().count("9600,n,8,1|$016\r"));
                  b.sim.port().clearTranscript();
                  b.boxes.boxes.clear();
                  wintest::click(box(*d, 2));
              }},
             {[&] { return !wintest::inputQueued() && !d->isBusy(); },
              [&] {
                  for (const QString& e : b.sim.port().transcript())
                      if (e.section('|', 1).startsWith("$015"))
                          sent << e.section('|', 1).chopped(1);
                  told = replytest::boxTexts(b.boxes);
                  child<QPushButton>(*d, "cmdextralexit")->click();
              }}});
        EXPECT_EQ(shown, "110");
        EXPECT_EQ(asked, 1) << "the mask is read again once, then known";
        EXPECT_EQ(sent, QStringList{"$01507"});
        EXPECT_EQ(told, QStringList());
        EXPECT_EQ(m.enables.channelMask(), 0x07);
    }
}

}  // namespace maskagain
