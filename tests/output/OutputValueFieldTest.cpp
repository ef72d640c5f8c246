// The analog output dialogs take an output's present value only from a
// whole value field of this module's own frame (six characters "10.000" on
// the 6421 line and the 6422, seven "+10.000" on the 6424 lines): a reply
// cut short, one with a character too many or a stray character in the
// field, or another module's frame leaves the output unknown.  Its slider
// then shows no value read, no key or wheel step sends anything, and the
// user is told as for a garbled reply; the panel's next opening that gets a
// whole field reads and steps as usual.
#include "OutputBench.h"

#include "tests/support/ReplyFixtures.h"

#include <QWheelEvent>

#include <algorithm>

using namespace outtest;

namespace {

using Module = simtest::Scripted<sim::OutputModule>;

// Every module stands at 10 mA on output 0 (range 0 ~ 20 mA).
constexpr double kOutput = 10.0;

struct Model {
    QString model;
    QString slider;  // output 0's
    QString read;    // output 0's ReadOutputValue
    QString write;   // output 0's SetAnalogOutput, before the value
    QString sign;    // "+" where the value field carries a sign
};

const Model kModels[] = {
    {"6421", "Slider(0)", "$016", "#01", ""},
    {"6422", "Slider1", "$0160", "#010", ""},
    {"6424", "Slider(0)", "$0160", "#010", "+"},
    {"6424HM", "Slider(0)", "$0160", "#010", "+"},
};

void PrintTo(const Model& m, std::ostream* os) { *os << m.model.toStdString(); }

struct FieldPanel {
    int value = -1;
    bool enabled = false;
    QStringList writes;  // SetAnalogOutput frames of output 0 (settings and CR removed)
    QStringList boxes;   // "text | title | icon", from the panel's opening on
};

// Opens the Extend panel once more (output 0's value read answered by
// `reply`; nullopt: the module's own reply), notes the slider, and then
// steps it: one Right key, and with `wheel` a wheel notch too.
FieldPanel detect(Bench& b, zr::AnalogOutputDialog& d, Module& m, const Model& model,
             const std::optional<QString>& reply, bool wheel)
{
    m.setOutput(0, kOutput);
    if (reply)
        m.replies[model.read] = *reply;
    else
        m.replies.erase(model.read);
    b.boxes.clear();
    FieldPanel p;
    // The loop's first pass of this opening: the opening has read every output.
    whileDetecting(b, d, [&] {
        QSlider* s = child<QSlider>(d, model.slider);
        p.value = s->value();
        p.enabled = s->isEnabled();
        b.sim.port().clearTranscript();
        s->setFocus();
        QTest::keyClick(s, Qt::Key_Right);
        if (wheel) {
            const QPointF at = s->rect().center();
            QWheelEvent notch(at, s->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(s, &notch);
        }
        settleWrites(d);
        const QStringList sent = sentFrames(b, {});
        std::copy_if(sent.begin(), sent.end(), std::back_inserter(p.writes),
                     [&](const QString& f) { return f.startsWith(model.write); });
    }, d.pollPasses() + 1);
    p.boxes = replytest::boxTexts(b.boxes);
    return p;
}

// One model a test of its own: each opening of the panel reads every output.
class OutputValueField : public ::testing::TestWithParam<Model> {};

TEST_P(OutputValueField, AWholeFieldIsReadAndSteppedFrom)
{
    const Model& model = GetParam();
    Bench b;
    Module& m = replytest::addScripted<sim::OutputModule>(b.sim, model.model);
    auto d = openFor(b);
    ASSERT_TRUE(d);
    const FieldPanel p = detect(b, *d, m, model, "!01" + model.sign + "10.000", false);
    EXPECT_EQ(p.value, 10);
    EXPECT_TRUE(p.enabled);
    EXPECT_EQ(p.writes, QStringList{model.write + model.sign + "11.000"});
    EXPECT_EQ(p.boxes, QStringList{});
    EXPECT_DOUBLE_EQ(m.output(0), 11.0);
}

TEST_P(OutputValueField, AFieldNotWholeIsNeitherShownNorSteppedFrom)
{
    struct Case {
        const char* what;
        QString reply;  // "%1" stands for the model's sign; CR added by the module
        int misread;    // the position the characters would give taken as they stand
    };
    const Case cases[] = {
        // First a field with no number at all: how the panel tells it is
        // how it must tell every field that is not whole.
        {"no number in the field", "!01Z", -1},
        {"one digit lost", "!01%11.000", 1},
        {"cut short after the first digit", "!01%11", 1},
        {"one digit too many", "!01%1010.000", 10},
        {"a letter in the field", "!01%110.0Z0", 10},
        {"a blank in the field", "!01%110.00 ", 10},
        {"one digit lost, another module's frame after it", "!01%11.000\r!02%105.000", 1},
    };
    const Model& model = GetParam();
    QStringList garbled;
    for (const Case& c : cases) {
        const QString reply = QString(c.reply).replace("%1", model.sign);
        SCOPED_TRACE((QString(c.what) + ": " + reply).toStdString());
        Bench b;
        Module& m = replytest::addScripted<sim::OutputModule>(b.sim, model.model);
        auto d = openFor(b);
        ASSERT_TRUE(d);
        const FieldPanel p = detect(b, *d, m, model, reply, true);
        EXPECT_NE(p.value, c.misread) << "an output the module did not report is shown as read";
        EXPECT_FALSE(p.enabled) << "the slider steps from an output the module did not report";
        EXPECT_EQ(p.writes, QStringList{});
        if (&c == &cases[0]) {
            garbled = p.boxes;
        } else {
            EXPECT_EQ(p.boxes, garbled) << "not told as for a garbled reply";
        }
        EXPECT_DOUBLE_EQ(m.output(0), kOutput);

        // The next opening of the panel reads the whole field: a Right key
        // writes the step from it.
        const FieldPanel again = detect(b, *d, m, model, std::nullopt, false);
        EXPECT_EQ(again.value, 10) << "a whole field read later is not taken";
        EXPECT_TRUE(again.enabled);
        EXPECT_EQ(again.writes, QStringList{model.write + model.sign + "11.000"});
        EXPECT_EQ(again.boxes, QStringList{});
    }
}

INSTANTIATE_TEST_SUITE_P(Models, OutputValueField, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<Model>& info) { return info.param.model.toStdString(); });

}  // namespace
