// The two-channel form that a Setting only hid while wide comes back at the
// next click on a 6416/6416D row.  Shown for another module, the excitation
// slider still shows the first module's voltage: it takes no step, the
// start-up voltage's "set" stores nothing, and the channel list and the LED
// source options send nothing (they go back, and the user is told) until
// this module's panel has been read.  Shown again for the same module, the
// form keeps what it read of it, and its writes go out at once.  Everything
// goes through the main window's row clicks.
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "mainwindow/ResultFile.h"
#include "platform/Twips.h"
#include "sim/ExcitationModule.h"
#include "tests/alarm/AlarmBench.h"
#include "tests/mainwindow/KeptFormBench.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"

#include <QAction>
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

Module& listed(mwtest::MainWindowSim& w, const QString& model, int address, int row, double volts, int channel,
               const QString& type = "04")
{
    auto& m = w.sim.bus.add(std::make_unique<Module>(sim::ModuleSetup{model, address, 9600, false, 0}, 2));
    m.setTypeCode(type);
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

// What a kept form shows of the excitation output when it comes back.
struct ExcitationShown {
    int slider = -1;
    bool sliderEnabled = true, storeEnabled = true;
};

ExcitationShown excitationShown(zr::ModuleDialog& d)
{
    auto* slider = child<QSlider>(d, "Slider1");
    return {slider->value(), slider->isEnabled(), dlgtest::isEnabled(d, "Command3")};
}

// Detect reads the module; then one Down key.  The slider's position once
// read, and the frames the key sent.
struct StepAfterRead {
    int readSlider = -1;
    QStringList sent;
};

StepAfterRead detectThenStepDown(mwtest::MainWindowSim& w, zr::AioSetupDialog& d)
{
    StepAfterRead r;
    readPanel(d, [&] {
        r.readSlider = child<QSlider>(d, "Slider1")->value();
        w.sim.port().clearTranscript();
        keyDown(d);
        r.sent = withoutPolls(w.transcript());
    });
    return r;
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
            ExcitationShown shown;
            QString channel;
            bool ledHost = false;
            QStringList sent, told;
        } kept;
        StepAfterRead read;
        modals.on("ZR6416setup", [&](QDialog& q) {
            auto& d = static_cast<zr::AioSetupDialog&>(q);
            ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
            auto* slider = child<QSlider>(d, "Slider1");
            kept.shown = excitationShown(d);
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
            read = detectThenStepDown(w, d);
            click(d, "cmdexit");
        });
        w.clickCell(2, 1);

        EXPECT_EQ(kept.shown.slider, 7);
        EXPECT_FALSE(kept.shown.sliderEnabled);
        EXPECT_FALSE(kept.shown.storeEnabled);
        EXPECT_EQ(kept.sent, QStringList{});
        EXPECT_EQ(kept.told, (QStringList{kUnread, kUnread}));
        EXPECT_EQ(kept.channel, "Channel 0");
        EXPECT_TRUE(kept.ledHost);
        EXPECT_EQ(second.startupStores(), 0);
        EXPECT_EQ(second.channelSelects(), QStringList{});
        EXPECT_EQ(second.ledSource(), 2);

        EXPECT_EQ(read.readSlider, 3);
        EXPECT_EQ(read.sent, frames({"$0B7+02.000"}));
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

// A new search, a result file opened or another COM port is a new reading of
// the bus: the row the form was read for may now name another module at the
// same address, of another model or of the same one.  The kept form comes
// back showing what it read, but nothing of it reaches that module until the
// module has been read.
TEST(KeptFormExcitation, ANewReadingOfTheBusMakesTheKeptFormForgetItsModule)
{
    enum class Reading { Search, ResultFile, Port };
    struct Case {
        const char* what;
        Reading reading;
        QString model;  // the module put in the first one's place
    };
    const Case cases[] = {
        {"a 6416D found by a new search", Reading::Search, "6416D"},
        {"another 6416 found by a new search", Reading::Search, "6416"},
        {"a 6416D, the result file opened again", Reading::ResultFile, "6416D"},
        {"another 6416 on another COM port", Reading::Port, "6416"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mwtest::MainWindowSim w;
        dlgtest::ModalScript modals;
        const QString file = w.dir.filePath("found.txt");
        zr::ScopedResultFileChooser chooser{[&](zr::FileDialogMode, const QString&) { return file; }};
        w.useSettings(20);
        // A 6416 at 10 (range 04) with its excitation at 7 V, found in row 1.
        auto& first = listed(w, "6416", 10, 1, 7, 0);
        w.search("10", "10");
        ASSERT_EQ(w.row(1).mid(0, 2), (QStringList{"10[A]", "6416"}));
        if (c.reading == Reading::ResultFile)
            w.action("mnuFileSaveSearchResult")->trigger();
        ASSERT_TRUE(readAndHide(w, modals, 1)) << "the Setting did not only hide the form";

        // In its place: another module at 10 (range 01, 3 V, channel 1).
        w.sim.bus.remove(&first);
        auto& second = listed(w, c.model, 10, 1, 3, 1, "01");
        switch (c.reading) {
        case Reading::Search: w.search("10", "10"); break;
        case Reading::ResultFile: w.action("mnuFileOpenSearchResult")->trigger(); break;
        case Reading::Port:
            w.writeComsetItem(1, "2");
            w.window->activate();
            ASSERT_EQ(w.sim.port().portNumber(), 2);
            break;
        }
        ASSERT_EQ(w.row(1).mid(0, 2), (QStringList{"10[A]", c.reading == Reading::Search ? c.model : "6416"}));

        struct {
            ExcitationShown shown;
            QStringList sent, told;
        } kept;
        StepAfterRead read;
        modals.on("ZR6416setup", [&](QDialog& q) {
            auto& d = static_cast<zr::AioSetupDialog&>(q);
            ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
            kept.shown = excitationShown(d);
            w.sim.port().clearTranscript();
            w.messages.clear();
            // Every write the panel offers, as the user makes them.
            keyDown(d);
            click(d, "Command3");
            click(d, "cmdExtSet");
            dlgtest::setText(d, "txtHighAlarm", "0.5");
            click(d, "cmdHighalarmSet");
            dlgtest::setText(d, "txtLED", "5");
            click(d, "cmdLEDSET");
            click(d, "optLed(1)");
            dlgtest::choose(d, "cmbAIChannel", "Channel 1");
            alarmtest::letStepWritesGo();
            kept.sent = w.transcript();
            kept.told = w.messages.texts();

            // Detect reads this module: the slider steps from its voltage.
            read = detectThenStepDown(w, d);
            click(d, "cmdexit");
        });
        w.clickCell(1, 1);

        EXPECT_EQ(kept.shown.slider, 7) << "the first module's voltage stays on screen";
        EXPECT_FALSE(kept.shown.sliderEnabled);
        EXPECT_FALSE(kept.shown.storeEnabled);
        EXPECT_EQ(kept.sent, QStringList{});
        EXPECT_EQ(kept.told, QStringList(5, kUnread));
        EXPECT_EQ(second.typeCode(), "01");
        EXPECT_EQ(second.highLimit(), "+0.8000");
        EXPECT_EQ(second.ledSource(), 2);
        EXPECT_EQ(second.channelSelects(), QStringList{});
        EXPECT_EQ(second.startupStores(), 0);

        EXPECT_EQ(read.readSlider, 3);
        EXPECT_EQ(read.sent, frames({"$0A7+02.000"}));
        EXPECT_EQ(second.excitationWrites(), QStringList{"+02.000"});
    }
}

}  // namespace
