// A two-channel form that a Setting only hid knows which module it read.
// When another module takes the first one's place at the same address and is
// listed in the same row (a new search, a result file opened, another COM
// port chosen in between), the row click brings the form back for a module
// it has not read: nothing it still shows of the first module goes to the
// new one.  The excitation slider takes no step from the old voltage, the
// panel's Setting writes no old input range and reports no success, and the
// alarm limit's Set, the LED source options and the channel list send
// nothing, until this module's panel has been read; then a step goes out
// from this module's own voltage.  Everything goes through the main window's
// search, menus and row clicks.
#include "mainwindow/ResultFile.h"
#include "tests/support/DispatchFixtures.h"
#include "sim/ExcitationModule.h"
#include "tests/mainwindow/KeptFormBench.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

using alarmtest::frames;
using alarmtest::withoutPolls;
using dlgtest::child;
using dlgtest::click;
using Module = simtest::Scripted<sim::ExcitationModule>;


struct Held {
    QString model;
    double volts;
    QString type, high, low;
    int dataFormat, ledSource, channel;
};

// The module at address 10 (9600 baud, no checksum): not yet listed.
Module& put(mwtest::MainWindowSim& w, const Held& h)
{
    auto& m = w.sim.bus.add(std::make_unique<Module>(sim::ModuleSetup{h.model, 10, 9600, false, 0}, 2));
    m.setTypeCode(h.type);
    m.setDataFormat(h.dataFormat);
    m.setHighLimit(h.high);
    m.setLowLimit(h.low);
    m.setLedSource(h.ledSource);
    m.setExcitation(h.volts);
    m.setChannel(h.channel);
    m.setInput(false);
    m.setReading(0);
    return m;
}

// The first module: -1 ~ +1V, 7 V, the host drives the LED, channel 0.
const Held kFirst{"6416", 7, "04", "+0.8000", "-0.2000", 0x01, 2, 0};
// The one in its place: -50 ~ +50mV, 3 V, the module drives the LED, channel 1.
Held second(const QString& model) { return {model, 3, "01", "+40.000", "-10.000", 0x00, 1, 1}; }

struct OtherModuleBench {
    mwtest::MainWindowSim w;
    dlgtest::ModalScript modals;
    QString chosen;
    zr::ScopedResultFileChooser chooser{[this](zr::FileDialogMode, const QString&) { return chosen; }};

    OtherModuleBench() { w.useSettings(20); }

    void saveResult(const QString& path)
    {
        chosen = path;
        w.action("mnuFileSaveSearchResult")->trigger();
    }
    void openResult(const QString& path)
    {
        chosen = path;
        w.action("mnuFileOpenSearchResult")->trigger();
    }
    // The COM port menu: another port chosen in the settings dialog, OK.
    void chooseComPort(int number)
    {
        modals.on("comset", [number](QDialog& q) {
            child<QComboBox>(q, "cmbCOM")->setCurrentIndex(number - 1);
            click(q, "Command1");
        });
        w.action("mnuCOMport")->trigger();
    }
};

// How the module in the first one's place comes to be listed in row 1.
struct Between {
    const char* what;
    QString model;  // of the module put in the first one's place
    std::function<void(OtherModuleBench&)> list;
};

const QString kResultFile = "bus.txt";

const Between kBetween[] = {
    {"a new search finds a 6416D", "6416D", [](OtherModuleBench& b) { b.w.search("10", "10"); }},
    {"a new search finds another 6416", "6416", [](OtherModuleBench& b) { b.w.search("10", "10"); }},
    {"a result file opened", "6416", [](OtherModuleBench& b) { b.openResult(b.w.dir.filePath(kResultFile)); }},
    {"another COM port chosen", "6416",
     [](OtherModuleBench& b) {
         b.chooseComPort(2);
         EXPECT_TRUE(b.modals.opened.contains("comset"));
         EXPECT_EQ(b.w.sim.port().portNumber(), 2);
     }},
};

