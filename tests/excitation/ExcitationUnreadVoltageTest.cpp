// The excitation voltage read of the panel's opening fails (no reply, "?",
// a reply without a number, a voltage field that is not whole): the slider keeps showing 0, but nothing steps
// from it and the start-up voltage's "set" stores nothing, whichever way the
// user tries (arrow key, wheel, a click on the track, the button).
#include "tests/alarm/AlarmBench.h"

#include <QSlider>

using namespace alarmtest;

namespace {

TEST(ExcitationUnreadVoltage, NothingIsWrittenFromAVoltageNotRead)
{
    struct Failure {
        const char* what;
        std::optional<QString> reply;
    } failures[] = {
        {"unanswered", std::nullopt},
        {"refused", QString("?01")},
        {"garbled", QString("!01ZZZZ")},
        // The voltage counts only whole: "+06.000" and nothing after it.
        {"a digit lost", QString("!01+6.000")},
        {"cut short", QString("!01+6")},
        {"a digit too many", QString("!01+006.000")},
        {"a character after it", QString("!01+06.000 ")},
        {"no sign", QString("!0106.000")},
    };
    for (const QString& model : {QString("6416P"), QString("6416"), QString("6416D")}) {
        for (const Failure& f : failures) {
            SCOPED_TRACE((model + " " + f.what).toStdString());
            Bench b;
            auto& m = addExcitation(b, model);
            m.setExcitation(6);
            m.replies["$016"] = f.reply;
            auto d = openAlarm(b, model, true);
            int shown = -1;
            bool enabled = true;
            QStringList sent;
            b.whileDetecting(*d, [&] {
                shown = child<QSlider>(*d, "Slider1")->value();
                enabled = dlgtest::isEnabled(*d, "Slider1") || dlgtest::isEnabled(*d, "Command3");
                b.sim.port().clearTranscript();
                stepExcitationEveryWay(*d);
                sent = withoutPolls(b.sim.port().transcript());
            });
            EXPECT_EQ(shown, 0);
            EXPECT_FALSE(enabled);
            EXPECT_EQ(sent, QStringList{});
            EXPECT_EQ(m.excitation(), 6.0);
            EXPECT_EQ(m.startupStores(), 0);
            EXPECT_EQ(m.excitationWrites(), QStringList{});
        }
    }
}

}  // namespace
