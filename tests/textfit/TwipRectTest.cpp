// Rectangles given in twips, in pixels: edges that meet in twips meet in
// pixels at every factor, and a control moved or resized in twips keeps the
// rest of its rectangle in twips.
#include "platform/Twips.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

class TwipRect : public ::testing::Test {
protected:
    void TearDown() override { zr::SetTwipScale(0); }
};

}  // namespace

TEST_F(TwipRect, NeighboursMeetAndKeepTheirOrderAtEveryFactor)
{
    // A row and a column of boxes of the design's odd widths, each beginning
    // where the one before ends, and one standing a pixel (15 twips) apart.
    const int widths[] = {255, 1215, 345, 375, 1695, 330, 2175, 735, 465};
    for (int step = 0; step <= 100; ++step) {
        const double scale = 1.0 + step / 100.0;
        zr::SetTwipScale(scale);
        SCOPED_TRACE(scale);
        int at = 120;
        QRect before;
        QRect above;
        for (int w : widths) {
            const QRect across = zr::twipRect(at, 240, w, 255);
            const QRect down = zr::twipRect(240, at, 255, w);
            if (!before.isNull()) {
                EXPECT_EQ(across.left(), before.right() + 1) << "at " << at;
                EXPECT_EQ(down.top(), above.bottom() + 1) << "at " << at;
            }
            // Its edges are those of its design, each rounded on its own.
            EXPECT_EQ(across.left(), zr::twips(at));
            EXPECT_EQ(across.left() + across.width(), zr::twips(at + w));
            EXPECT_EQ(down.top() + down.height(), zr::twips(at + w));
            before = across;
            above = down;
            at += w;
        }
        const QRect apart = zr::twipRect(at + 15, 240, 100, 255);
        EXPECT_GT(apart.left(), before.right());
    }
}

TEST_F(TwipRect, AControlMovedOrResizedKeepsTheRestOfItsPlace)
{
    zr::SetTwipScale(1.3);
    QLabel label;
    zr::placeTwips(&label, 2520, 840, 1215, 255);
    EXPECT_EQ(label.geometry(), zr::twipRect(2520, 840, 1215, 255));
    EXPECT_EQ(zr::placedTwips(&label), QRect(2520, 840, 1215, 255));

    zr::moveTwips(&label, 2535, 1200);
    EXPECT_EQ(label.geometry(), zr::twipRect(2535, 1200, 1215, 255));
    zr::resizeTwips(&label, 1695, 345);
    EXPECT_EQ(label.geometry(), zr::twipRect(2535, 1200, 1695, 345));
    EXPECT_EQ(zr::placedTwips(&label), QRect(2535, 1200, 1695, 345));

    // A control placed in pixels: its place taken back to twips.
    QLabel pixels;
    pixels.setGeometry(zr::twipRect(240, 480, 1575, 255));
    zr::moveTwips(&pixels, 240, 840);
    EXPECT_EQ(pixels.geometry(), zr::twipRect(240, 840, 1575, 255));
}
