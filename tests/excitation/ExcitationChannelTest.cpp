// The channel selection of the two-channel excitation dialog (6416, 6416D).
#include "tests/alarm/AlarmBench.h"

using namespace alarmtest;

namespace {

// Drives one opened panel through three steps of the status loop: note channel 0, pick channel 1,
// then go back to channel 0. The texts are collected inside the steps and compared only after
// Close extend has ended the loop.
TEST(ExcitationChannel, UserChoiceSelectsTheMeasuredChannel)
{
    // With the checksum on, each command ends in the low byte of the sum of its characters: the
    // codes of $0131 add up to E9, so $0131E9 is sent.
    for (bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        Bench b;
        auto& m = addExcitation(b, checksum ? "6416D" : "6416", 1, checksum);
        auto d = b.open<zr::ZR6416setup>(true);
        auto* list = child<QComboBox>(*d, "cmbAIChannel");
        QString label0, value0, label1, value1, label2, value2;
        int passesThen = 0;
        // True once two more passes are counted: with 1 noted, at 3. A pass already under way at
        // the selection may still carry the old channel's reading, so one pass more is not enough.
        auto nextPass = [&] { return d->readerPasses() > passesThen + 1; };
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                       {{passes(*d, 1),
                         [&] {
                             label0 = text(*d, "lblAIChannel");
                             value0 = text(*d, "txtAI");
                             // Drops the opening reads and the first pass, so that only the
                             // selections remain once the polls are filtered out.
                             b.sim.port().clearTranscript();
                             list->setCurrentIndex(1);
                             // Read straight after the selection, without waiting for a pass: the
                             // label has to follow the choice itself, while the value may wait for
                             // the next reading.
                             label1 = text(*d, "lblAIChannel");
                             passesThen = d->readerPasses();
                         }},
                        {nextPass,
                         [&] {
                             value1 = text(*d, "txtAI");
                             list->setCurrentIndex(0);
                             label2 = text(*d, "lblAIChannel");
                             passesThen = d->readerPasses();
                         }},
                        {nextPass, [&] {
                             value2 = text(*d, "txtAI");
                             dlgtest::click(*d, "cmdextralexit");
                         }}});
        EXPECT_EQ(label0, "Analog Input Channel 0 :");
        EXPECT_EQ(value0, "+05.000mV");
        EXPECT_EQ(label1, "Analog Input Channel 1 :");
        EXPECT_EQ(value1, "-07.500mV");
        EXPECT_EQ(label2, "Analog Input Channel 0 :");
        EXPECT_EQ(value2, "+05.000mV");
        // Only the two selections went out besides the loop's reads.
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()),
                  checksum ? frames({"$0131E9", "$0130E8"}) : frames({"$0131", "$0130"}));
        EXPECT_EQ(m.channelSelects(), (QStringList{"1", "0"}));
        EXPECT_TRUE(b.boxes.boxes.empty());
    }
}

// In the first case the opening's channel read gets no reply; in the second the read is answered
// and only the selection stays silent.
TEST(ExcitationChannel, UnansweredChannelCommandsLeaveThePanelRunning)
{
    struct {
        QString what;
        QStringList quiet;
        bool select;  // the user picks channel 1
    } cases[] = {
        {"no channel reply", {"$013"}, false},
        {"no reply to the selection", {"$0131"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.toStdString());
        Bench b;
        auto& m = addExcitation(b, "6416", 1, false, c.quiet);
        auto d = b.open<zr::ZR6416setup>(true);
        const bool looping = loopGoesOnAfter(b, *d, [&] {
            if (c.select)
                child<QComboBox>(*d, "cmbAIChannel")->setCurrentIndex(1);
        });
        EXPECT_TRUE(looping);
        // A selection the module did not answer is not shown, and the user is told.
        EXPECT_EQ(b.boxes.texts(), c.select ? QStringList{kCantFind} : QStringList{});
        // The opening reads are expected in full in both cases: a silent $013 was still sent, and
        // its missing reply must not cut the opening short.
        QStringList expected = frames(openingReads("6416"));
        if (c.select)
            expected << frames({"$0131"});
        EXPECT_EQ(withoutPolls(b.sim.port().transcript()), expected);
        EXPECT_EQ(m.channelSelects(), QStringList{});
    }
}

}  // namespace
