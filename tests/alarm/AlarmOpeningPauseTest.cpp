// Stop Detect clicked while the Extend panel's opening waits between its
// reads (the pause after the LED source): the opening holds the window's
// exchange, so the click is not taken, whatever the button's caption.
#include "AlarmBench.h"

using namespace alarmtest;

namespace {

TEST(AlarmOpeningPause, StopDetectInThePauseIsNotTaken)
{
    struct {
        QString model;
        int ranges;
    } models[] = {{"6412", 6}, {"6411", 16}, {"6414", 6}, {"6416P", 7}, {"6416", 7}};
    // The caption when the click comes: the first opening, or an opening
    // after Stop Detect and Close extend (the button then reads "Detect").
    for (const QString caption : {"Stop Detect", "Detect"}) {
        for (const auto& c : models) {
            SCOPED_TRACE((c.model + " " + caption).toStdString());
            Bench b;
            addAlarm(b, c.model);
            auto d = openAlarm(b, c.model, true);
            auto* stop = child<QPushButton>(*d, "cmdStopDetect");
            if (caption == "Detect") {
                b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"),
                               {{passes(*d, 1), [&] { stop->click(); }}});
                dlgtest::click(*d, "cmdextralexit");
                b.sim.port().clearTranscript();
            }
            ASSERT_EQ(stop->text(), caption);
            const int passesBefore = d->readerPasses();
            QString captionAfterClick;
            int ranges = -1, highSigns = -1;
            bool controlEnabled = true, statusOn = false;
            b.clickLooping(
                *d, child<QPushButton>(*d, "cmdControl"),
                {// The watchdog status and the LED source are read: the pause has begun.
                 {[&] { return b.sim.port().transcript().size() == 2; },
                  [&] {
                      stop->click();
                      captionAfterClick = stop->text();
                  }},
                 {passes(*d, passesBefore + 1), [&] {
                      ranges = child<QComboBox>(*d, "cmbRANGE")->count();
                      highSigns = child<QComboBox>(*d, "cmbHigh")->count();
                      controlEnabled = dlgtest::isEnabled(*d, "cmdControl");
                      statusOn = child<QPushButton>(*d, "AIstatus")->isEnabled();
                      dlgtest::click(*d, "cmdextralexit");
                  }}});
            EXPECT_EQ(captionAfterClick, caption);
            // The opening went on to its end and the loop polls a full panel.
            EXPECT_EQ(withoutPolls(b.sim.port().transcript()), frames(openingReads(c.model)));
            EXPECT_EQ(ranges, c.ranges);
            EXPECT_EQ(highSigns, 2);
            EXPECT_FALSE(controlEnabled);
            EXPECT_TRUE(statusOn);
            EXPECT_EQ(stop->text(), caption);
            EXPECT_TRUE(b.boxes.boxes.empty());
        }
    }
}

}  // namespace