TEST(KeptFormOtherModule, ModuleInTheSameRowAfterASearchFileOrPortIsNotWrittenFromTheFirstOnesPanel)
{
    for (const Between& c : kBetween) {
        SCOPED_TRACE(c.what);
        OtherModuleBench b;
        auto& w = b.w;
        Module* first = &put(w, kFirst);
        w.search("10", "10");
        ASSERT_EQ(w.row(1).mid(0, 2), (QStringList{"10[A]", "6416"}));
        b.saveResult(w.dir.filePath(kResultFile));
        ASSERT_TRUE(keptform::readAndHide(w, b.modals, 1)) << "the Setting did not only hide the form";

        // The first module goes; another takes its address.
        w.sim.bus.remove(first);
        const Held h = second(c.model);
        Module& m = put(w, h);
        c.list(b);
        ASSERT_EQ(w.row(1).mid(0, 2), (QStringList{"10[A]", c.model}));

        struct {
            int slider = -1;
            QStringList down, setting, neighbours, told;
            bool closedBySetting = false;
        } unread;
        int readSlider = -1;
        QStringList afterRead;
        b.modals.on("ZR6416setup", [&](QDialog& q) {
            auto& d = static_cast<zr::AioSetupDialog&>(q);
            ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
            unread.slider = child<QSlider>(d, "Slider1")->value();
            w.messages.clear();

            w.sim.port().clearTranscript();
            keptform::keyDown(d);
            unread.down = withoutPolls(w.transcript());

            // The alarm limit's Set, an LED source and a channel picked.
            w.sim.port().clearTranscript();
            dlgtest::setText(d, "txtHighAlarm", "0.5");
            click(d, "cmdHighalarmSet");
            click(d, "optLed(1)");
            dlgtest::choose(d, "cmbAIChannel", "Channel 1");
            alarmtest::letStepWritesGo();
            unread.neighbours = withoutPolls(w.transcript());

            w.sim.port().clearTranscript();
            click(d, "cmdExtSet");
            unread.setting = withoutPolls(w.transcript());
            unread.told = w.messages.texts();
            unread.closedBySetting = d.isClosing();
            if (unread.closedBySetting)
                return;

            // Detect reads this module: the slider steps from its voltage.
            keptform::readPanel(d, [&] {
                readSlider = child<QSlider>(d, "Slider1")->value();
                w.sim.port().clearTranscript();
                keptform::keyDown(d);
                afterRead = withoutPolls(w.transcript());
            });
            click(d, "cmdexit");
        });
        w.clickCell(1, 1);

        // Nothing of the first module's panel reaches this one.
        EXPECT_TRUE(unread.down.isEmpty() || (unread.slider == 3 && unread.down == frames({"$0A7+02.000"})))
            << "the Down key stepped from " << unread.slider << " V: " << unread.down.join(' ').toStdString();
        EXPECT_EQ(unread.neighbours, QStringList{}) << "the limit, LED source or channel went out unread";
        for (const QString& f : unread.setting)
            EXPECT_FALSE(f.contains("%0A0A04")) << "the first module's input range was written: " << f.toStdString();
        EXPECT_FALSE(unread.told.contains(dlgtest::kSuccess)) << "a Setting of unread values reported success";
        EXPECT_FALSE(unread.closedBySetting);
        EXPECT_EQ(m.typeCode(), h.type);
        EXPECT_EQ(m.highLimit(), h.high);
        EXPECT_EQ(m.ledSource(), h.ledSource);
        EXPECT_EQ(m.channelSelects(), QStringList{});
        EXPECT_EQ(m.excitationWrites().contains("+06.000"), false);

        // Once read, a step goes out from this module's own voltage.
        EXPECT_EQ(readSlider, 3);
        EXPECT_EQ(afterRead, frames({"$0A7+02.000"}));
        EXPECT_EQ(m.excitation(), 2.0);
    }
}

}  // namespace
