// The counter panel's reads take a value only from a reply of exactly its
// form: "!AA" and five digits for a minimum width, two for a trigger level,
// eight hex digits for a maximum count.  A reply with one character more
// (or less, or one garbled) brings no value: the box shows none, and neither
// the width's or count's Set nor a key on the level's slider writes anything,
// with the checksum on and off.
#include "CounterBench.h"

#include "tests/support/ForeignReplyFixtures.h"

using namespace countertest;
using shapetest::BadReply;

namespace {

// The user's writes among the entries: no poll, no read of the panel.
QStringList userWrites(const QStringList& sent, bool checksum)
{
    return shapetest::writes(sent, checksum, kCounterReads, {"#01", "@01DI"});
}

// Module: low width 200 us, high level 2.5 V over low 0 V, channel 0's
// maximum count 5000.
struct ShapeCase {
    const char* label;
    QString read;
    std::vector<BadReply> replies;
};

const ShapeCase kWidth{"low width 200",
                       "$010L",
                       {{"one character gained", "!01000200"},
                        {"one character lost", "!010020"},
                        {"one character garbled", "!0100Z00"}}};
const ShapeCase kMaxCount{"max count 5000",
                          "$0130",
                          {{"one character gained", "!01000001388"},
                           {"one character lost", "!010001388"},
                           {"one character garbled", "!0100001G88"}}};
const ShapeCase kLevel{"high level 2.5 V",
                       "$011H",
                       {{"one character gained", "!01025"},
                        {"one character lost", "!012"},
                        {"one character garbled", "!012Z"}}};

FaultyCounter& addShapeCounter(Bench& b, bool checksum)
{
    auto& m = addCounter(b, "6480", 1, checksum);
    m.setWidths(10, 200);
    m.setLevels(25, 0);
    m.setPresetCount(0, 100);
    m.setMaxCount(0, 5000);
    return m;
}

const QString kShapeCountUnknown =
    QStringLiteral("Sorry! The module did not tell this count, please type the preset count and the max count first!");
const QString kWidthUnknown = QStringLiteral("Sorry! The module did not tell this width, please type it first!");

TEST(CounterReplyShape, AWidthOrMaxCountOfAnotherLengthIsNotShownNorSet)
{
    // Gained: "!01000200" read at characters 4-8 is 20, and its Set writes
    // $010L00020; "!01000001388" at characters 4-11 is 312, and the preset's
    // Set writes it as channel 0's maximum count.
    struct Target {
        const ShapeCase& shape;
        QString box, button;
        QString unknown;
        QString misread;  // what the reader would show at its fixed place
    };
    const Target targets[] = {
        {kWidth, "txtLowWidth", "cmdLowLevelWidthSet", kWidthUnknown, "20"},
        {kMaxCount, "txtMaxCount0", "cmdCounterSet0", kShapeCountUnknown, "312"},
    };
    for (const bool checksum : shapetest::kChecksums) {
        for (const Target& t : targets) {
            for (const BadReply& r : t.shape.replies) {
                SCOPED_TRACE(QString("%1, %2 (%3), %4")
                                 .arg(t.shape.label, r.how, r.text, shapetest::checksumName(checksum))
                                 .toStdString());
                Bench b;
                auto& m = addShapeCounter(b, checksum);
                m.replies[t.shape.read] = r.text;
                auto d = openCounter(b);
                ASSERT_TRUE(d);
                QString shown;
                Outcome set;
                inPanel(b, *d, [&] {
                    shown = text(*d, t.box);
                    set = outcomeOf(b, [&] { dlgtest::click(*d, t.button); });
                });
                EXPECT_NE(shown, t.misread);
                EXPECT_EQ(shown, QString(""));
                EXPECT_EQ(userWrites(set.sent, checksum), QStringList{});
                EXPECT_EQ(set.boxes, (std::vector<Box>{{"Error message!", t.unknown, zr::Icon::Error}}));
                EXPECT_EQ(m.lowWidth(), 200);
                EXPECT_EQ(m.maxCount(0), 5000u);
            }
        }
    }
}

TEST(CounterReplyShape, ALevelOfAnotherLengthIsNeitherShownNorStepped)
{
    // Gained: "!01025" read at characters 4-5 is 0.2 V, and one Right key
    // on the high level's slider writes $011H03.
    for (const bool checksum : shapetest::kChecksums) {
        for (const BadReply& r : kLevel.replies) {
            SCOPED_TRACE(
                QString("%1 (%2), %3").arg(r.how, r.text, shapetest::checksumName(checksum)).toStdString());
            Bench b;
            auto& m = addShapeCounter(b, checksum);
            m.replies[kLevel.read] = r.text;
            auto d = openCounter(b);
            ASSERT_TRUE(d);
            QStringList shown;
            Outcome key, wheel;
            inPanel(b, *d, [&] {
                shown = {QString::number(levelSlider(*d, "Slider1")->value()), text(*d, "txtHighLevel")};
                key = outcomeOf(b, [&] {
                    QTest::keyClick(levelSlider(*d, "Slider1"), Qt::Key_Right);
                    stepWritesGoOut();
                });
                wheel = outcomeOf(b, [&] { moveSlider(*d, "Slider1", Move::Wheel, 50); });
            });
            EXPECT_NE(shown, (QStringList{"2", "0.20"}));
            EXPECT_EQ(shown, (QStringList{"0", "high"}));
            EXPECT_EQ(userWrites(key.sent, checksum), QStringList{});
            EXPECT_EQ(userWrites(wheel.sent, checksum), QStringList{});
            EXPECT_EQ(key.boxes, std::vector<Box>{});
            EXPECT_EQ(m.highLevel(), 25);
            EXPECT_EQ(m.lowLevel(), 0);
        }
    }
}

// The same reads answered in their own form: shown and written as usual
// (the tables above fail for the shape alone).
TEST(CounterReplyShape, RepliesOfTheirOwnFormAreShownAndSet)
{
    for (const bool checksum : shapetest::kChecksums) {
        SCOPED_TRACE(shapetest::checksumName(checksum));
        Bench b;
        auto& m = addShapeCounter(b, checksum);
        auto d = openCounter(b);
        ASSERT_TRUE(d);
        QStringList shown;
        Outcome width, count, key;
        inPanel(b, *d, [&] {
            shown = {text(*d, "txtLowWidth"), text(*d, "txtMaxCount0"), text(*d, "txtHighLevel")};
            width = outcomeOf(b, [&] { dlgtest::click(*d, "cmdLowLevelWidthSet"); });
            count = outcomeOf(b, [&] { dlgtest::click(*d, "cmdCounterSet0"); });
            key = outcomeOf(b, [&] {
                QTest::keyClick(levelSlider(*d, "Slider1"), Qt::Key_Right);
                stepWritesGoOut();
            });
        });
        EXPECT_EQ(shown, (QStringList{"200", "5000", "2.50"}));
        EXPECT_EQ(userWrites(width.sent, checksum), QStringList{"$010L00200"});
        EXPECT_EQ(userWrites(count.sent, checksum), (QStringList{"@01P000000064", "$013000001388"}));
        EXPECT_EQ(userWrites(key.sent, checksum), QStringList{"$011H26"});
        EXPECT_EQ(m.highLevel(), 26);
    }
}

}  // namespace
