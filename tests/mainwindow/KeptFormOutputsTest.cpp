// The two-channel dialog that a Setting only hid comes back at the next row
// click of a 6416 or 6416D, also when that row lists another module.  What
// its Extend panel still shows of the module it was last opened for (output
// lamps, stored power-on and safe values) says nothing of the module it is
// now opened for: an output click or a store must not write the other
// module's outputs or stored values to it.
#include "dialogs/analog/alarm/AIOAlarmSetup.h"
#include "dialogs/analog/generic/AioSetupDialog.h"
#include "platform/Twips.h"
#include "sim/ExcitationModule.h"
#include "tests/support/DialogFixtures.h"
#include "tests/support/MainWindowFixtures.h"

#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using dlgtest::child;
using dlgtest::click;
using Module = simtest::Scripted<sim::ExcitationModule>;

// A module on the bus, listed in the result row of its address; its outputs
// and stored power-on and safe values set.
Module& outputsListed(mwtest::MainWindowSim& w, const QString& model, int address, int outputs = 0, int powerOn = 0,
               int safe = 0)
{
    auto& m = w.sim.bus.add(std::make_unique<Module>(sim::ModuleSetup{model, address, 9600, false, 0}, 2));
    m.setOutputs(outputs);
    m.setPowerOnValue(powerOn);
    m.setSafeValue(safe);
    w.sim.select(m, address);
    return m;
}

