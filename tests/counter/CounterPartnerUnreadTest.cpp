// The counter panel compares two values before it writes one of them: the
// low trigger level with the high one, and in the high / high-high alarm
// mode the two alarm values.  When the module did not tell the other value
// (its read unanswered, refused or garbled, at the first loading or at the
// reload), there is nothing to compare with: nothing is sent, and the user is
// told that the other value was not read, not that one must be greater than
// the other.  With both values read the write goes out as before.
#include "CounterBench.h"

using namespace countertest;

namespace {

const QString kLevelOrder = QStringLiteral("Sorry! The High level voltage must greater than Low level voltage ");
const QString kAlarmOrder = QStringLiteral("Sorry! The High-High alarm must greater than High-alarm! ");

QStringList lowShown(zr::ZR6480setup& d)
{
    return {QString::number(levelSlider(d, "Slider2")->value()), text(d, "txtLowLevel")};
}

TEST(CounterPartnerUnread, LowLevelSteppedWhileTheHighLevelIsUnreadSendsNothing)
{
    // High 3.0 V over low 1.0 V; the high level's read fails; one Right key
    // on the low level's slider.
    for (const bool atReload : {false, true}) {
        for (const Fault fault : kFaults) {
            SCOPED_TRACE(QString("%1%2").arg(faultName(fault), atReload ? ", at the reload" : "").toStdString());
            Bench b;
            auto& m = addCounter(b, "6480D");
            m.setLevels(30, 10);
            auto d = openCounter(b);
            bool lowReachable = false;
            QStringList before, after;
            Outcome o;
            inFaultyPanel(
                b, *d, atReload, [&] { failRead(m, "$011H", fault, "!013x"); },
                [&] {
                    lowReachable = enabled(*d, "Slider2");
                    before = lowShown(*d);
                    o = outcomeOf(b, [&] {
                        QTest::keyClick(levelSlider(*d, "Slider2"), Qt::Key_Right);
                        stepWritesGoOut();
                    });
                    after = lowShown(*d);
                });
            // After the high level's read went unanswered, the low level's
            // reply (of the form the high level's late reply has too) is
            // asked once more on a quiet line: the low level is read.
            EXPECT_TRUE(lowReachable) << "the low level was not read";
            EXPECT_EQ(before, (QStringList{"10", "1.00"}));
            EXPECT_EQ(writesOf(o.sent), QStringList{});
            EXPECT_EQ(o.boxes.size(), 1u) << "the user was not told why nothing was sent";
            for (const Box& told : o.boxes)
                EXPECT_NE(told.text, kLevelOrder) << "the unread high level was compared as a number";
            EXPECT_EQ(after, before);
            EXPECT_EQ(m.lowLevel(), 10);
            EXPECT_EQ(m.highLevel(), 30);
        }
    }
}

TEST(CounterPartnerUnread, LowLevelSteppedUnderAHighLevelReadIsWritten)
{
    // Both levels read: the step goes out as it always did.
    Bench b;
    auto& m = addCounter(b, "6480D");
    m.setLevels(30, 10);
    auto d = openCounter(b);
    Outcome o;
    inPanel(b, *d, [&] {
        o = outcomeOf(b, [&] {
            QTest::keyClick(levelSlider(*d, "Slider2"), Qt::Key_Right);
            stepWritesGoOut();
        });
    });
    EXPECT_EQ(writesOf(o.sent), frames({"$011L11"}));
    EXPECT_EQ(o.boxes, std::vector<Box>{});
    EXPECT_EQ(m.lowLevel(), 11);
}

struct AlarmCase {
    const char* what;
    QString unread;         // the partner's read that fails
    QString garbled;        // its garbled reply
    QString box, button;    // the value set
    QString typed;             // with the partner unread
    QString typedOnceRead;     // with both values read
    QStringList sentOnceRead;  // and the Set it makes
};

const AlarmCase kAlarmCases[] = {
    // Compared as a number with the empty High-High box, 300 would be
    // refused as "must greater".
    {"High with the High-High unread", "@01RA", "!0100000", "txtAlarmValue0", "cmdAlarmSet0", "300", "300",
     {"@01PA0000012C"}},
    // Compared as a number with the empty High box, 500 would go out,
    // though the module's High (1000) lies above it.
    {"High-High with the High unread", "@01RP", "!0100000", "txtAlarmValue1", "cmdAlarmSet1", "500", "1500",
     {"@01SA000005DC"}},
};

TEST(CounterPartnerUnread, AlarmValueSetWhileItsPartnerIsUnreadSendsNothing)
{
    // High / high-high mode, High 1000, High-High 2000.  The other value's
    // read fails; the user types a value and clicks its Set.
    for (const bool atReload : {false, true}) {
        for (const AlarmCase& c : kAlarmCases) {
            for (const Fault fault : kFaults) {
                SCOPED_TRACE(
                    QString("%1, %2%3").arg(c.what, faultName(fault), atReload ? ", at the reload" : "").toStdString());
                Bench b;
                auto& m = addHighHighCounter(b);
                auto d = openCounter(b);
                Outcome o;
                inFaultyPanel(
                    b, *d, atReload, [&] { failRead(m, c.unread, fault, c.garbled); },
                    [&] {
                        typeInto(*d, c.box, c.typed);
                        o = outcomeOf(b, [&] { dlgtest::click(*d, c.button); });
                    });
                EXPECT_EQ(writesOf(o.sent), QStringList{});
                EXPECT_EQ(o.boxes.size(), 1u) << "the user was not told why nothing was sent";
                for (const Box& told : o.boxes)
                    EXPECT_NE(told.text, kAlarmOrder) << "the unread value was compared as a number";
                EXPECT_EQ(m.limit(0), 1000u);
                EXPECT_EQ(m.limit(1), 2000u);
            }
        }
    }
}

TEST(CounterPartnerUnread, AlarmValueSetWithBothValuesReadIsWritten)
{
    for (const AlarmCase& c : kAlarmCases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addHighHighCounter(b);
        auto d = openCounter(b);
        Outcome o;
        inPanel(b, *d, [&] {
            typeInto(*d, c.box, c.typedOnceRead);
            o = outcomeOf(b, [&] { dlgtest::click(*d, c.button); });
        });
        EXPECT_EQ(writesOf(o.sent), frames(c.sentOnceRead));
        EXPECT_EQ(o.boxes, std::vector<Box>{});
        EXPECT_EQ(m.limit(c.box.endsWith('0') ? 0 : 1), c.typedOnceRead.toUInt());
    }
}

}  // namespace
