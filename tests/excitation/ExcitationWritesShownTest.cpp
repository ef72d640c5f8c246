// The excitation voltage and the two-channel model's channel show what the
// module took: after a refusal or no answer the slider and its label, or the
// channel list and its label, show again what they showed, and the user is
// told.
#include "tests/alarm/ShownWrites.h"

#include <QSlider>

using namespace shownwrites;

namespace {

QStringList excitationOutput(zr::AioSetupDialog& d)
{
    return {QString::number(child<QSlider>(d, "Slider1")->value()), text(d, "lblAO")};
}

QStringList channel(zr::AioSetupDialog& d) { return {text(d, "cmbAIChannel"), text(d, "lblAIChannel")}; }

TEST(ExcitationWritesShown, Voltage)
{
    for (const QString& model : {QString("6416P"), QString("6416"), QString("6416D")}) {
        expectNotShown({"3 V to 7 V", model, "$017+07.000", [](sim::AlarmModule& m) {
                            excitationOf(m).setExcitation(3);
                        },
                        [](zr::AioSetupDialog& d) { stepSliderTo(d, 7); }, excitationOutput});
    }
}

TEST(ExcitationWritesShown, Channel)
{
    for (const QString& model : {QString("6416"), QString("6416D")}) {
        for (const int from : {0, 1}) {
            const int to = 1 - from;
            expectNotShown({QString("channel %1 to %2").arg(from).arg(to), model, QString("$013%1").arg(to),
                            [from](sim::AlarmModule& m) { excitationOf(m).setChannel(from); },
                            [to](zr::AioSetupDialog& d) {
                                dlgtest::choose(d, "cmbAIChannel", QString("Channel %1").arg(to));
                            },
                            channel});
        }
    }
}

// A port that vanishes under such a write: the window shows what it showed,
// the user is told once, and the status loop ends.
TEST(ExcitationWritesShown, LostPortIsToldOnce)
{
    struct {
        const char* what;
        std::function<void(zr::AioSetupDialog&)> act;
        std::function<QStringList(zr::AioSetupDialog&)> view;
    } cases[] = {
        {"voltage", [](zr::AioSetupDialog& d) { stepSliderTo(d, 7); }, excitationOutput},
        {"power-on value", [](zr::AioSetupDialog& d) { dlgtest::click(d, "cmdPoweron"); },
         [](zr::AioSetupDialog& d) { return QStringList{text(d, "PP"), text(d, "SS")}; }},
        {"LED source", [](zr::AioSetupDialog& d) { dlgtest::click(d, "optLed(2)"); },
         [](zr::AioSetupDialog& d) {
             return QStringList{flag(child<QRadioButton>(d, "optLed(2)")->isChecked()),
                                flag(dlgtest::isEnabled(d, "txtLED"))};
         }},
        {"mapping switch", [](zr::AioSetupDialog& d) { child<QCheckBox>(d, "chkLinearMapping")->click(); },
         [](zr::AioSetupDialog& d) {
             return QStringList{flag(child<QCheckBox>(d, "chkLinearMapping")->isChecked()),
                                flag(dlgtest::isEnabled(d, "Command2"))};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        auto& m = addExcitation(b, "6416P");
        m.setExcitation(3);
        m.setOutputs(1);
        auto d = openAlarm(b, "6416P", true);
        QStringList before, after;
        b.clickLooping(*d, child<QPushButton>(*d, "cmdControl"), {{passes(*d, 1), [&] {
                                                                      before = c.view(*d);
                                                                      b.sim.port().setVanished(true);
                                                                      c.act(*d);
                                                                      after = c.view(*d);
                                                                  }}});
        EXPECT_EQ(after, before);
        EXPECT_EQ(b.boxes.texts(), QStringList{kCantFind});
        EXPECT_FALSE(d->isClosing());
        EXPECT_FALSE(child<QPushButton>(*d, "cmdAILOOPstop")->isEnabled());
    }
}

// What the panel's opening reads sets the same controls without a write and
// without a message; a write the module acknowledges shows at once.
TEST(ExcitationWritesShown, ReadsSetThemAndAcknowledgedWritesShow)
{
    Bench b;
    auto& m = addExcitation(b, "6416");
    m.setExcitation(6);
    m.setChannel(1);
    m.setLedSource(2);
    auto d = openAlarm(b, "6416", true);
    QStringList opened, written;
    QStringList sent;
    b.whileDetecting(*d, [&] {
        opened = excitationOutput(*d) + channel(*d);
        b.sim.port().clearTranscript();
        stepSliderTo(*d, 2);
        dlgtest::choose(*d, "cmbAIChannel", "Channel 0");
        written = excitationOutput(*d) + channel(*d);
        sent = withoutPolls(b.sim.port().transcript());
    });
    EXPECT_EQ(opened, (QStringList{"6", "+06.000", "Channel 1", "Analog Input Channel 1 :"}));
    EXPECT_EQ(written, (QStringList{"2", "+02.000", "Channel 0", "Analog Input Channel 0 :"}));
    EXPECT_EQ(sent, frames({"$017+02.000", "$0130"}));
    EXPECT_EQ(m.excitationWrites(), QStringList{"+02.000"});
    EXPECT_EQ(m.channelSelects(), QStringList{"0"});
    EXPECT_TRUE(b.boxes.boxes.empty());
}

}  // namespace
