// The two-channel form that a Setting only hid while wide comes back at the
// next click on a 6416/6416D row.  Shown for another module, the excitation
// slider still shows the first module's voltage: it takes no step, the
// start-up voltage's "set" stores nothing, and the channel list and the LED
// source options send nothing (they go back, and the user is told) until
// this module's panel has been read.  Shown again for the same module, the
// form keeps what it read of it, and its writes go out at once.  Everything
// goes through the main window's row clicks.
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "platform/Twips.h"
#include "sim/ExcitationModule.h"
#include "tests/alarm/AlarmBench.h"
#include "tests/mainwindow/KeptFormBench.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using dlgtest::child;
using dlgtest::click;
using dlgtest::textOf;
using alarmtest::frames;
using alarmtest::withoutPolls;
using keptform::keyDown;
using keptform::readAndHide;
using keptform::readPanel;
using Module = simtest::Scripted<sim::ExcitationModule>;

const QString kUnread = "Sorry! The Extend panel still shows another module's values, "
                        "please open the Extend panel again!";
const QString kLimitTaken = "You already change the configuration!";

Module& listed(mwtest::MainWindowSim& w, const QString& model, int address, int row, double volts, int channel)
{
    auto& m = w.sim.bus.add(std::make_unique<Module>(sim::ModuleSetup{model, address, 9600, false, 0}, 2));
    m.setTypeCode("04");
    m.setDataFormat(0x01);
    m.setHighLimit("+0.8000");
    m.setLowLimit("-0.2000");
    m.setLedSource(2);
    m.setExcitation(volts);
    m.setChannel(channel);
    m.setInput(false);
    m.setReading(0);
    w.sim.select(m, row);
    return m;
}

TEST(KeptFormExcitation, AnotherModulesVoltageChannelAndLedSourceSendNothingUntilRead)
{
    for (const QString& secondModel : {QString("6416D"), QString("6416")}) {
        SCOPED_TRACE(secondModel.toStdString());
        mwtest::MainWindowSim w;
        dlgtest::ModalScript modals;
        w.useSettings(20);
        auto& first = listed(w, "6416", 10, 1, 7, 0);
        auto& second = listed(w, secondModel, 11, 2, 3, 1);
        ASSERT_TRUE(readAndHide(w, modals, 1)) << "the Setting did not only hide the form";

        struct {
            int slider = -1;
            bool sliderEnabled = true, storeEnabled = true;
            QString channel;
            bool ledHost = false;
            QStringList sent, told;
        } kept;
        QStringList afterRead;
        int readSlider = -1;
        modals.on("ZR6416setup", [&](QDialog& q) {
            auto& d = static_cast<zr::AioSetupDialog&>(q);
            ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
            auto* slider = child<QSlider>(d, "Slider1");
            kept.slider = slider->value();
            kept.sliderEnabled = slider->isEnabled();
            kept.storeEnabled = dlgtest::isEnabled(d, "Command3");
            w.sim.port().clearTranscript();
            w.messages.clear();
            // Down key, wheel, start-up store, a channel and an LED source
            // picked, as the user makes them.
            keyDown(d);
            QWheelEvent wheel(QPointF(slider->rect().center()), QPointF(slider->mapToGlobal(slider->rect().center())),
                              QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(slider, &wheel);
            click(d, "Command3");
            dlgtest::choose(d, "cmbAIChannel", "Channel 1");
            click(d, "optLed(1)");
            alarmtest::letStepWritesGo();
            kept.sent = w.transcript();
            kept.told = w.messages.texts();
            kept.channel = textOf(d, "cmbAIChannel");
            kept.ledHost = child<QRadioButton>(d, "optLed(2)")->isChecked();

            // Detect reads this module: the slider steps from its voltage.
            readPanel(d, [&] {
                readSlider = slider->value();
                w.sim.port().clearTranscript();
                keyDown(d);
                afterRead = withoutPolls(w.transcript());
            });
            click(d, "cmdexit");
        });
        w.clickCell(2, 1);

        EXPECT_EQ(kept.slider, 7);
        EXPECT_FALSE(kept.sliderEnabled);
        EXPECT_FALSE(kept.storeEnabled);
        EXPECT_EQ(kept.sent, QStringList{});
        EXPECT_EQ(kept.told, (QStringList{kUnread, kUnread}));
        EXPECT_EQ(kept.channel, "Channel 0");
        EXPECT_TRUE(kept.ledHost);
        EXPECT_EQ(second.startupStores(), 0);
        EXPECT_EQ(second.channelSelects(), QStringList{});
        EXPECT_EQ(second.ledSource(), 2);

        EXPECT_EQ(readSlider, 3);
        EXPECT_EQ(afterRead, frames({"$0B7+02.000"}));
        EXPECT_EQ(second.excitation(), 2.0);
        EXPECT_EQ(second.excitationWrites(), QStringList{"+02.000"});
        EXPECT_EQ(first.excitation(), 7.0);
        EXPECT_EQ(first.excitationWrites(), QStringList{});
    }
}

TEST(KeptFormExcitation, SameModuleAgainKeepsThePanelItRead)
{
    mwtest::MainWindowSim w;
    dlgtest::ModalScript modals;
    w.useSettings(20);
    auto& m = listed(w, "6416", 10, 1, 7, 0);
    ASSERT_TRUE(readAndHide(w, modals, 1)) << "the Setting did not only hide the form";

    QStringList sent, told;
    bool sliderEnabled = false;
    modals.on("ZR6416setup", [&](QDialog& q) {
        auto& d = static_cast<zr::AioSetupDialog&>(q);
        ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
        sliderEnabled = dlgtest::isEnabled(d, "Slider1");
        w.sim.port().clearTranscript();
        w.messages.clear();
        keyDown(d);
        dlgtest::choose(d, "cmbAIChannel", "Channel 1");
        dlgtest::setText(d, "txtHighAlarm", "0.5");
        click(d, "cmdHighalarmSet");
        sent = w.transcript();
        told = w.messages.texts();
        click(d, "cmdexit");
    });
    w.clickCell(1, 1);

    EXPECT_TRUE(sliderEnabled);
    EXPECT_EQ(sent, frames({"$0A7+06.000", "$0A31", "@0AHI+0.5000"}));
    EXPECT_EQ(told, QStringList{kLimitTaken});
    EXPECT_EQ(m.excitation(), 6.0);
    EXPECT_EQ(m.channel(), 1);
    EXPECT_EQ(m.highLimit(), "+0.5000");
}

}  // namespace
