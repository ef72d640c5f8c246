// The excitation voltage is taken only from a whole voltage field (sign, two
// digits, point, three digits) of this module's own frame: a reply cut
// short, one with a character too many or a stray character in the field,
// or another module's frame leaves the voltage unknown.  The slider then
// shows no value read, nothing steps from it, the start-up "set" stores
// nothing, and the user is told as for a garbled reply; the panel's next
// opening that gets a whole field reads and steps as usual.
#include "tests/alarm/AlarmBench.h"

#include <QSlider>
#include <QTest>

using namespace alarmtest;

namespace {

// A 10 V module: ReadExcitationVoltage whole is "!01+10.000".
constexpr double kVolts = 10.0;

struct Panel {
    int value = -1;
    bool enabled = false;
    QStringList sent;   // frames of the user's steps, the loop's reads left out
    QStringList boxes;  // "text | title | icon", from the panel's opening on
};

// Opens the Extend panel once more (the voltage read answered by `reply`;
// nullopt: the module's own reply), notes the slider, and then `steps`.
Panel detect(Bench& b, zr::AIOAlarmSetup& d, ScriptedExcitation& m, const std::optional<QString>& reply,
             const std::function<void(zr::AIOAlarmSetup&)>& steps)
{
    m.setExcitation(kVolts);
    if (reply)
        m.replies["$016"] = *reply;
    else
        m.replies.erase("$016");
    b.boxes.clear();
    Panel p;
    b.whileDetecting(d, [&] {
        auto* slider = child<QSlider>(d, "Slider1");
        p.value = slider->value();
        p.enabled = slider->isEnabled();
        b.sim.port().clearTranscript();
        steps(d);
        p.sent = withoutPolls(b.sim.port().transcript());
    }, d.readerPasses() + 1);  // the loop's first pass of this opening
    p.boxes = boxTexts(b.boxes);
    return p;
}

// One Left key on the slider, and its write.
void stepLeft(zr::AIOAlarmSetup& d)
{
    auto* slider = child<QSlider>(d, "Slider1");
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Left);
    letStepWritesGo();
}

TEST(ExcitationVoltageField, AWholeFieldIsReadAndSteppedFrom)
{
    for (const QString& model : kExcitationModels) {
        SCOPED_TRACE(model.toStdString());
        Bench b;
        auto& m = addExcitation(b, model);
        auto d = openAlarm(b, model, true);
        const Panel p = detect(b, *d, m, QString("!01+10.000"), stepLeft);
        EXPECT_EQ(p.value, 10);
        EXPECT_TRUE(p.enabled);
        EXPECT_EQ(p.sent, frames({"$017+09.000"}));
        EXPECT_EQ(p.boxes, QStringList{});
        EXPECT_EQ(m.excitation(), 9.0);
    }
}

TEST(ExcitationVoltageField, AFieldNotWholeIsNeitherShownNorSteppedFrom)
{
    struct Case {
        const char* what;
        QString reply;  // to $016, CR added by the module
        int misread;    // the position the characters would give taken as they stand
    };
    const Case cases[] = {
        // First a field with no number at all: how the panel tells it is
        // how it must tell every field that is not whole.
        {"no number in the field", "!01ZZZZ", -1},
        {"one digit lost", "!01+1.000", 1},
        {"cut short after the first digit", "!01+1", 1},
        {"one digit too many", "!01+010.000", 10},
        {"a letter in the field", "!01+10.0Z0", 10},
        {"a blank in the field", "!01+10.00 ", 10},
        {"one digit lost, another module's frame after it", "!01+1.000\r!02+05.000", 1},
    };
    for (const QString& model : kExcitationModels) {
        QStringList garbled;
        for (const Case& c : cases) {
            SCOPED_TRACE((model + ", " + c.what).toStdString());
            Bench b;
            auto& m = addExcitation(b, model);
            auto d = openAlarm(b, model, true);
            const Panel p = detect(b, *d, m, c.reply, stepExcitationEveryWay);
            EXPECT_NE(p.value, c.misread) << "a voltage the module did not report is shown as read";
            EXPECT_FALSE(p.enabled) << "the slider steps from a voltage the module did not report";
            EXPECT_EQ(p.sent, QStringList{});
            if (&c == &cases[0]) {
                garbled = p.boxes;
            } else {
                EXPECT_EQ(p.boxes, garbled) << "not told as for a garbled reply";
            }
            EXPECT_EQ(m.excitationWrites(), QStringList{});
            EXPECT_EQ(m.startupStores(), 0);

            // The next opening of the panel reads the whole field: a Left key
            // writes the step from it.
            const Panel again = detect(b, *d, m, std::nullopt, stepLeft);
            EXPECT_EQ(again.value, 10) << "a whole field read later is not taken";
            EXPECT_TRUE(again.enabled);
            EXPECT_EQ(again.sent, frames({"$017+09.000"}));
            EXPECT_EQ(again.boxes, QStringList{});
        }
    }
}

}  // namespace