// Extend Control; `act` runs once the status loop has made `passes` more
// passes, and must end the loop.
void outputsDetecting(zr::AioSetupDialog& d, int passes, const std::function<void()>& act)
{
    const int before = d.readerPasses();  // a kept form counts on from its earlier showings
    dlgtest::clickLooping(d, child<QPushButton>(d, "cmdControl"),
                          {{[&d, before, passes] { return d.readerPasses() >= before + passes; }, act}},
                          {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
}

TEST(KeptFormOutputs, AnotherModulesLampsAndStoredValuesAreNotWritten)
{
    struct Case {
        const char* what;
        // The first opening, up to its Setting (which only hides the form).
        std::function<void(zr::AioSetupDialog&)> first;
        bool secondSilentOnOutputs;  // the second module does not tell its outputs
        // The second opening: DO2 clicked, then "Power on value".
        std::function<void(zr::AioSetupDialog&, const std::function<void()>&)> second;
    };
    const Case cases[] = {
        {"panel left open: Stop Detect, then Enter in the name box",
         [](zr::AioSetupDialog& d) {
             outputsDetecting(d, 1, [&] { click(d, "cmdStopDetect"); });
             dlgtest::pressEnter(d, "txtname(0)");
         },
         false, [](zr::AioSetupDialog&, const std::function<void()>& clicks) { clicks(); }},
        {"panel closed; the second module leaves its outputs untold",
         [](zr::AioSetupDialog& d) {
             outputsDetecting(d, 1, [&] { click(d, "cmdextralexit"); });
             click(d, "cmdset");
         },
         true,
         [](zr::AioSetupDialog& d, const std::function<void()>& clicks) {
             outputsDetecting(d, 2, [&] {
                 clicks();
                 click(d, "cmdextralexit");
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mwtest::MainWindowSim w;
        dlgtest::ModalScript modals;  // nested windows closed at once
        w.useSettings(20);
        outputsListed(w, "6416", 1, 0x0F, 0x0F, 0x0F);
        auto& second = outputsListed(w, "6416", 2);
        if (c.secondSilentOnOutputs)
            second.replies["@02DI"] = std::nullopt;

        bool hidden = false;
        modals.on("ZR6416setup", [&](QDialog& q) {
            auto& d = static_cast<zr::AioSetupDialog&>(q);
            ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
            c.first(d);
            hidden = d.isHidden() && !d.isClosing();
        });
        w.clickCell(1, 1);
        ASSERT_TRUE(hidden) << "the Setting did not only hide the dialog";

        // Row 2, another module: the same form comes back.
        QStringList sent;
        modals.on("ZR6416setup", [&](QDialog& q) {
            auto& d = static_cast<zr::AioSetupDialog&>(q);
            ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
            c.second(d, [&] {
                w.sim.port().clearTranscript();
                emit child<zr::AlarmLamp>(d, "imgDO(2)")->clicked();
                click(d, "cmdPoweron");
                sent = w.transcript();
            });
            click(d, "cmdexit");
        });
        w.clickCell(2, 1);

        const std::string frames = sent.join(" ").toStdString();
        // DO0, DO1 and DO3 of the second module were never touched by the user.
        EXPECT_EQ(second.outputs() & ~0x4, 0) << frames;
        // Its stored values are its own: the first module's were never its.
        EXPECT_EQ(second.safeValue(), 0) << frames;
        EXPECT_TRUE(second.powerOnValue() == 0 || second.powerOnValue() == second.outputs()) << frames;
    }
}

// The frames of a transcript without the status loop's reads (#AA, @AARE,
// @AADI).
QStringList outputsWithoutPolls(const QStringList& transcript)
{
    QStringList out;
    for (const QString& e : transcript) {
        const QString f = e.section('|', 1);
        if (!f.startsWith('#') && f.mid(3, 2) != "RE" && f.mid(3, 2) != "DI")
            out << e;
    }
    return out;
}

QString outputsLampRow(QObject& d, const QString& row)
{
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        auto* lamp = child<zr::AlarmLamp>(d, QString("%1(%2)").arg(row).arg(i));
        switch (lamp->state()) {
        case zr::AlarmLamp::State::On: out << "on"; break;
        case zr::AlarmLamp::State::Off: out << "off"; break;
        case zr::AlarmLamp::State::Unpainted: out << "-"; break;
        }
    }
    return out.join(' ');
}

// The output lamps as the user sees them: lit or unlit picture, and whether
// they take clicks.
QString lampPictures(QObject& d)
{
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        auto* lamp = child<zr::AlarmLamp>(d, QString("imgDO(%1)").arg(i));
        const bool lit = lamp->pixmap().cacheKey() == zr::AlarmLamp::onPicture().cacheKey();
        out << QString(lit ? "lit" : "unlit") + (lamp->isEnabled() ? "" : "/off");
    }
    return out.join(' ');
}

const QString kOutputsUnread = "Sorry! The power on and safe values could not be read from the module, "
                        "please open the Extend panel again!";

TEST(KeptFormOutputs, ShownAgainForAnotherModuleWritesOnlyOnceThatModuleIsRead)
{
    mwtest::MainWindowSim w;
    dlgtest::ModalScript modals;
    w.useSettings(20);
    auto& first = outputsListed(w, "6416", 1, 0x0F, 0x0F, 0x0F);
    auto& second = outputsListed(w, "6416", 2, 0x00, 0x05, 0x0A);

    // Row 1: the panel opened and left open, the loop stopped, then the
    // Setting by Enter in the name box only hides the form.
    modals.on("ZR6416setup", [&](QDialog& q) {
        auto& d = static_cast<zr::AioSetupDialog&>(q);
        ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
        outputsDetecting(d, 1, [&] { click(d, "cmdStopDetect"); });
        dlgtest::pressEnter(d, "txtname(0)");
    });
    w.clickCell(1, 1);

    struct Seen {
        QString lamps, powerOnTab;
        int width = 0;
        QStringList sent, told;
        int outputs = -1;
    } before, after;
    QStringList opened;
    modals.on("ZR6416setup", [&](QDialog& q) {
        auto& d = static_cast<zr::AioSetupDialog&>(q);
        ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
        // The same form, as it was left: wide, the first module's lamps.
        // A lamp click and the two stores before this module is read.
        before.lamps = lampPictures(d);
        before.powerOnTab = outputsLampRow(d, "imgDO1");
        before.width = d.width();
        w.sim.port().clearTranscript();
        w.messages.clear();
        emit child<zr::AlarmLamp>(d, "imgDO(2)")->clicked();
        click(d, "cmdPoweron");
        click(d, "cmdSafe");
        before.sent = w.transcript();
        before.told = w.messages.texts();
        before.outputs = second.outputs();

        // Stop Detect restarts the panel on this module; once the loop has
        // painted its outputs the same clicks write.
        w.sim.port().clearTranscript();
        w.messages.clear();
        const int passes = d.readerPasses();
        dlgtest::clickLooping(d, child<QPushButton>(d, "cmdStopDetect"),
                              {{[&] { return d.readerPasses() > passes; },
                                [&] {
                                    opened = outputsWithoutPolls(w.transcript());
                                    after.lamps = lampPictures(d);
                                    w.sim.port().clearTranscript();
                                    emit child<zr::AlarmLamp>(d, "imgDO(2)")->clicked();
                                    click(d, "cmdPoweron");
                                    after.sent = outputsWithoutPolls(w.transcript());
                                    after.told = w.messages.texts();
                                    click(d, "cmdexit");
                                }}},
                              {QStringLiteral("cmdAILOOPstop"), zrtest::kGuardMs, true});
    });
    w.clickCell(2, 1);

    const auto frames = [](const QStringList& texts) {
        QStringList out;
        for (const QString& t : texts)
            out << "9600,n,8,1|" + t + "\r";
        return out;
    };
    // Shown again: what it showed, but nothing of the first module is written.
    EXPECT_EQ(before.width, zr::twips(9900) - 3);
    EXPECT_EQ(before.lamps, "lit/off lit/off lit/off lit/off");
    EXPECT_EQ(before.powerOnTab, "on on on on");
    EXPECT_EQ(before.sent, QStringList{});
    EXPECT_EQ(before.told, (QStringList{kOutputsUnread, kOutputsUnread}));
    EXPECT_EQ(before.outputs, 0x00);
    // Read again: this module's values, and the clicks write from them.
    EXPECT_EQ(opened, frames({"~020", "$028", "@02RH", "@02RL", "~024", "$026", "$023"}));
    EXPECT_EQ(after.lamps, "unlit unlit unlit unlit");
    EXPECT_EQ(after.sent, frames({"@02DO00", "@02DO11", "~025040A"}));
    EXPECT_EQ(after.told, QStringList{});
    EXPECT_EQ(second.outputs(), 0x04);
    EXPECT_EQ(second.powerOnValue(), 0x04);
    EXPECT_EQ(second.safeValue(), 0x0A);
    EXPECT_EQ(first.outputs(), 0x0F);
}

// A module without an LED display hides the LED group for its opening; the
// form shown again for a module that has one offers it.
QStringList ledShown(zr::AioSetupDialog& d)
{
    QStringList out;
    for (const char* name : {"optLed(1)", "optLed(2)", "txtLED", "cmdLEDSET"})
        if (!child<QWidget>(d, name)->isHidden())
            out << name;
    return out;
}

TEST(KeptFormOutputs, AnotherModulesMissingLedDisplayDoesNotHideTheLedGroup)
{
    mwtest::MainWindowSim w;
    dlgtest::ModalScript modals;
    w.useSettings(20);
    auto& first = outputsListed(w, "6416", 1);
    auto& second = outputsListed(w, "6416D", 2);
    first.replies["$018"] = std::nullopt;  // no LED display
    second.setLedSource(2);

    QStringList firstLed;
    bool kept = false;
    modals.on("ZR6416setup", [&](QDialog& q) {
        auto& d = static_cast<zr::AioSetupDialog&>(q);
        ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
        outputsDetecting(d, 1, [&] {
            firstLed = ledShown(d);
            click(d, "cmdextralexit");
        });
        click(d, "cmdset");
        kept = d.isHidden() && !d.isClosing();
    });
    w.clickCell(1, 1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(firstLed, QStringList{});

    // Row 2: a 6416D with its display under host control.
    QStringList secondLed;
    bool hostChosen = false;
    modals.on("ZR6416setup", [&](QDialog& q) {
        auto& d = static_cast<zr::AioSetupDialog&>(q);
        ASSERT_TRUE(dlgtest::waitActivations(d, d.activationCount() + 1));
        outputsDetecting(d, 1, [&] {
            secondLed = ledShown(d);
            hostChosen = child<QRadioButton>(d, "optLed(2)")->isChecked();
            click(d, "cmdextralexit");
        });
        click(d, "cmdexit");
    });
    w.clickCell(2, 1);
    EXPECT_TRUE(hostChosen);
    EXPECT_EQ(secondLed, (QStringList{"optLed(1)", "optLed(2)", "txtLED", "cmdLEDSET"}));
}

}  // namespace
